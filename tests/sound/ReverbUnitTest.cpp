/*
 * Drives ReverbUnit with short synthetic signals and checks buffer sizes, bypass, dry gain, stereo
 * spread, decay time and allocation. A unit is prepared for a sample rate, then a signal goes
 * through it with a mix and a size, and the returned signal is compared or measured. State carries
 * over between calls on one unit, which the tail test relies on. Bypass and dry-path checks use
 * exact equality, while the decay is measured with a tolerance.
 */
#include "sound/MallocTrap.h"
#include "sound/FxTestSignals.h"
#include "sound/ReverbUnit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tv
{
namespace
{
using test::StereoSignal;

/** Energy of both channels over [from, to), in dB. */
double energyDb (const StereoSignal& s, int from, int to)
{
    // Keeps the logarithm finite: a silent window gives -300 dB instead of minus infinity.
    double sum = 1e-30;
    for (int i = from; i < to; ++i)
        sum += (double) s.left[(size_t) i] * s.left[(size_t) i] + (double) s.right[(size_t) i] * s.right[(size_t) i];
    return 10.0 * std::log10 (sum);
}
} // namespace

TEST (ReverbUnit, BufferLengthsAt44100And48000)
{
    struct Case
    {
        double sampleRate;
        std::array<int, 8> lines;
        std::array<int, 4> diffusers;
        int preDelay;
    };
    // Lengths are milliseconds times rate with the fraction dropped: 31.7 ms is 1521.6 samples at
    // 48 kHz, so 1521, and 22 ms is 970.2 at 44.1 kHz, so 970.
    const Case cases[] = {
        { 48000.0, { 1521, 1819, 1982, 2265, 2587, 2932, 3249, 3566 }, { 225, 172, 609, 446 }, 1056 },
        { 44100.0, { 1397, 1671, 1821, 2081, 2376, 2694, 2985, 3276 }, { 207, 158, 560, 410 }, 970 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        ReverbUnit reverb;
        reverb.prepare (c.sampleRate);
        EXPECT_EQ (reverb.baseDelays, c.lines);
        EXPECT_EQ (reverb.diffuserLengths, c.diffusers);
        EXPECT_EQ (reverb.preDelayLength, c.preDelay);
        EXPECT_EQ ((int) reverb.preDelay.size(), c.preDelay);
        // Each line's buffer is over twice its base delay, for example 2 × 1521 + 64 = 3106
        // samples.
        for (size_t j = 0; j < 8; ++j)
            EXPECT_EQ ((int) reverb.lines[j].size(), 2 * c.lines[j] + 64) << j;
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ ((int) reverb.diffusers[k].size(), c.diffusers[k]) << k;
    }
}

TEST (ReverbUnit, SmallMixPassesBitExactlyAndTheTailResumes)
{
    const auto sr = 48000.0;
    const auto burst = test::makeMusicLikeSignal (4800, sr);
    const StereoSignal silence (9600);

    // Both units hear the same burst; only one then gets bypassed blocks, so a difference later
    // can only come from state that moved during the bypass.
    ReverbUnit paused, continuous;
    paused.prepare (sr);
    continuous.prepare (sr);
    test::processed (paused, burst, 0.6f, 0.62f);
    test::processed (continuous, burst, 0.6f, 0.62f);

    // While bypassed the input passes untouched and the tail stands still...
    for (auto mix : { 0.0f, 0.001f })
        EXPECT_EQ (test::processed (paused, burst, mix, 0.62f), burst) << mix;

    // ...and then carries on exactly where it stopped.
    const auto resumed = test::processed (paused, silence, 0.6f, 0.62f);
    EXPECT_EQ (resumed, test::processed (continuous, silence, 0.6f, 0.62f));
    // Two silent outputs would also be equal, so this proves that a tail was really there.
    EXPECT_GT (test::peakOf (resumed.left, 0, 9600), 0.001f);
}

TEST (ReverbUnit, UnpreparedUnitPassesTheSignal)
{
    ReverbUnit reverb;
    const auto input = test::makeMusicLikeSignal (256, 48000.0);
    EXPECT_EQ (test::processed (reverb, input, 1.0f, 0.5f), input);
}

TEST (ReverbUnit, FullMixKeepsDryAt0Point65UntilTheWetArrives)
{
    // Pre-delay (22 ms) plus the shortest scaled line (31.7 ms × 0.7) come
    // before anything wet: over the first 40 ms only the dry gain acts.
    const auto sr = 48000.0;
    ReverbUnit reverb;
    reverb.prepare (sr);
    // That is 1920 samples, while the wet sound needs about 1056 + 0.7 × 1521 = 2120.
    const auto input = test::makeMusicLikeSignal ((int) (0.04 * sr), sr);
    const auto out = test::processed (reverb, input, 1.0f, 0.0f);
    for (size_t i = 0; i < input.left.size(); ++i)
    {
        ASSERT_EQ (out.left[i], 0.65f * input.left[i]) << i;
        ASSERT_EQ (out.right[i], 0.65f * input.right[i]) << i;
    }
}

TEST (ReverbUnit, MonoInputComesOutOnBothSidesDifferently)
{
    const auto sr = 48000.0;
    ReverbUnit reverb;
    reverb.prepare (sr);
    StereoSignal impulse ((int) sr);
    // The channels are identical going in, so a difference at the output is made by the reverb.
    impulse.left[0] = impulse.right[0] = 1.0f;
    const auto out = test::processed (reverb, impulse, 1.0f, 0.6f);

    // The search starts at sample 1 because the dry impulse at sample 0 would pass the threshold
    // on its own.
    EXPECT_GT (test::peakOf (out.left, 1, (int) sr), 0.005f);
    EXPECT_GT (test::peakOf (out.right, 1, (int) sr), 0.005f);
    EXPECT_NE (out.left, out.right);
}

TEST (ReverbUnit, DecayTimeFollowsTheSize)
{
    // The line gains lose 60 dB over 1.2 + 4.2 × size seconds of their
    // effective delays. The modulation of lines 0 and 1 and the damping's
    // delay lengthen the loops a little without extra loss, so the measured
    // tail lasts up to about a tenth longer.
    struct Case { float size; double decaySeconds; };
    for (const auto& c : { Case { 0.95f, 5.19 }, Case { 0.45f, 3.09 }, Case { 0.0f, 1.2 } })
    {
        SCOPED_TRACE (c.size);
        const auto sr = 48000.0;
        ReverbUnit reverb;
        reverb.prepare (sr);
        // The burst fills the first 0.2 s and the rest stays silent, so both windows, at 0.5 s and
        // 2.0 s, hold only tail.
        StereoSignal s ((int) (2.5 * sr));
        const auto noise = test::makeMusicLikeSignal ((int) (0.2 * sr), sr);
        std::copy (noise.left.begin(), noise.left.end(), s.left.begin());
        std::copy (noise.right.begin(), noise.right.end(), s.right.begin());
        const auto out = test::processed (reverb, s, 1.0f, c.size);

        const auto window = (int) (0.1 * sr);
        const auto t0 = 0.5, t1 = 2.0;
        const auto drop = energyDb (out, (int) (t0 * sr), (int) (t0 * sr) + window)
                        - energyDb (out, (int) (t1 * sr), (int) (t1 * sr) + window);
        // Extrapolates the drop over 1.5 s to 60 dB: a 75 dB drop gives 60 × 1.5 / 75 = 1.2 s, the
        // value expected at size 0.
        const auto measuredT60 = 60.0 * (t1 - t0) / drop;
        EXPECT_LE (measuredT60, c.decaySeconds * 1.15);
        EXPECT_GE (measuredT60, c.decaySeconds * 0.95);
    }
}

TEST (ReverbUnit, ProcessingAllocatesNothing)
{
    ReverbUnit reverb;
    reverb.prepare (44100.0);
    auto signal = test::makeMusicLikeSignal (512, 44100.0);

    // Set up after prepare and the signal, whose allocations must not count.
    test::MallocTrap trap;
    // Size changes between calls without another prepare, so every size has to fit the buffers
    // already there; n = 0 covers an empty block.
    for (auto size : { 0.0f, 0.62f, 1.0f })
        for (auto n : { 0, 1, 7, 512 })
            reverb.process (signal.left.data(), signal.right.data(), n, 0.5f, size);
    EXPECT_EQ (trap.count(), 0);
}
} // namespace tv
