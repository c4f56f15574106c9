#pragma once

#include "engine/GenRecords.h"

namespace tv
{

/** Chooses the passing chord leading into next, after previous. One draw on rng. */
ChordSpec makePassingChord (const ChordSpec& next, const ChordSpec& previous, int mood, bool minor, juce::Random& rng);

} // namespace tv
