/*
 * Tests how a list of pitch classes becomes a sorted list of MIDI notes in a mood's register. The
 * tests go through voice, which makes a new random generator from a seed, so a result can be
 * repeated from its arguments. The draw-count test calls voiceChord itself, because it must look
 * at the generator afterwards. It works out the expected count on its own, so a change to the
 * reduction or span rules has to be made there and in acceptedCombinations as well.
 */
#include "engine/MoodTable.h"
#include "engine/Voicing.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using Notes = std::vector<int32_t>;

const tv::Mood& moodAt (int index)
{
    return tv::moodTable()[(size_t) index];
}

// Copies mood 0 and replaces only these fields, so the table stays as it is and the other settings
// still come from mood 0.
tv::Mood withRegister (int low, int high, int centre, int maxVoices, float rootTopWeight = 0.0f)
{
    auto m = moodAt (0);
    m.voicingLow = low;
    m.voicingHigh = high;
    m.voicingCentre = centre;
    m.maxVoices = maxVoices;
    m.rootTopWeight = rootTopWeight;
    return m;
}

Notes voice (const Notes& pcs, int root, const Notes& previous, const tv::Mood& m, int64_t seed)
{
    juce::Random rng (seed);
    return tv::voiceChord (pcs, root, previous, m, rng);
}

std::set<int32_t> pitchClassesOf (const Notes& notes)
{
    std::set<int32_t> pcs;
    for (auto n : notes)
        pcs.insert (tv::posMod (n, 12));
    return pcs;
}

/** Combinations whose span is playable: the ones that cost one random draw each. */
int acceptedCombinations (const Notes& pcs, const tv::Mood& m)
{
    // One list per pitch class, holding its notes in the register, both ends included. pcs must
    // not be empty, since the span is taken from the smallest and largest note of a trial.
    std::vector<Notes> candidates;
    for (auto pc : pcs)
    {
        Notes c;
        for (int n = m.voicingLow; n <= m.voicingHigh; ++n)
            if (n % 12 == pc)
                c.push_back (n);
        candidates.push_back (c);
    }

    int accepted = 0;
    Notes trial (pcs.size());
    // Works like one nested loop per pitch class: level picks which note of trial to set, and the
    // deepest level measures the finished chord. A pitch class without a note in the register
    // leaves the count at 0.
    std::function<void (size_t)> visit = [&] (size_t level)
    {
        if (level == candidates.size())
        {
            const auto [lo, hi] = std::minmax_element (trial.begin(), trial.end());
            const auto span = *hi - *lo;
            accepted += (span >= 5 && span <= 19) ? 1 : 0;
            return;
        }
        for (auto n : candidates[level])
        {
            trial[level] = n;
            visit (level + 1);
        }
    };
    visit (0);
    return accepted;
}

TEST (Voicing, ReducesToMaxVoices)
{
    struct Case { Notes pcs; int root; int maxVoices; std::set<int32_t> kept; };
    // The order of pcs decides what goes, not the pitch. When the six-note chord is cut to 3, the
    // fifth 7 goes first, then 5 and 2 from the end, which leaves 0, 3, 10.
    const Case cases[] = {
        { { 0, 4, 7, 11, 2 }, 0, 4, { 0, 4, 11, 2 } },      // maj9: the fifth goes
        { { 0, 4, 7, 11, 2 }, 0, 3, { 0, 4, 11 } },         // then the last remaining (the ninth)
        { { 11, 2, 5, 9 }, 11, 3, { 11, 2, 5 } },           // m7b5 has no perfect fifth: the seventh goes
        { { 0, 4, 7, 10 }, 0, 3, { 0, 4, 10 } },            // four-note chord loses its fifth
        { { 0, 3, 7, 10, 2, 5 }, 0, 5, { 0, 3, 10, 2, 5 } }, // m11
        { { 0, 3, 7, 10, 2, 5 }, 0, 3, { 0, 3, 10 } },
        { { 0, 4, 7 }, 0, 2, { 0, 4 } },                    // below four notes the fifth stays; the last goes
        { { 0, 4, 7 }, 0, 4, { 0, 4, 7 } },
        { { 0, 7 }, 0, 3, { 0, 7 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pcs.size()) + " pcs, max " + juce::String (c.maxVoices));
        const auto m = withRegister (55, 84, 67, c.maxVoices);
        const auto notes = voice (c.pcs, c.root, {}, m, 3);
        EXPECT_EQ (pitchClassesOf (notes), c.kept);
        EXPECT_TRUE (std::is_sorted (notes.begin(), notes.end()));

        // Only the root is ever doubled, and only when voices are left over.
        const auto doubled = notes.size() - c.kept.size();
        // With { 0, 7 } and three voices one voice is spare, so up to three notes are allowed.
        EXPECT_LE (doubled, c.kept.size() < (size_t) c.maxVoices ? 1u : 0u);
    }
}

// One note has a span of 0, below the required 5, so no combination is accepted and the note is
// placed near the centre instead. With centre 72 the lowest note falls in 66 to 77, as the cases
// for 6 and 5 show.
TEST (Voicing, SinglePitchClassFallsBackNearTheCentre)
{
    struct Case { int pc; int maxVoices; Notes expected; };
    const Case cases[] = {
        { 0, 5, { 72, 84 } },  // DREAMY centre 72: the upper octave fits under 88 + 4
        { 7, 5, { 67, 79 } },
        { 5, 5, { 77, 89 } },
        { 6, 5, { 66, 78 } },  // centre - 6 is the lowest place
        { 0, 1, { 72 } },      // no spare voice, no doubling
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pc);
        auto m = moodAt (2);
        m.maxVoices = c.maxVoices;
        EXPECT_EQ (voice ({ c.pc }, c.pc, {}, m, 1), c.expected);
    }
}

