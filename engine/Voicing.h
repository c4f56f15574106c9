#pragma once

#include "engine/MoodTable.h"

namespace tv
{

/** Chooses the upper voicing (ascending MIDI notes) of one chord from its
    distinct pitch classes (root first), the previous chord's voicing (empty
    for the first chord) and the mood's voicing fields. Draws one float on rng
    per playable combination, in search order. An empty pitch-class list gives
    an empty voicing. Pure apart from rng; any thread. */
std::vector<int32_t> voiceChord (const std::vector<int32_t>& pitchClasses,
                                 int32_t root,
                                 const std::vector<int32_t>& previousVoicing,
                                 const Mood& mood,
                                 juce::Random& rng);

} // namespace tv
