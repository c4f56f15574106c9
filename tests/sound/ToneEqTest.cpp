#include "sound/MallocTrap.h"
#include "sound/FxTestSignals.h"
#include "sound/SynthPreset.h"
#include "sound/ToneEq.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tv
{
namespace
{
using test::StereoSignal;

/** Steady-state gain in dB of a sine through a freshly prepared equaliser. */
float measuredGainDb (int preset, double sampleRate, double frequency)
{
    ToneEq eq;
    eq.prepare (sampleRate);
    eq.selectPreset (preset);
    const auto length = (int) sampleRate; // one second; settled after half of it
    const auto out = test::processed (eq, test::makeSine (length, sampleRate, frequency, 0.25f));
    const auto settled = length / 2;
    return test::gainToDb (test::peakOf (out.left, settled, length) / 0.25f);
}
} // namespace

TEST (ToneEq, PassesBitExactlyUntilASetIsSelected)
{
    const auto input = test::makeMusicLikeSignal (2048, 48000.0);
    ToneEq eq;

    EXPECT_EQ (test::processed (eq, input), input) << "before prepare";
    eq.selectPreset (3);
    EXPECT_EQ (eq.currentSet, -1);
    EXPECT_EQ (test::processed (eq, input), input) << "select before prepare has no effect";

    eq.prepare (48000.0);
    EXPECT_EQ (test::processed (eq, input), input) << "prepared, nothing selected";

    eq.selectPreset (3);
    EXPECT_NE (test::processed (eq, input), input);

    // A new sample rate forgets the selection until the engine re-selects.
    eq.prepare (44100.0);
    EXPECT_EQ (test::processed (eq, input), input);
    eq.selectPreset (3);
    EXPECT_NE (test::processed (eq, input), input);
}

TEST (ToneEq, SelectingTheSamePresetTwiceFiltersLikeOnce)
{
    const auto input = test::makeMusicLikeSignal (4096, 48000.0);
    ToneEq once, twice;
    once.prepare (48000.0);
    twice.prepare (48000.0);
    once.selectPreset (5);
    twice.selectPreset (5);

    const auto firstHalf = test::processed (once, input);
    EXPECT_EQ (test::processed (twice, input), firstHalf);
    twice.selectPreset (5); // same set again: states and coefficients untouched
    EXPECT_EQ (test::processed (twice, input), test::processed (once, input));
}

TEST (ToneEq, SwitchingKeepsStatesAndMatchesAFreshSelection)
{
    // Coefficients are copied value by value into the filters' own objects:
    // after a switch, the filtering must equal that of an equaliser that had
    // the new preset all along, once the carried-over state has died away.
    const auto input = test::makeMusicLikeSignal (48000, 48000.0);
    ToneEq switched, direct;
    switched.prepare (48000.0);
    direct.prepare (48000.0);
    switched.selectPreset (0);
    direct.selectPreset (14);
    test::processed (switched, input);
    test::processed (direct, input);

    switched.selectPreset (14);
    const auto a = test::processed (switched, input);
    const auto b = test::processed (direct, input);
    for (int i = 24000; i < 48000; ++i)
        ASSERT_NEAR (a.left[(size_t) i], b.left[(size_t) i], 1e-5f) << i;
}

TEST (ToneEq, StageGainsFollowEachPresetsExtras)
{
    // 320 Hz sits at the bell's centre (the shelf and high-pass are within
    // 0.1 dB of unity there); 20 kHz is on the shelf's plateau at 48 kHz;
    // 28 Hz is the high-pass corner (-3 dB at Q 0.7071).
    for (int preset = 0; preset < (int) presetTable().size(); ++preset)
    {
        SCOPED_TRACE (presetTable()[(size_t) preset].name);
        const auto& extras = presetExtras (preset);
        EXPECT_NEAR (measuredGainDb (preset, 48000.0, 320.0), -extras.lowMidCutDb, 0.12f);
        EXPECT_NEAR (measuredGainDb (preset, 48000.0, 20000.0), extras.highShelfDb, 0.15f);
        EXPECT_NEAR (measuredGainDb (preset, 48000.0, 28.0), -3.0f, 0.3f);
    }
}

TEST (ToneEq, UnityBellAndUnityShelfPresets)
{
    // "Soft Sine Lead" has no low-mid cut, "Warm Keys" no shelf boost; both
    // still remove rumble.
    EXPECT_NEAR (measuredGainDb (11, 48000.0, 320.0), 0.0f, 0.1f);
    EXPECT_NEAR (measuredGainDb (13, 48000.0, 20000.0), 0.0f, 0.05f);
    EXPECT_LT (measuredGainDb (11, 48000.0, 8.0), -20.0f);
    EXPECT_LT (measuredGainDb (13, 48000.0, 8.0), -20.0f);
}

TEST (ToneEq, DcOffsetDecaysForEveryPreset)
{
    for (int preset = 0; preset < (int) presetTable().size(); ++preset)
    {
        ToneEq eq;
        eq.prepare (44100.0);
        eq.selectPreset (preset);
        StereoSignal dc (44100);
        std::fill (dc.left.begin(), dc.left.end(), 0.5f);
        std::fill (dc.right.begin(), dc.right.end(), -0.5f);
        const auto out = test::processed (eq, dc);
        EXPECT_LT (test::peakOf (out.left, 40000, 44100), 1e-4f) << preset;
        EXPECT_LT (test::peakOf (out.right, 40000, 44100), 1e-4f) << preset;
    }
}

TEST (ToneEq, SwitchingAndProcessingAllocateNothing)
{
    ToneEq eq;
    eq.prepare (48000.0);
    auto signal = test::makeMusicLikeSignal (512, 48000.0);

    test::MallocTrap trap;
    for (int round = 0; round < 3; ++round)
        for (int preset = 0; preset < (int) presetTable().size(); ++preset)
        {
            eq.selectPreset (preset);
            eq.process (signal.left.data(), signal.right.data(), 1);
            eq.process (signal.left.data(), signal.right.data(), signal.size());
            eq.process (signal.left.data(), signal.right.data(), 0);
        }
    EXPECT_EQ (trap.count(), 0);
}

TEST (ToneEq, TrapSeesTheJuceAllocationsTheEqualiserAvoids)
{
    // Proof that the trap would catch the two JUCE paths the equaliser
    // steers around: coefficient assignment and a filter's first sample after
    // its order changed (both allocate through malloc, not operator new).
    juce::dsp::IIR::Filter<float> filter;
    auto highPass = juce::dsp::IIR::Coefficients<float>::makeHighPass (48000.0, 28.0f, 0.7071f);
    {
        test::MallocTrap trap;
        *filter.coefficients = *highPass;
        EXPECT_GT (trap.count(), 0) << "coefficient assignment";
    }
    {
        test::MallocTrap trap;
        filter.processSample (1.0f);
        EXPECT_GT (trap.count(), 0) << "first sample after an order change";
    }
    {
        test::MallocTrap trap;
        auto grown = std::make_unique<std::vector<float>> (16);
        EXPECT_GT (trap.count(), 0) << "operator new reaches malloc too";
    }
}
} // namespace tv
