#pragma once

#include "engine/GenRecords.h"

namespace tv
{

/** One chord slot of the chord-change rhythm. */
struct ChordSlot
{
    double start = 0.0;   ///< beats
    double length = 4.0;  ///< beats
    bool onBar = true;    ///< laid out on a bar line
};

/** Lays out the chord slots for bars (2, 4, 8, 16) and flow (0..4). Sets
    allMainChords when the whole progression uses a chop pattern. */
std::vector<ChordSlot> makeChordRhythm (int bars, int flow, juce::Random& rng, bool& allMainChords);

/** Picks one phrase pattern (chord lengths in beats) for phrase length 8 or 16. */
std::vector<double> pickSlotPattern (double phraseBeats, int flow, juce::Random& rng, bool& allMainChords);

} // namespace tv
