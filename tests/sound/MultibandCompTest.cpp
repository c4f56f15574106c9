/*
 * Feeds synthetic signals to a multiband compressor and checks both its output and the state it
 * keeps between calls. Each test builds its own unit, calls prepare except where the unprepared
 * state is the subject, runs process and then compares samples or reads the envelopes, gains,
 * targets and counter directly. Steady inputs such as DC, silence and long tones let the gains
 * settle, so they can be compared with values worked out by hand.
 */
#include "sound/MallocTrap.h"
#include "sound/FxTestSignals.h"
#include "sound/MultibandComp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tv
{
namespace
{
using test::StereoSignal;

// Amplitude ratio, not power: -20 dB gives 0.1. It is the inverse of test::gainToDb.
float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }

// One row of the settled-gain table. The expectation is output relative to input, so it does not
// depend on the sign of the signal.
struct SteadyLowBandCase
{
    float levelDb;
    float amount;
    float expectedGainDb; // band gain plus make-up
};
} // namespace

TEST (MultibandComp, SmallAmountsPassBitExactlyAndFreezeState)
{
    MultibandComp comp;
    comp.prepare (48000.0);
    const auto input = test::makeMusicLikeSignal (4800, 48000.0);
    // The unit goes in by reference and the signal by value: this run moves the unit's state,
    // while input stays intact as the reference for the comparisons below.
    test::processed (comp, input, 1.0f);

    const auto envelopes = comp.envelopes;
    const auto gains = comp.gains;
    const auto targets = comp.targets;
    const auto counter = comp.sampleCounter;

    // 0.001 itself still bypasses, so the threshold is inclusive, and a negative amount bypasses
    // as well.
    for (auto amount : { 0.0f, 0.001f, -0.5f })
    {
        EXPECT_EQ (test::processed (comp, input, amount), input) << amount;
        EXPECT_EQ (comp.envelopes, envelopes);
        EXPECT_EQ (comp.gains, gains);
        EXPECT_EQ (comp.targets, targets);
        EXPECT_EQ (comp.sampleCounter, counter);
    }

    EXPECT_NE (test::processed (comp, input, 0.0011f), input) << "0.0011 already runs the crossovers";
    EXPECT_NE (comp.sampleCounter, counter);
}

// The amount is 1, well above the bypass threshold, so the unchanged output can only come from the
// missing prepare.
TEST (MultibandComp, UnpreparedUnitPassesTheSignal)
{
    MultibandComp comp;
    const auto input = test::makeMusicLikeSignal (256, 48000.0);
    EXPECT_EQ (test::processed (comp, input, 1.0f), input);
}

// The ratios grow with the amount a: 1 + 2.5·a upward and 1 + 5·a downward. At -60 dB and a = 1
// the upward formula alone would give 20·(1 - 1/3.5) = 14.3 dB, so the 12 dB limit decides; at -6
// dB and a = 0.5 the result is -10 + 3 = -7 dB.
TEST (MultibandComp, SteadyLowBandGainTable)
{
    // A DC input sits entirely in the low band, so after settling the output
    // is the input times the low band's gain: upward below -40 dB (limited to
    // 12·a dB, and only above -64 dB), none between the thresholds, downward
    // above -20 dB, always plus 6·a dB of make-up.
    const SteadyLowBandCase cases[] = {
        { -50.0f, 1.0f, 10.0f * (1.0f - 1.0f / 3.5f) + 6.0f },   // 7.14 + 6
        { -10.0f, 1.0f, -10.0f * (1.0f - 1.0f / 6.0f) + 6.0f },  // -8.33 + 6
        { -30.0f, 1.0f, 6.0f },                                  // between thresholds
        { -60.0f, 1.0f, 12.0f + 6.0f },                          // upward limit
        { -70.0f, 1.0f, 6.0f },                                  // below -64: not lifted
        { -50.0f, 0.5f, 10.0f * (1.0f - 1.0f / 2.25f) + 3.0f },  // 5.56 + 3
        { -60.0f, 0.5f, 6.0f + 3.0f },                           // limit 12·0.5
        { -6.0f, 0.5f, -14.0f * (1.0f - 1.0f / 3.5f) + 3.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.levelDb << " dB at amount " << c.amount);
        for (auto sampleRate : { 44100.0, 48000.0 })
        {
            MultibandComp comp;
            comp.prepare (sampleRate);
            // Three seconds leave time to settle; only the last sample is measured.
            StereoSignal dc ((int) (3.0 * sampleRate));
            std::fill (dc.left.begin(), dc.left.end(), dbToGain (c.levelDb));
            // Opposite polarity at equal level: a detector that summed the channels would see
            // silence here. Dividing by the same channel's input below keeps the ratio positive
            // for the logarithm.
            std::fill (dc.right.begin(), dc.right.end(), -dbToGain (c.levelDb));
            const auto out = test::processed (comp, dc, c.amount);
            const auto last = (size_t) dc.size() - 1;
            EXPECT_NEAR (test::gainToDb (out.left[last] / dc.left[last]), c.expectedGainDb, 0.05f);
            EXPECT_NEAR (test::gainToDb (out.right[last] / dc.right[last]), c.expectedGainDb, 0.05f);
        }
    }
}

