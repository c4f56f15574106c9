#pragma once

#include "engine/GenRecords.h"

namespace tv
{

/** One bar of a step rhythm. */
struct StepPattern
{
    std::vector<int32_t> steps;     ///< onsets within the bar in sixteenths 0..15
    double gate;                    ///< longest note length in sixteenths
    std::vector<float> velocities;  ///< base velocity per step
};

/** Renders the progression's notes in rhythm style 0..6 with optional bass
    and melody; sorted, duplicates removed, no same-pitch overlap. */
std::vector<NoteEv> renderNotes (const Progression& progression, int rhythm, bool bass, bool melody, int32_t melSeed);

} // namespace tv
