/*
 * Checks tv::makeChordRhythm, which divides a number of bars into chord slots, with four beats to
 * the bar. Fixed grids are compared with a table, while pattern flows are checked for gapless
 * cover and then by replay: a second generator with the same seed makes the expected draws, and
 * the slots must match. The replays depend on the order and number of draws, and on the order of
 * the pattern lists, so a change to any of these in the rhythm code has to be repeated here.
 */
#include "engine/ChordRhythm.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Slots = std::vector<tv::ChordSlot>;
using Lengths = std::vector<double>;

/** The rhythm generator as progression generation seeds it, so the sweeps see
    the draws real progressions get (small raw seeds give correlated first draws). */
juce::Random rhythmRandom (int64_t seed, int flow, int bars)
{
    // Seed 1, flow 3 and 4 bars give 6151 + 93 + 4 = 6248.
    return juce::Random (seed * 6151 + flow * 31 + bars);
}

Slots layOut (int bars, int flow, int64_t seed, bool& allMain)
{
    auto rng = rhythmRandom (seed, flow, bars);
    return tv::makeChordRhythm (bars, flow, rng, allMain);
}

// The default count is the largest size_t, meaning up to the last slot. Comparing i - from with
// count avoids the overflow that from + count would cause.
Lengths lengthsOf (const Slots& slots, size_t from = 0, size_t count = std::string::npos)
{
    Lengths lengths;
    for (size_t i = from; i < slots.size() && i - from < count; ++i)
        lengths.push_back (slots[i].length);
    return lengths;
}

// Each slot must begin exactly where the one before it ends, and the last must end on the final
// bar line. Exact comparison works because the lengths are multiples of a quarter beat, which a
// double holds without rounding. A failed ASSERT leaves only this helper; the calling test goes
// on.
void expectContiguous (const Slots& slots, int bars)
{
    ASSERT_FALSE (slots.empty());
    EXPECT_EQ (slots.front().start, 0.0);
    double end = 0.0;

    for (const auto& slot : slots)
    {
        EXPECT_EQ (slot.start, end);
        EXPECT_GT (slot.length, 0.0);
        end = slot.start + slot.length;
    }

    EXPECT_EQ (end, bars * 4.0);
}

TEST (ChordRhythm, FixedGrids)
{
    struct Case { int bars, flow; size_t count; double step; };
    // In each row count times step equals four beats per bar: 16 bars in flow 1 give 32 slots of 2
    // beats, 64 in all. Flow 2 uses steps of 8 beats, except over two bars, where they are 4.
    const Case cases[] = {
        { 2, 0, 2, 4 },  { 4, 0, 4, 4 },  { 8, 0, 8, 4 },  { 16, 0, 16, 4 },
        { 2, 1, 4, 2 },  { 4, 1, 8, 2 },  { 8, 1, 16, 2 }, { 16, 1, 32, 2 },
        { 2, 2, 2, 4 },  { 4, 2, 2, 8 },  { 8, 2, 4, 8 },  { 16, 2, 8, 8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bars) + " bars, flow " + juce::String (c.flow));
        // Starts as true so that the check below proves the call cleared it.
        bool allMain = true;
        juce::Random rng (99);
        const auto slots = tv::makeChordRhythm (c.bars, c.flow, rng, allMain);

        EXPECT_FALSE (allMain);
        ASSERT_EQ (slots.size(), c.count);
        expectContiguous (slots, c.bars);

        for (size_t i = 0; i < slots.size(); ++i)
        {
            EXPECT_EQ (slots[i].length, c.step);
            EXPECT_EQ (slots[i].onBar, std::fmod (slots[i].start, 4.0) == 0.0);
        }

        EXPECT_EQ (rng.nextInt(), juce::Random (99).nextInt()) << "a fixed grid draws nothing";
    }
}

TEST (ChordRhythm, PatternsCoverTheProgression)
{
    for (int bars : { 2, 4, 8, 16 })
        for (int flow : { 3, 4, 5, -1 })
            for (int64_t seed = 1; seed <= 300; ++seed)
            {
                SCOPED_TRACE (juce::String (bars) + " bars, flow " + juce::String (flow) + ", seed " + juce::String (seed));
                bool allMain = false;
                const auto slots = layOut (bars, flow, seed, allMain);
                expectContiguous (slots, bars);
                EXPECT_LE (slots.size(), 32u);

                // Flow 4 is left out because its pushed slots keep onBar set although they start
                // ahead of the bar line.
                for (const auto& slot : slots)
                    if (flow != 4)
                    {
                        EXPECT_EQ (slot.onBar, std::fmod (slot.start, 4.0) < 0.000001);
                    }
            }
}