TEST (Voicing, NarrowRangeFallsBack)
{
    // 60..64 cannot hold a span of 5; the chord is stacked around centre 62 instead,
    // and the root's octave (72) lies above 64 + 4.
    const auto m = withRegister (60, 64, 62, 4);
    EXPECT_EQ (voice ({ 0, 4, 7 }, 0, {}, m, 9), (Notes { 60, 64, 67 }));
    EXPECT_EQ (voice ({ 0, 4, 7 }, 0, { 60, 64, 67 }, m, 9), (Notes { 60, 64, 67 }));

    // An empty range behaves the same.
    const auto empty = withRegister (70, 60, 62, 4);
    // Pitch class 9 lands on 57, and its octave 69 is not added because it lies above 60 + 4.
    EXPECT_EQ (voice ({ 9, 0, 4 }, 9, {}, empty, 9), (Notes { 57, 60, 64 }));
}

TEST (Voicing, RootDoublingTakesTheFirstFreeOctave)
{
    // E major in MELANCHOLIC (58..84): the lowest E whose octave is at most 88 gets doubled.
    const auto notes = voice ({ 4, 8, 11 }, 4, {}, moodAt (0), 99);
    // The E is 76, and its octave 88 just meets the limit of 84 + 4.
    EXPECT_EQ (notes, (Notes { 59, 68, 76, 88 }));
}

TEST (Voicing, PinnedResults)
{
    // The first two cases differ only in the previous chord, and so do the last two, which shows
    // its effect on the choice.
    struct Case { const char* what; Notes pcs; int root; Notes previous; int mood; int64_t seed; Notes expected; };
    const Case cases[] = {
        { "Cmaj7 DREAMY, first chord", { 0, 4, 7, 11 }, 0, {}, 2, 12345, { 67, 71, 76, 84 } },
        { "Cmaj7 DREAMY after a chord", { 0, 4, 7, 11 }, 0, { 62, 65, 69, 72 }, 2, 12345, { 60, 64, 67, 71, 72 } },
        { "Am(maj9) ROMANTIC", { 9, 0, 4, 7, 11 }, 9, {}, 6, 777, { 55, 59, 64, 69, 72 } },
        { "G7 AGGRESSIVE", { 7, 11, 2, 5 }, 7, {}, 3, 5, { 55, 59, 65 } },
        { "G7 AGGRESSIVE after a chord", { 7, 11, 2, 5 }, 7, { 48, 55, 60, 64 }, 3, 5, { 47, 55, 65 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (voice (c.pcs, c.root, c.previous, moodAt (c.mood), c.seed), c.expected);
    }
}

TEST (Voicing, OneDrawPerAcceptedCombination)
{
    const std::vector<Notes> chords { { 0, 4, 7 }, { 9, 0, 4, 7 }, { 2, 5, 9, 0, 4 }, { 7, 11, 2, 5 }, { 0, 7 } };

    for (int moodIndex = 0; moodIndex < 8; ++moodIndex)
        for (const auto& pcs : chords)
        {
            const auto& m = moodAt (moodIndex);
            Notes reduced = pcs;
            while ((int) reduced.size() > m.maxVoices)
            {
                // Repeats the expected reduction: the fifth goes if it is present among four or
                // more pitch classes, otherwise the last one does.
                auto fifth = std::find (reduced.begin(), reduced.end(), (pcs[0] + 7) % 12);
                if (fifth != reduced.end() && reduced.size() >= 4)
                    reduced.erase (fifth);
                else
                    reduced.pop_back();
            }

            juce::Random rng (4242);
            tv::voiceChord (pcs, pcs[0], {}, m, rng);

            juce::Random reference (4242);
            // Advances the second generator once per accepted combination. If voiceChord drew more
            // or fewer numbers, the next values of the two would differ.
            for (int i = acceptedCombinations (reduced, m); --i >= 0;)
                reference.nextFloat();

            EXPECT_EQ (rng.nextInt(), reference.nextInt()) << m.name << ", " << pcs.size() << " pcs";
        }
}

TEST (Voicing, VoicingsStayInRegisterAndDeterministic)
{
    for (int moodIndex = 0; moodIndex < 8; ++moodIndex)
    {
        const auto& m = moodAt (moodIndex);
        Notes previous;

        for (int root = 0; root < 12; ++root)
        {
            const Notes pcs { root, (root + 3) % 12, (root + 7) % 12, (root + 10) % 12, (root + 2) % 12 };
            const auto notes = voice (pcs, root, previous, m, root * 101 + moodIndex);
            SCOPED_TRACE (juce::String (m.name) + " root " + juce::String (root));

            ASSERT_FALSE (notes.empty());
            EXPECT_TRUE (std::is_sorted (notes.begin(), notes.end()));
            // In a sorted list equal notes are neighbours, so this rules out duplicates.
            EXPECT_EQ (std::adjacent_find (notes.begin(), notes.end()), notes.end());
            EXPECT_GE (notes.front(), m.voicingLow);
            EXPECT_LE (notes.back(), m.voicingHigh + 4);
            EXPECT_LE ((int) pitchClassesOf (notes).size(), m.maxVoices);
            EXPECT_EQ (voice (pcs, root, previous, m, root * 101 + moodIndex), notes);
            // Carried to the next root, so later chords are voiced with a previous one. The
            // repeated call above has to come first because it needs the old value.
            previous = notes;
        }
    }
}

TEST (Voicing, EmptyPitchClassListGivesNoNotes)
{
    EXPECT_TRUE (voice ({}, 0, {}, moodAt (0), 1).empty());
}
} // namespace