TEST (MultibandComp, SilenceSettlesAtTheMakeUpGains)
{
    MultibandComp comp;
    comp.prepare (48000.0);
    test::processed (comp, StereoSignal (48000), 1.0f);

    const float makeUpDb[] = { 6.0f, 6.5f, 7.5f };
    for (int b = 0; b < 3; ++b)
    {
        EXPECT_NEAR (comp.targets[(size_t) b], dbToGain (makeUpDb[b]), 1e-5f) << b;
        EXPECT_NEAR (comp.gains[(size_t) b], dbToGain (makeUpDb[b]), 1e-5f) << b;
    }
}

TEST (MultibandComp, LoudMidBandIsPushedDownQuietHighBandLifted)
{
    // A loud 500 Hz tone and a quiet 12 kHz tone: the mid band's gain drops
    // below its make-up, the high band's rises above it.
    const auto sr = 48000.0;
    auto loud = test::makeSine (48000, sr, 500.0, 0.5f);
    const auto quiet = test::makeSine (48000, sr, 12000.0, dbToGain (-52.0f));
    for (size_t i = 0; i < loud.left.size(); ++i)
    {
        loud.left[i] += quiet.left[i];
        loud.right[i] += quiet.right[i];
    }

    MultibandComp comp;
    comp.prepare (sr);
    test::processed (comp, loud, 1.0f);
    // The margins are relative to make-up: mid must end below 3.5 dB and high above 8.5 dB.
    EXPECT_LT (test::gainToDb (comp.gains[1]), 6.5f - 3.0f);
    EXPECT_GT (test::gainToDb (comp.gains[2]), 7.5f + 1.0f);
}

TEST (MultibandComp, PrepareResetsEnvelopesAndGainsButNotTargets)
{
    MultibandComp comp;
    comp.prepare (48000.0);
    test::processed (comp, test::makeMusicLikeSignal (4800, 48000.0), 1.0f);
    const auto targets = comp.targets;
    const auto counter = comp.sampleCounter;

    // A new sample rate returns the gains to unity, not to make-up, while targets and counter
    // carry over from the run above.
    comp.prepare (96000.0);
    EXPECT_EQ (comp.envelopes, (std::array<float, 3> { 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (comp.gains, (std::array<float, 3> { 1.0f, 1.0f, 1.0f }));
    EXPECT_EQ (comp.targets, targets);
    EXPECT_EQ (comp.sampleCounter, counter);
    EXPECT_EQ (comp.sampleRate, 96000.0f);
}

TEST (MultibandComp, ProcessingAllocatesNothing)
{
    MultibandComp comp;
    comp.prepare (48000.0);
    auto signal = test::makeMusicLikeSignal (512, 48000.0);

    // The signal is built before the trap, because its vectors allocate. The loop then covers
    // active and bypassed amounts with a full block, one sample and none.
    test::MallocTrap trap;
    for (auto amount : { 1.0f, 0.0f, 0.35f, 0.0011f })
    {
        comp.process (signal.left.data(), signal.right.data(), signal.size(), amount);
        comp.process (signal.left.data(), signal.right.data(), 1, amount);
        comp.process (signal.left.data(), signal.right.data(), 0, amount);
    }
    EXPECT_EQ (trap.count(), 0);
}
} // namespace tv
