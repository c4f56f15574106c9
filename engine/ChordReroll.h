#pragma once

#include "engine/GenRecords.h"

namespace tv
{

/** A replacement token for chord index of progression, from the mood's own
    vocabulary, whose root differs from the chord's and its neighbours'.
    Deterministic for a given seed. Returns an empty string (no override) when
    the index is outside the chord list or the mood has no texts in the
    progression's mode. Message thread in this system; touches no shared state. */
juce::String rerollChord (const Progression& progression, int chordIndex, int32_t seed);

} // namespace tv
