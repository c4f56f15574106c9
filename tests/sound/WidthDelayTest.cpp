/*
 * Checks a stereo widening chorus and a ping-pong delay by feeding them impulses, one-sided
 * material and music-like signals, then looking at when and how strongly copies come back. Impulse
 * positions are compared with delay times worked out by hand, while exact equality is used
 * wherever a signal must pass untouched. Several tests read or set the units' own lines, indices
 * and phase, so they depend on internal state as well as on output. Each unit is prepared at a
 * sample rate before processing, except where the unprepared chorus itself is tested.
 */
#include "sound/MallocTrap.h"
#include "sound/FxTestSignals.h"
#include "sound/PingPongDelay.h"
#include "sound/WidthChorus.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tv
{
namespace
{
using test::StereoSignal;

/** First index at or after from whose magnitude exceeds threshold, or -1. */
int firstAbove (const std::vector<float>& x, int from, float threshold)
{
    // The comparison is strict, so a threshold of 0 finds the first sample that is not exactly
    // zero.
    for (int i = from; i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) > threshold)
            return i;
    return -1;
}

// The range is half open, and the caller must keep it inside the vector, since no bounds are
// checked here.
double energyOf (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * (double) x[(size_t) i];
    return sum;
}
} // namespace

TEST (WidthChorus, SmallAmountsPassBitExactlyAndLeaveTheLinesAlone)
{
    WidthChorus width;
    const auto input = test::makeMusicLikeSignal (2048, 48000.0);
    // Even at full amount, a unit that was never prepared has to hand its input back unchanged.
    EXPECT_EQ (test::processed (width, input, 1.0f), input) << "unprepared";

    width.prepare (48000.0);
    // A pass at half amount moves the lines, index and phase off their starting values, so the
    // comparisons below would notice a clear as well as a write.
    test::processed (width, input, 0.5f);
    const auto lines = std::make_pair (width.leftLine, width.rightLine);
    const auto writeIndex = width.writeIndex;
    const auto phase = width.modPhase;

    // 0.001 itself still counts as a bypass, so the boundary value is tested along with zero.
    for (auto amount : { 0.0f, 0.001f })
    {
        EXPECT_EQ (test::processed (width, input, amount), input) << amount;
        EXPECT_EQ (std::make_pair (width.leftLine, width.rightLine), lines);
        EXPECT_EQ (width.writeIndex, writeIndex);
        EXPECT_EQ (width.modPhase, phase);
    }
}

TEST (WidthChorus, LeftOnlySignalCrossesDelayedAt0Point6)
{
    const auto sr = 48000.0;
    WidthChorus width;
    width.prepare (sr);
    auto input = test::makeMusicLikeSignal (9600, sr);
    std::fill (input.right.begin(), input.right.end(), 0.0f);

    const auto out = test::processed (width, input, 1.0f);
    for (size_t i = 0; i < input.left.size(); ++i)
        ASSERT_EQ (out.left[i], 0.6f * input.left[i]) << i;

    // Nothing reaches the right side before the shortest delay (7 ms).
    EXPECT_EQ (test::peakOf (out.right, 0, (int) (0.007 * sr)), 0.0f);
    // The left line's delay never exceeds 15 ms, so from 16 ms on the crossed copy must be audible
    // on the right.
    EXPECT_GT (test::peakOf (out.right, (int) (0.016 * sr), 9600), 0.1f);
}

