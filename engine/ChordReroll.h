#pragma once

#include "engine/GenRecords.h"

namespace tv
{

/** A replacement token for chord index of progression, from the mood's own
    vocabulary, whose root differs from the chord's and its neighbours'. */
juce::String rerollChord (const Progression& progression, int chordIndex, int32_t seed);

} // namespace tv
