/*
 * Checks tv::generateMelody on fixture progressions: motif rhythm, cadence bars, pitch range,
 * chord and scale tones, lengths and repeatability. The notes do not say which cell of the phrase
 * they came from, so the tests work it out: byBar groups them by start time, onsetsInBar turns
 * starts into sixteenths, and a velocity of 0.86 marks a strong cell. Behaviour that depends on
 * the seed is checked over many seeds.
 */
#include "engine/ChordTokens.h"
#include "engine/MelodyGenerator.h"
#include "engine/MoodTable.h"
#include "engine/RenderFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using tvtest::fixtureChord;
using tvtest::fixtureProgression;

namespace
{
/** Onsets in sixteenths of each motif the mood may draw. */
const std::vector<std::vector<int>> motifOnsets {
    { 0, 3, 6, 8, 12 }, { 0, 2, 4, 10, 12 }, { 0, 6, 8, 14 }, { 2, 4, 6, 10, 12, 14 },
    { 0, 4, 8 }, { 0, 3, 6, 10 }, { 0, 3, 4, 6, 8, 11, 12 },
};

// Indexes into motifOnsets, one row per mood: mood 0 may draw motifs 0, 2, 5 and 4. Both tables
// have to agree with the generator's own. Order within a row makes no difference here, as the test
// looks for membership.
const std::vector<std::vector<int>> moodMotifs {
    { 0, 2, 5, 4 }, { 0, 1, 3, 5 }, { 4, 2, 5 }, { 1, 3, 0 }, { 4, 2, 5 }, { 0, 1, 5, 3 }, { 6, 3, 1 }, { 2, 4, 6 },
};

/** Melody notes per bar, onsets in sixteenths within the bar. */
std::map<int, std::vector<tv::NoteEv>> byBar (const std::vector<tv::NoteEv>& melody)
{
    // A bar is four beats, so a note at 7.5 lands in bar 1. A bar without notes gets no key, which
    // lets the tests use the map's size to find empty bars.
    std::map<int, std::vector<tv::NoteEv>> bars;

    for (const auto& n : melody)
        bars[(int) std::floor (n.start / 4.0)].push_back (n);

    return bars;
}

std::vector<int> onsetsInBar (const std::vector<tv::NoteEv>& notes, int bar)
{
    // A start of 4.75 in bar 1 is 0.75 beats in, so 3 sixteenths. Rounding removes floating-point
    // error in the start times.
    std::vector<int> out;

    for (const auto& n : notes)
        out.push_back ((int) std::lround ((n.start - 4.0 * bar) * 4.0));

    return out;
}

std::vector<int32_t> pitches (const std::vector<tv::NoteEv>& notes)
{
    std::vector<int32_t> out;

    for (const auto& n : notes)
        out.push_back (n.note);

    return out;
}

bool isChordTone (const tv::ChordEvent& chord, int32_t pitch)
{
    // Compares pitch classes, so the octave does not matter: root 9 plus interval 3 is 12, which
    // matches any C. Intervals beyond an octave fold back the same way.
    for (auto interval : tv::chordQuality (chord.spec.quality).intervals)
        if ((chord.rootPc + interval) % 12 == pitch % 12)
            return true;

    return false;
}

bool isScaleTone (int32_t tonic, bool minor, int32_t pitch)
{
    static const std::set<int> majorScale { 0, 2, 4, 5, 7, 9, 11 };
    static const std::set<int> minorScale { 0, 2, 3, 5, 7, 8, 10 };
    // Adding 12 and reducing again keeps the degree in 0 to 11 when the pitch is below the tonic,
    // where % alone would give a negative number. Minor means the natural minor scale.
    return (minor ? minorScale : majorScale).count (((pitch - tonic) % 12 + 12) % 12) > 0;
}
} // namespace

TEST (MelodyGenerator, NoChordsNoMelody)
{
    // The default progression still lasts 16 beats, so it is the lack of chords, not of time, that
    // gives no notes.
    EXPECT_TRUE (tv::generateMelody (tv::Progression(), 1).empty());
}