TEST (WidthChorus, ImpulseArrivesAfterTheModulatedDelay)
{
    // With the phase where each line's delay is longest (15 ms left line,
    // 16.5 ms right line), an impulse must come back after that delay at
    // every rate. Above about 248 kHz a 4096-sample line is too short for
    // 16.5 ms and the copy would come back early, off the wrapped line.
    struct Case { double sampleRate; int lineSize; };
    // The size follows from 16.5 ms in samples: 192 kHz needs 3168 and fits in 4096, 256 kHz needs
    // 4224 and so takes 8192, and 768 kHz needs 12672 and takes 16384.
    const Case cases[] = {
        { 44100.0, 4096 }, { 48000.0, 4096 }, { 96000.0, 4096 }, { 192000.0, 4096 },
        { 256000.0, 8192 }, { 384000.0, 8192 }, { 768000.0, 16384 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        WidthChorus width;
        width.prepare (c.sampleRate);
        EXPECT_EQ ((int) width.leftLine.size(), c.lineSize);
        EXPECT_EQ ((int) width.rightLine.size(), c.lineSize);

        const auto length = (int) (0.03 * c.sampleRate);

        // Right line: 4 sin(θ + 1.7) + 12.5 ms peaks at θ = π/2 - 1.7.
        width.modPhase = (float) ((juce::MathConstants<double>::halfPi - 1.7) / juce::MathConstants<double>::twoPi + 1.0);
        // The phase counts in turns: the peak lies at about -0.02, and adding 1.0 gives the same
        // angle as 0.98. With the impulse at sample 0, the index of the returning peak is the
        // delay itself.
        StereoSignal impulse (length);
        impulse.right[0] = 1.0f;
        auto out = test::processed (width, impulse, 1.0f);
        // The search starts at 1 to skip the input position. A sine is flattest at its peak, so
        // the phase moving on while the impulse travels barely shifts the delay.
        EXPECT_NEAR ((double) test::indexOfPeak (out.left, 1, length) / c.sampleRate, 0.0165, 0.0001);

        // Left line: 4 sin θ + 11 ms peaks at θ = π/2.
        width.prepare (c.sampleRate);
        width.modPhase = 0.25f;
        impulse = StereoSignal (length);
        impulse.left[0] = 1.0f;
        out = test::processed (width, impulse, 1.0f);
        EXPECT_NEAR ((double) test::indexOfPeak (out.right, 1, length) / c.sampleRate, 0.015, 0.0001);
    }
}

TEST (PingPongDelay, LineLengthsHoldTwoAndAHalfSeconds)
{
    struct Case { double sampleRate; int length; };
    for (const auto& c : { Case { 44100.0, 110250 }, Case { 48000.0, 120000 }, Case { 96000.0, 240000 } })
    {
        PingPongDelay delay;
        delay.prepare (c.sampleRate);
        EXPECT_EQ (delay.length, c.length) << c.sampleRate;
        EXPECT_EQ ((int) delay.leftLine.size(), c.length);
        EXPECT_EQ ((int) delay.rightLine.size(), c.length);
        EXPECT_EQ (delay.position, 0);
    }
}

TEST (PingPongDelay, EchoesBounceLeftRightLeftAtTheDelayTime)
{
    // Dotted eighths: 45 / max(bpm, 40) seconds.
    struct Case { double sampleRate; double bpm; double seconds; int samples; };
    // Tempos under 40 BPM are held at 40, so 30 BPM gives 45 / 40 = 1.125 s. Fractions of a sample
    // are dropped: 0.375 s at 44.1 kHz is 16537.5, expected as 16537.
    const Case cases[] = {
        { 48000.0, 120.0, 0.375, 18000 }, { 48000.0, 30.0, 1.125, 54000 }, { 48000.0, 300.0, 0.15, 7200 },
        { 44100.0, 120.0, 0.375, 16537 }, { 44100.0, 30.0, 1.125, 49612 }, { 44100.0, 300.0, 0.15, 6615 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.bpm << " BPM");
        ASSERT_DOUBLE_EQ (45.0 / std::max (c.bpm, 40.0), c.seconds);

        PingPongDelay delay;
        delay.prepare (c.sampleRate);
        // Three and a half delay times leave room for the third echo and the half-delay window in
        // which its energy is measured.
        StereoSignal impulse (3 * c.samples + c.samples / 2);
        impulse.left[0] = 1.0f;
        impulse.right[0] = 1.0f;
        const auto out = test::processed (delay, impulse, 0.7f, c.seconds);

        const auto d = c.samples;
        // Both inputs carry the impulse, yet the right output has to stay exactly zero until the
        // second echo.
        EXPECT_EQ (firstAbove (out.left, 1, 0.0f), d) << "first echo on the left";
        EXPECT_EQ (firstAbove (out.right, 1, 0.0f), 2 * d) << "second echo on the right";
        EXPECT_GT (energyOf (out.left, 3 * d, 3 * d + d / 2), 0.0) << "third on the left again";

        // Each bounce loses 0.42 plus the band-limiting of one more pass.
        const auto first = energyOf (out.left, d, d + d / 2);
        const auto second = energyOf (out.right, 2 * d, 2 * d + d / 2);
        const auto third = energyOf (out.left, 3 * d, 3 * d + d / 2);
        // Energy goes with the square of amplitude, so a factor of 0.42 leaves at most 0.1764 of
        // it. The lower bound below lets the filtering take up to 70 percent of that, but no more.
        EXPECT_LT (second, first * 0.42 * 0.42);
        EXPECT_LT (third, second * 0.42 * 0.42);
        EXPECT_GT (second, first * 0.42 * 0.42 * 0.3);
    }
}

TEST (PingPongDelay, DelayTimeIsClampedToTheLine)
{
    PingPongDelay delay;
    delay.prepare (48000.0);
    StereoSignal impulse (4);
    impulse.left[0] = 1.0f;
    EXPECT_EQ (firstAbove (test::processed (delay, impulse, 1.0f, 0.0).left, 1, 0.0f), 1) << "zero delay reads one back";

    // Preparation keeps the filter memories, so a fresh unit for the long case.
    PingPongDelay longest;
    longest.prepare (48000.0);
    // Two samples longer than the line, so an echo at the longest readable delay, length - 1,
    // still falls inside the output.
    StereoSignal longImpulse (longest.length + 2);
    longImpulse.left[0] = 1.0f;
    const auto out = test::processed (longest, longImpulse, 1.0f, 10.0);
    EXPECT_EQ (firstAbove (out.left, 1, 0.0f), longest.length - 1);

    // A wild tempo must not overflow the conversion.
    delay.prepare (48000.0);
    // Converting a double that is out of int range, or not a number, to int is undefined in C++,
    // so the clamp has to act before the conversion.
    for (auto seconds : { 1.0e300, -1.0e300, std::nan ("") })
    {
        auto s = test::makeMusicLikeSignal (64, 48000.0);
        delay.process (s.left.data(), s.right.data(), s.size(), 0.5f, seconds);
        for (auto v : s.left)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (PingPongDelay, ZeroMixPassesExactlyWhileEchoesKeepCirculating)
{
    const auto seconds = 0.375;
    PingPongDelay quietThenLoud, loudAllAlong;
    quietThenLoud.prepare (48000.0);
    loudAllAlong.prepare (48000.0);

    // 9000 samples end well before the first echo at 18000, so the input pass holds no echoes. The
    // 18000 samples of silence then cover positions 9000 to 26999, where the whole first echo
    // appears.
    const auto input = test::makeMusicLikeSignal (9000, 48000.0);
    EXPECT_EQ (test::processed (quietThenLoud, input, 0.0f, seconds), input);
    test::processed (loudAllAlong, input, 0.5f, seconds);

    // Turning the mix up later reveals the echoes of what played at mix 0.
    StereoSignal silence (18000);
    const auto revealed = test::processed (quietThenLoud, silence, 0.5f, seconds);
    // Bit equality shows that the mix affects only what is heard, not what is written into the
    // lines.
    EXPECT_EQ (revealed, test::processed (loudAllAlong, silence, 0.5f, seconds));
    EXPECT_GT (test::peakOf (revealed.left, 0, 18000), 0.01f);
}

TEST (WidthAndDelay, ProcessingAllocatesNothing)
{
    WidthChorus width;
    PingPongDelay delay;
    width.prepare (48000.0);
    delay.prepare (48000.0);
    auto signal = test::makeMusicLikeSignal (512, 48000.0);

    // The trap starts after preparation and signal creation, which may allocate. The loop then
    // covers the chorus bypass, an empty block and a single sample.
    test::MallocTrap trap;
    for (auto amount : { 0.0f, 0.45f, 1.0f })
        for (auto n : { 0, 1, 7, 512 })
        {
            width.process (signal.left.data(), signal.right.data(), n, amount);
            delay.process (signal.left.data(), signal.right.data(), n, 0.7f * amount, 45.0 / 97.0);
        }
    EXPECT_EQ (trap.count(), 0);
}
} // namespace tv
