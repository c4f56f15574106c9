/*
 * Turns a bar count and a flow number into a list of chord slots measured in beats. Flows 0 to 2
 * tile the length with equal steps and draw no random numbers. The other flows pick whole phrases
 * from the pattern tables and repeat them, with a possible variant in the last phrase; flow 4 then
 * pulls bar-line chords ahead of the beat. The random generator belongs to the caller, so the
 * number and order of draws decide the result for a seed.
 */
#include "engine/ChordRhythm.h"

#include <cmath>

namespace tv
{

namespace
{
using Pattern = std::vector<double>;

/** Four-bar phrases with some off-bar changes. */
const std::vector<Pattern>& variedPatterns()
{
    static const std::vector<Pattern> table {
        { 4, 4, 4, 2, 2 },    // 0
        { 4, 4, 2, 2, 4 },    // 1
        { 8, 4, 4 },          // 2
        { 4, 2, 2, 4, 4 },    // 3
        { 6, 2, 4, 4 },       // 4
        { 4, 4, 6, 2 },       // 5
        { 4, 4, 4, 3, 1 },    // 6
        { 2, 2, 4, 2, 2, 4 }, // 7
        { 4, 4, 8 },          // 8
        { 6, 2, 6, 2 },       // 9
    };
    return table;
}

/** Four-bar dotted "chop" phrases; every chord of them is a main chord. */
const std::vector<Pattern>& chopPatterns()
{
    static const std::vector<Pattern> table {
        { 3, 3, 2, 3, 3, 2 }, // 0
        { 3, 3, 4, 3, 3 },    // 1
    };
    return table;
}

/** Four-bar phrases whose bar-line chords get anticipated. */
const std::vector<Pattern>& pushedPatterns()
{
    static const std::vector<Pattern> table {
        { 4, 4, 4, 4 },       // 0
        { 4, 4, 4, 2, 2 },    // 1
        { 8, 4, 4 },          // 2
        { 4, 4, 8 },          // 3
        { 4, 2, 2, 4, 4 },    // 4
        { 4, 4, 2, 2, 4 },    // 5
    };
    return table;
}

/** Two-bar phrases for progressions shorter than four bars. */
const std::vector<Pattern>& eightBeatPatterns()
{
    static const std::vector<Pattern> table {
        { 4, 2, 2 },          // 0
        { 6, 2 },             // 1
        { 2, 2, 4 },          // 2
        { 4, 4 },             // 3
        { 3, 3, 2 },          // 4
    };
    return table;
}

bool isOnBar (double start)
{
    // Slot starts tested here are sums of whole beats, which a double holds exactly; the tolerance
    // accepts only values just above a bar line.
    return std::fmod (start, 4.0) < 0.000001;
}

const Pattern& pickFrom (const std::vector<Pattern>& table, juce::Random& rng)
{
    return table[(size_t) rng.nextInt ((int) table.size())];
}
} // namespace

std::vector<double> pickSlotPattern (double phraseBeats, int flow, juce::Random& rng, bool& allMainChords)
{
    if (phraseBeats == 8.0)
        return pickFrom (eightBeatPatterns(), rng);

    if (flow == 4)
        return pickFrom (pushedPatterns(), rng);

    if (rng.nextFloat() < 0.18f)
    {
        allMainChords = true;
        return pickFrom (chopPatterns(), rng);
    }

    return pickFrom (variedPatterns(), rng);
}

std::vector<ChordSlot> makeChordRhythm (int bars, int flow, juce::Random& rng, bool& allMainChords)
{
    // pickSlotPattern only ever sets this flag to true, so it has to be cleared first.
    allMainChords = false;
    const double total = bars * 4.0;
    std::vector<ChordSlot> slots;

    if (flow == 0 || flow == 1 || flow == 2)
    {
        // Two bars at flow 2 fall back to one chord per bar, since an 8-beat step would leave a
        // single chord.
        const double step = flow == 0 ? 4.0 : flow == 1 ? 2.0 : (bars >= 4 ? 8.0 : 4.0);

        for (double t = 0.0; t < total - 0.000001; t += step)
            slots.push_back ({ t, step, isOnBar (t) });

        return slots;
    }

    const double phraseBeats = bars < 4 ? 8.0 : 16.0;
    const int phrases = juce::jmax (1, (int) (total / phraseBeats));

    const auto patternA = pickSlotPattern (phraseBeats, flow, rng, allMainChords);
    auto patternB = patternA;

    if (phrases > 1 && ! allMainChords)
    {
        auto second = pickSlotPattern (phraseBeats, flow, rng, allMainChords);
        // Only a chop pattern chosen first switches passing chords off.
        allMainChords = false;

        // A variant with fewer chords than the first pattern is dropped: after { 4, 4, 4, 2, 2 },
        // a drawn { 8, 4, 4 } leaves the last phrase like the others.
        if (second.size() >= patternA.size())
            patternB = std::move (second);
    }

    for (int i = 0; i < phrases; ++i)
    {
        // Sixteen bars give four phrases laid out A A A B; a single phrase stays A.
        const auto& pattern = (phrases >= 2 && i == phrases - 1) ? patternB : patternA;
        double t = i * phraseBeats;

        for (auto length : pattern)
        {
            slots.push_back ({ t, length, isOnBar (t) });
            t += length;
        }
    }

    if (flow == 4)
    {
        // The first slot has no predecessor to shorten, so it stays at beat 0.
        for (size_t j = 1; j < slots.size(); ++j)
        {
            if (! isOnBar (slots[j].start))
                continue;

            const double push = rng.nextFloat() < 0.25f ? 0.75 : 0.5;
            // Time moves from the previous slot to this one, so no gap opens and the end stays
            // put: { 0, 4 }, { 4, 4 } pushed by 0.5 becomes { 0, 3.5 }, { 3.5, 4.5 }. onBar stays
            // true for the moved chord.
            slots[j - 1].length -= push;
            slots[j].start -= push;
            slots[j].length += push;
        }
    }

    return slots;
}

} // namespace tv