TEST (MelodyGenerator, PhraseShapeHoldsForEveryMoodLengthAndSeed)
{
    for (int bars : { 2, 4, 8, 16 })
    {
        for (int32_t mood = 0; mood < 8; ++mood)
        {
            const auto p = tvtest::cadenceProgression (bars, mood);
            const int32_t centre = tv::moodTable()[(size_t) mood].voicingCentre;

            for (int32_t seed = 1; seed <= 40; ++seed)
            {
                SCOPED_TRACE ("bars " + std::to_string (bars) + " mood " + std::to_string (mood) + " seed " + std::to_string (seed));
                const auto melody = tv::generateMelody (p, seed);
                auto bar = byBar (melody);
                // Must be fatal: a missing bar would be added as an empty vector by the lookups
                // below, and back() on it is undefined.
                ASSERT_EQ ((int) bar.size(), bars);

                // Bars 0 and 1 supply the two rhythms, and each group of four bars runs A, B, A,
                // cadence. With two bars in all, bar 1 is already the cadence and rhythmB is not
                // compared.
                const auto rhythmA = onsetsInBar (bar[0], 0);
                const auto rhythmB = onsetsInBar (bar[1], 1);
                bool fromMoodSet = false;

                for (auto motif : moodMotifs[(size_t) mood])
                    fromMoodSet = fromMoodSet || motifOnsets[(size_t) motif] == rhythmA;

                EXPECT_TRUE (fromMoodSet) << "bar 0 plays a motif of the mood";

                for (int u = 0; u < bars; ++u)
                {
                    const auto v = u % 4;
                    // The last bar closes the phrase even when it is not the fourth of its group,
                    // as with two bars.
                    const bool cadence = v == 3 || u == bars - 1;
                    const auto onsets = onsetsInBar (bar[u], u);

                    if (cadence)
                    {
                        // The first half of the bar's rhythm, then one long note.
                        ASSERT_EQ (onsets.back(), 8);
                        // Onset 8 is two beats into the bar, so 1.97 stops the note 0.03 beats
                        // before the bar ends.
                        EXPECT_NEAR (bar[u].back().length, 1.97, 1e-12);
                        EXPECT_EQ (bar[u].back().velocity, 0.86f);

                        for (size_t i = 0; i + 1 < onsets.size(); ++i)
                            EXPECT_LT (onsets[i], 8);
                    }
                    else
                    {
                        EXPECT_EQ (onsets, v == 1 ? rhythmB : rhythmA) << "bar " << u;
                    }

                    for (const auto& n : bar[u])
                    {
                        const auto& chord = p.chords[(size_t) n.chordIndex];
                        EXPECT_TRUE (n.isMelody);
                        EXPECT_FALSE (n.isBass);
                        EXPECT_EQ (n.chordIndex, u) << "one chord per bar";
                        // The melody stays above the mood's voicing centre: a centre of 60 would
                        // allow 61 to 79.
                        EXPECT_GE (n.note, centre + 1);
                        EXPECT_LE (n.note, centre + 19);
                        EXPECT_LE (n.start + n.length, p.totalBeats - 0.02 + 1e-9);

                        // Strong cells must fit the chord, while weak ones may be any note of the
                        // key's scale.
                        if (n.velocity == 0.86f)
                            EXPECT_TRUE (isChordTone (chord, n.note)) << "strong cell at " << n.start;
                        else
                            EXPECT_TRUE (isScaleTone (p.tonic, p.minor, n.note)) << "weak cell at " << n.start;
                    }
                }
            }
        }
    }
}