TEST (ChordRhythm, TwoBarsUseOneEightBeatPattern)
{
    const std::vector<Lengths> eightBeat { { 4, 2, 2 }, { 6, 2 }, { 2, 2, 4 }, { 4, 4 }, { 3, 3, 2 } };

    for (int flow : { 3, 4 })
        for (int64_t seed = 1; seed <= 200; ++seed)
        {
            bool allMain = false;
            const auto slots = layOut (2, flow, seed, allMain);
            EXPECT_FALSE (allMain);

            // One nextInt picks the pattern; no float is drawn before it.
            auto reference = rhythmRandom (seed, flow, 2);
            auto expected = eightBeat[(size_t) reference.nextInt (5)];

            if (flow == 4)
            {
                // Pushes move the bar-line chord earlier; undo them to compare.
                for (size_t j = 1; j < slots.size(); ++j)
                    if (slots[j].onBar)
                    {
                        // One float is drawn for each pushed slot, in slot order. The time taken
                        // from the slot before is added to the pushed one, so the total stays at
                        // 8: { 4, 2, 2 } pushed by 0.5 becomes { 3.5, 2.5, 2 }.
                        const double push = reference.nextFloat() < 0.25f ? 0.75 : 0.5;
                        expected[j - 1] -= push;
                        expected[j] += push;
                    }
            }

            EXPECT_EQ (lengthsOf (slots), expected) << "seed " << seed;
        }
}

TEST (ChordRhythm, FourBarsDrawOnePatternOnly)
{
    // One phrase: a float and an int for VARIED, nothing else.
    for (int64_t seed = 1; seed <= 100; ++seed)
    {
        auto rng = rhythmRandom (seed, 3, 4);
        bool allMain = false;
        tv::makeChordRhythm (4, 3, rng, allMain);

        auto reference = rhythmRandom (seed, 3, 4);
        // Only the number of draws matters here, so the values are ignored. nextInt advances the
        // generator by one step whatever its limit, so this also matches a pick from a shorter
        // list.
        reference.nextFloat();
        reference.nextInt (10);
        EXPECT_EQ (rng.nextInt(), reference.nextInt()) << "seed " << seed;
    }
}

TEST (ChordRhythm, SixteenBarsVariedRepeatsPatternAThenB)
{
    int chopSeen = 0, variedSeen = 0;

    for (int64_t seed = 1; seed <= 400; ++seed)
    {
        bool allMain = false;
        const auto slots = layOut (16, 3, seed, allMain);

        // Split the slots into the four phrases.
        std::vector<Lengths> phrases (4);
        // A phrase is 16 beats long, so a slot starting at beat 20 belongs to phrase 1. Flow 3 has
        // no pushes that could move a phrase's first slot into the phrase before.
        for (const auto& slot : slots)
            phrases[(size_t) (slot.start / 16.0)].push_back (slot.length);

        EXPECT_EQ (phrases[0], phrases[1]);
        EXPECT_EQ (phrases[0], phrases[2]);

        // allMain tells the two kinds of pattern apart: it is set when the first pick was a chop
        // pattern.
        if (allMain)
        {
            ++chopSeen;
            EXPECT_EQ (phrases[3], phrases[0]) << "a chop pattern suppresses the second pick";
            EXPECT_TRUE (phrases[0] == (Lengths { 3, 3, 2, 3, 3, 2 }) || phrases[0] == (Lengths { 3, 3, 4, 3, 3 }));
        }
        else
        {
            ++variedSeen;
            EXPECT_GE (phrases[3].size(), phrases[0].size());
        }
    }

    // With a chop chance of 0.18, about 72 of the 400 seeds should give one, so both limits leave
    // ample room while proving that each branch was reached.
    EXPECT_GT (chopSeen, 20);
    EXPECT_GT (variedSeen, 200);
}