TEST (MelodyGenerator, ThirdBarEchoesTheFirstWhereTheHarmonyAllows)
{
    for (int32_t seed = 1; seed <= 200; ++seed)
    {
        // Over one chord every echo fits, so bar 2 repeats bar 0 exactly.
        const auto same = fixtureProgression ({ fixtureChord (0.0, 16.0, { 60 }, { 60 }, 36, 0, 0) }, 16.0);
        auto bars = byBar (tv::generateMelody (same, seed));
        EXPECT_EQ (pitches (bars[2]), pitches (bars[0])) << "seed " << seed;

        // Under I IV V vi, weak cells always echo (same scale); strong cells
        // echo when the first bar's pitch is a tone of the new chord.
        const auto moving = tvtest::cadenceProgression (4);
        bars = byBar (tv::generateMelody (moving, seed));
        // The loop below uses one index for both bars, so their sizes must match.
        ASSERT_EQ (bars[0].size(), bars[2].size());

        for (size_t d = 0; d < bars[0].size(); ++d)
        {
            const auto& echo = bars[2][d];
            const bool strong = echo.velocity == 0.86f;

            if (! strong || isChordTone (moving.chords[2], bars[0][d].note))
            {
                EXPECT_EQ (echo.note, bars[0][d].note) << "seed " << seed << " cell " << d;
            }
        }
    }
}

TEST (MelodyGenerator, LengthsAndBarCountFollowTheEnd)
{
    struct Case { double totalBeats; size_t bars; };

    // bars = totalBeats / 4 rounded half away from zero: 2.0 beats is one bar.
    for (const auto& c : { Case { 1.9, 0 }, Case { 2.0, 1 }, Case { 7.5, 2 }, Case { 9.0, 2 } })
    {
        // Past one bar, a second chord takes the remaining beats: 7.5 gives lengths 4 and 3.5.
        const auto p = c.totalBeats > 4.0
                         ? fixtureProgression ({ fixtureChord (0.0, 4.0), fixtureChord (4.0, c.totalBeats - 4.0) }, c.totalBeats)
                         : fixtureProgression ({ fixtureChord (0.0, c.totalBeats) }, c.totalBeats);

        for (int32_t seed = 1; seed <= 50; ++seed)
        {
            const auto melody = tv::generateMelody (p, seed);
            EXPECT_EQ (byBar (melody).size(), c.bars) << c.totalBeats << " beats, seed " << seed;

            for (const auto& n : melody)
            {
                // With 7.5 beats the cadence note at beat 6 can last at most 1.48. With 2.0 beats
                // it would start right at the end, so it is dropped and the first half of the
                // rhythm remains.
                EXPECT_LT (n.start, c.totalBeats - 0.1) << "cells near the end are left out";
                EXPECT_LE (n.start + n.length, c.totalBeats - 0.02 + 1e-9);
                EXPECT_GT (n.length, 0.0);
            }
        }
    }
}

TEST (MelodyGenerator, SeedDecidesAndMoodIsClamped)
{
    const auto p = tvtest::cadenceProgression (8, 6);

    std::set<std::vector<int32_t>> distinct;

    for (int32_t seed = 1; seed <= 20; ++seed)
    {
        const auto melody = tv::generateMelody (p, seed);
        EXPECT_TRUE (tvtest::sameNotes (melody, tv::generateMelody (p, seed)));
        distinct.insert (pitches (melody));
    }

    // Asks for more than 10 different lines from 20 seeds, which allows some to coincide but fails
    // if the seed has little effect.
    EXPECT_GT (distinct.size(), 10u);

    for (auto [given, clamped] : { std::pair<int32_t, int32_t> { 12, 7 }, { -3, 0 } })
    {
        auto outside = tvtest::cadenceProgression (4, given);
        const auto inside = tvtest::cadenceProgression (4, clamped);
        EXPECT_TRUE (tvtest::sameNotes (tv::generateMelody (outside, 9), tv::generateMelody (inside, 9)));
    }
}

TEST (MelodyGenerator, CadenceNoteLeansOnTheRoot)
{
    // The final note gets -4 on the root, -2 on the second chord tone and +2
    // elsewhere: over many seeds the root must win most often.
    const auto p = tvtest::cadenceProgression (4);
    std::map<int, int> finals;

    for (int32_t seed = 1; seed <= 300; ++seed)
        ++finals[tv::generateMelody (p, seed).back().note % 12];

    // If the root never came up, this lookup adds a zero count, and the comparisons below then
    // fail.
    const int onRoot = finals[p.chords.back().rootPc];

    for (const auto& [pc, count] : finals)
    {
        if (pc != p.chords.back().rootPc)
        {
            EXPECT_GT (onRoot, count) << "pitch class " << pc;
        }
    }
}