TEST (ChordRhythm, SecondPickIsDrawnButKeptOnlyWhenNotShorter)
{
    // The order of the entries matters, since the drawn number is used as an index into the list.
    const std::vector<Lengths> varied {
        { 4, 4, 4, 2, 2 }, { 4, 4, 2, 2, 4 }, { 8, 4, 4 }, { 4, 2, 2, 4, 4 }, { 6, 2, 4, 4 },
        { 4, 4, 6, 2 }, { 4, 4, 4, 3, 1 }, { 2, 2, 4, 2, 2, 4 }, { 4, 4, 8 }, { 6, 2, 6, 2 },
    };
    const std::vector<Lengths> chop { { 3, 3, 2, 3, 3, 2 }, { 3, 3, 4, 3, 3 } };
    const auto pick = [&] (juce::Random& r, bool& isChop) -> Lengths
    {
        isChop = r.nextFloat() < 0.18f;
        return isChop ? chop[(size_t) r.nextInt (2)] : varied[(size_t) r.nextInt (10)];
    };

    for (int64_t seed = 1; seed <= 300; ++seed)
    {
        bool allMain = false;
        const auto slots = layOut (8, 3, seed, allMain);

        auto reference = rhythmRandom (seed, 3, 8);
        bool firstChop = false, secondChop = false;
        const auto a = pick (reference, firstChop);
        auto b = a;

        // After a chop pattern no second pick is drawn and the first one repeats.
        if (! firstChop)
        {
            const auto second = pick (reference, secondChop);
            // Size means the number of chords, not beats. If { 4, 4, 4, 2, 2 } is followed by { 8,
            // 4, 4 }, three chords are fewer than five, so the second is dropped and the first
            // repeats; equal counts keep the second.
            if (second.size() >= a.size())
                b = second;
        }

        auto expected = a;
        expected.insert (expected.end(), b.begin(), b.end());
        EXPECT_EQ (lengthsOf (slots), expected) << "seed " << seed;
        EXPECT_EQ (allMain, firstChop) << "a chop pattern in the second pick keeps passing chords";
    }
}

TEST (ChordRhythm, PushedAnticipatesBarLines)
{
    bool sawThreeQuarter = false, sawHalf = false;

    for (int64_t seed = 1; seed <= 200; ++seed)
    {
        bool allMain = false;
        const auto slots = layOut (8, 4, seed, allMain);
        EXPECT_FALSE (allMain);

        for (size_t j = 1; j < slots.size(); ++j)
        {
            // onBar still marks the slots that stood on a bar line before the push, so it selects
            // exactly those that must have moved.
            if (! slots[j].onBar)
                continue;

            // A push of 0.75 or 0.5 beats leaves the start at 3.25 or 3.5 within the bar before.
            const auto offset = std::fmod (slots[j].start, 4.0);
            EXPECT_TRUE (offset == 3.25 || offset == 3.5) << "seed " << seed << " slot " << j;
            sawThreeQuarter |= offset == 3.25;
            sawHalf |= offset == 3.5;
        }

        // The first slot is on a bar line too but must not be pushed, as it would then start
        // before beat 0.
        EXPECT_TRUE (slots.front().onBar);
        EXPECT_EQ (slots.front().start, 0.0);
    }

    EXPECT_TRUE (sawThreeQuarter);
    EXPECT_TRUE (sawHalf);
}

TEST (ChordRhythm, PushDrawsFollowSlotOrder)
{
    // PUSHED, 4 bars: one nextInt for the pattern, then one float per bar-line slot after the first.
    const std::vector<Lengths> pushed { { 4, 4, 4, 4 }, { 4, 4, 4, 2, 2 }, { 8, 4, 4 }, { 4, 4, 8 }, { 4, 2, 2, 4, 4 }, { 4, 4, 2, 2, 4 } };

    for (int64_t seed = 1; seed <= 100; ++seed)
    {
        bool allMain = false;
        const auto slots = layOut (4, 4, seed, allMain);

        auto reference = rhythmRandom (seed, 4, 4);
        const auto& pattern = pushed[(size_t) reference.nextInt (6)];
        // The loop below indexes the slots by pattern position, so the sizes have to agree before
        // it runs.
        ASSERT_EQ (slots.size(), pattern.size());

        // t follows the unpushed pattern, so one push does not shift the slots after it. For { 4,
        // 4, 8 } with pushes of 0.75 and 0.5 the starts are 0, 3.25 and 7.5.
        double t = 0.0;
        for (size_t j = 0; j < pattern.size(); ++j)
        {
            double expectedStart = t;
            // The float is drawn only when both conditions hold; drawing one for the first slot or
            // for a slot inside a bar would put every later draw out of step.
            if (j > 0 && std::fmod (t, 4.0) == 0.0)
                expectedStart -= reference.nextFloat() < 0.25f ? 0.75 : 0.5;

            EXPECT_EQ (slots[j].start, expectedStart) << "seed " << seed << " slot " << j;
            t += pattern[j];
        }
    }
}
} // namespace
