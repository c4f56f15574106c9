/*
 * Checks the synthesiser voice from its parts up to whole notes: envelope stages, maths kernels,
 * the correction at waveform jumps, unison layout and control curves, then pitch, level, glide,
 * reset and recovery. The note tests share one path: a preset goes into noteOn, renderVoice runs
 * render on the same voice one or more times, and the test reads the returned buffers or the
 * voice's own fields. Voice state carries over between renders, so splitting a render moves a note
 * on to a chosen moment. Expected values are written out or worked out again here, apart from the
 * voice's code.
 */
#include "sound/SynthVoice.h"
#include "sound/VoiceKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <vector>

namespace tv
{
namespace
{
constexpr float sr = 48000.0f;

// Converts a frequency ratio to cents: 2 gives 1200, 1 gives 0 and 0.5 gives -1200. The ratio must
// be above zero.
float cents (float ratio) { return 1200.0f * std::log2 (ratio); }

/** A single plain sine: one copy, no second oscillator, sub, noise, FM,
    filter, vibrato or pitch envelope; instant attack, full sustain. */
SynthPreset pureSinePreset()
{
    // Starts from a copy of preset 0, so a field not set below keeps that preset's value. A new
    // preset field that shapes the sound must be neutralised here too, or the pitch and peak tests
    // will measure it.
    auto p = presetTable()[0];
    p.osc1Wave = 2;
    p.unison = 1;
    p.osc1Level = 1.0f;
    p.osc1Octave = 0;
    p.osc2Level = 0.0f;
    p.subLevel = 0.0f;
    p.noiseLevel = 0.0f;
    p.fmDepth = 0.0f;
    // 20000 Hz lies under the 21600 Hz ceiling clampCutoff gives at 48 kHz, far above the notes
    // these tests play.
    p.cutoff = 20000.0f;
    p.filterEnvAmount = 0.0f;
    // With no attack, no decay and full sustain the envelope stays at 1 from its first sample, so
    // a peak can be measured without waiting for it to settle.
    p.ampAttack = 0.0f;
    p.ampDecay = 0.0f;
    p.ampSustain = 1.0f;
    p.glide = false;
    p.vibratoDepth = 0.0f;
    p.pitchEnvSemis = 0.0f;
    return p;
}

struct VoiceOutput
{
    std::vector<float> left, right;
};

VoiceOutput renderVoice (SynthVoice& v, const SynthPreset& p, int numSamples, VoiceControls controls = {})
{
    // Parentheses give vectors of numSamples zeros; braces around the number would ask for a
    // one-element list. A negative count would become a huge size in the cast.
    VoiceOutput out { std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };
    // The voice comes in by reference, so a second call continues the note where the first one
    // stopped.
    v.render (p, controls, out.left.data(), out.right.data(), numSamples);
    return out;
}

/** Times (in samples, interpolated) of the upward zero crossings of x. */
std::vector<double> upwardCrossings (const std::vector<float>& x, int from = 1)
{
    std::vector<double> t;
    // The start is held at 1 or more because the loop reads x[i - 1]. A crossing is placed on the
    // straight line between its two samples: -0.2 followed by 0.6 gives i - 1 + 0.2 / 0.8, a
    // quarter of a sample after the first. The divisor can't be zero, since one value is below
    // zero and the other is not.
    for (size_t i = (size_t) std::max (from, 1); i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            t.push_back ((double) (i - 1) + x[i - 1] / (x[i - 1] - x[i]));
    return t;
}

double measuredFrequency (const std::vector<float>& x)
{
    // N crossings enclose N - 1 whole periods, so 441 crossings spanning exactly one second mean
    // 440 Hz. The signal must hold at least two upward crossings; with none, front() and back()
    // would read an empty vector.
    const auto t = upwardCrossings (x);
    return (double) (t.size() - 1) / ((t.back() - t.front()) / sr);
}
} // namespace

TEST (Envelope, CoefficientsFromTimes)
{
    struct Case { float a, d, s, r, attackInc, decayCoef, releaseCoef; };
    // The attack rises by 1 / (time x rate) per sample: 0.004 s is 192 samples. Decay and release
    // multiply the remaining distance by exp (-4.6 / samples), which leaves about 1% after the
    // stated time: 0.4 s is 19200 samples, giving 0.99976045. A zero time counts as one sample,
    // hence exp (-4.6) = 0.010051836.
    const Case cases[] = {
        { 0.004f, 0.4f, 0.92f, 0.42f, 1.0f / 192.0f, 0.99976045f, 0.99977185f },
        { 0.7f, 1.0f, 1.0f, 1.6f, 1.0f / 33600.0f, 0.99990417f, 0.99994011f },
        { 0.0f, 0.0f, 0.5f, 0.0f, 1.0f, 0.010051836f, 0.010051836f }, // zero times: one sample
    };

    for (const auto& c : cases)
    {
        Envelope e;
        // State and level are set to values that differ from a fresh envelope's, so the last two
        // checks would notice if setup restarted a sounding envelope.
        e.state = Envelope::sustaining;
        e.level = 0.3f;
        e.setup (c.a, c.d, c.s, c.r, sr);
        EXPECT_NEAR (e.attackInc, c.attackInc, 1e-7f) << c.a;
        EXPECT_NEAR (e.decayCoef, c.decayCoef, 2e-7f) << c.d;
        EXPECT_NEAR (e.releaseCoef, c.releaseCoef, 2e-7f) << c.r;
        EXPECT_EQ (e.state, Envelope::sustaining) << "setup leaves the state";
        EXPECT_EQ (e.level, 0.3f) << "setup leaves the level";
    }
}

TEST (Envelope, StagesAndTheThreeSampleRelease)
{
    Envelope e;
    e.setup (0.0f, 0.01f, 0.6f, 0.0f, sr);
    e.state = Envelope::attacking;

    e.advance();
    EXPECT_EQ (e.level, 1.0f) << "zero attack is full in one sample";
    EXPECT_EQ (e.state, Envelope::decaying);

    int decaySamples = 0;
    // The limit of 10000 samples turns a decay that never ends into a failed check instead of a
    // hung test.
    while (e.state == Envelope::decaying && decaySamples < 10000)
    {
        e.advance();
        ++decaySamples;
    }
    EXPECT_EQ (e.state, Envelope::sustaining);
    EXPECT_EQ (e.level, 0.6f);
    // The distance to sustain starts at 0.4 and the stage ends once it is down to 0.0001. That
    // takes ln (4000) / 4.6 = 1.8 times the 480 samples of the decay time, about 865.
    EXPECT_NEAR (decaySamples, 480 * 1.8, 480 * 0.2) << "decay covers 99% in its time, 0.0001 takes a little longer";

    e.advance();
    EXPECT_EQ (e.level, 0.6f);

    // Lifting the level from 0.6 to 1 makes the release values plain powers of the coefficient.
    e.level = 1.0f;
    e.startRelease();
    // The first two values are 0.01005 and its square. The third product would be about 0.000001,
    // but the envelope snaps to exactly zero there and turns idle, which is how a release comes to
    // an end.
    const float expected[] = { 0.010051836f, 0.000101039f, 0.0f };
    const int states[] = { Envelope::releasing, Envelope::releasing, Envelope::idle };
    for (int i = 0; i < 3; ++i)
    {
        e.advance();
        EXPECT_NEAR (e.level, expected[i], 1e-8f) << i;
        EXPECT_EQ (e.state, states[i]) << i;
    }

    Envelope idle;
    idle.startRelease();
    EXPECT_EQ (idle.state, Envelope::idle) << "an idle envelope is not released";
}

namespace
{
/** Distance in representable floats between two finite floats of one sign. */
int64_t ulpDistance (float a, float b)
{
    // Bit patterns of floats with the same sign, read as integers, count up by one from each float
    // to the next larger in magnitude. 1.0f and the float just above it therefore differ by 1.
    // memcpy reads the bits without breaking the aliasing rules.
    int32_t ia = 0, ib = 0;
    std::memcpy (&ia, &a, sizeof (ia));
    std::memcpy (&ib, &b, sizeof (ib));
    // Integers of opposite sign give no useful distance. +0 and -0 compare equal and count as 0;
    // other mixed pairs return the maximum, so a wrong sign fails the limits of the caller.
    if ((ia < 0) != (ib < 0))
        return a == b ? 0 : std::numeric_limits<int64_t>::max();
    return std::llabs ((int64_t) ia - (int64_t) ib);
}
} // namespace

// The voice's own sine, exponential and tanh stand in for the library's;
// they must agree with it to the last bit or two over the ranges used.
TEST (VoiceKernels, AgreeWithTheMathLibrary)
{
    using namespace voicekernels;
    juce::Random random (99);
    int64_t worstSin = 0, worstTanh = 0, worstExp2 = 0;

    for (int i = 0; i < 200000; ++i)
    {
        const float x = (random.nextFloat() - 0.5f) * 40.0f;            // FM arguments reach ±20 rad
        worstSin = std::max (worstSin, ulpDistance (sinPrecise (x), std::sin (x)));
        // The exponent runs from -30 to 9, so y goes from tiny values, where tanh is nearly y
        // itself, up to about ±512, where it is flat at ±1. Uniform random numbers alone would
        // hardly touch the small end.
        const float y = (random.nextFloat() - 0.5f) * 2.0f * std::exp2 ((float) (i % 40) - 30.0f);
        worstTanh = std::max (worstTanh, ulpDistance (saturate (y), std::tanh (y)));
        const float z = (random.nextFloat() - 0.5f) * 8.0f;
        worstExp2 = std::max (worstExp2, ulpDistance (exp2Precise (z), std::exp2 (z)));
        // z x 5 covers ±20. The tolerance is scaled by the result, which makes it a relative error
        // of 1e-15, between four and five times the double epsilon.
        ASSERT_NEAR (expPrecise ((double) z * 5.0), std::exp ((double) z * 5.0), 1e-15 * std::exp ((double) z * 5.0));
    }

    EXPECT_LE (worstSin, 1);
    EXPECT_LE (worstTanh, 2);
    EXPECT_LE (worstExp2, 1);
    EXPECT_EQ (saturate (25.0f), 1.0f);
    EXPECT_EQ (saturate (-25.0f), -1.0f);
    EXPECT_EQ (saturate (0.0f), 0.0f);
    EXPECT_EQ (sinPrecise (0.0f), 0.0f);
}

// The block versions of the double-precision lane functions, at both
// widths the render may use, give the scalar function's bits in every lane,
// over the arguments the voice meets, the edges of the tanh's clamp and
// series, and values that are not numbers.
TEST (VoiceKernels, BlockVersionsGiveTheScalarBits)
{
    using namespace voicekernels;
    // Which of two operands' not-a-number the processor passes on is not
    // part of the arithmetic; any other value must match bit for bit.
    const auto same = [] (float a, float b)
    {
        // memcmp tells -0 from +0, which == would treat as equal, so a lost sign of zero counts as
        // a difference.
        return (std::isnan (a) && std::isnan (b)) || std::memcmp (&a, &b, sizeof (a)) == 0;
    };

    std::vector<float> args { 0.0f, -0.0f, 20.0f, -20.0f, 10.0f, -10.0f, 0.0004f, -0.0004f, 0.00039999998f,
                              1.0e-30f, 1.0e-42f, 25.0f, -25.0f, 1.0e6f, twoPi, -pi, pi / 2.0f,
                              std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    juce::Random random (7);
    for (int i = 0; i < 100000; ++i)
        args.push_back ((random.nextFloat() - 0.5f) * 48.0f * std::exp2 ((float) (i % 30) - 22.0f)); // tiny to ±24
    const auto block = (size_t) blockLength;
    // The block functions take blockLength values per call, so the list is filled up to a whole
    // number of blocks; otherwise the last call would read past its end.
    while (args.size() % block != 0)
        args.push_back (0.5f);

    using BlockFunction = void (*) (const float*, float*) noexcept;
    struct Width
    {
        const char* name;
        BlockFunction sine, tanh, exp, exp2;
    };
    std::vector<Width> widths { { "SSE2", &NarrowLanes::sin, &NarrowLanes::saturate, &NarrowLanes::exp,
                                  &NarrowLanes::exp2 } };
#if TV_VOICE_AVX2
    // The wide set joins only when it is compiled in and the run-time check agrees, since AVX2
    // instructions on a processor without them would stop the test program.
    if (wideLanesAvailable())
        widths.push_back ({ "AVX2", &WideLanes::sin, &WideLanes::saturate, &WideLanes::exp, &WideLanes::exp2 });
#endif

    for (const auto& width : widths)
    {
        SCOPED_TRACE (width.name);
        // Differences are counted per function and checked once after the loop, so a broken kernel
        // reports one total instead of a message for each lane.
        int64_t differing[4] {};
        for (size_t i = 0; i < args.size(); i += block)
        {
            float s[blockLength], t[blockLength], e[blockLength], e2[blockLength];
            width.sine (&args[i], s);
            width.tanh (&args[i], t);
            width.exp (&args[i], e);
            width.exp2 (&args[i], e2);

            for (size_t lane = 0; lane < block; ++lane)
            {
                const float x = args[i + lane];
                differing[0] += same (s[lane], sinPrecise (x)) ? 0 : 1;
                differing[1] += same (t[lane], saturate (x)) ? 0 : 1;
                // The scalar exponential works in double while the block version writes floats, so
                // its result is narrowed before the bits are compared.
                differing[2] += same (e[lane], (float) expPrecise ((double) x)) ? 0 : 1;
                differing[3] += same (e2[lane], exp2Precise (x)) ? 0 : 1;
            }
        }

        EXPECT_EQ (differing[0], 0) << "sine";
        EXPECT_EQ (differing[1], 0) << "tanh";
        EXPECT_EQ (differing[2], 0) << "exp";
        EXPECT_EQ (differing[3], 0) << "exp2";

        // Worked out in place, as the render does.
        std::vector<float> inPlace (args.begin(), args.begin() + blockLength);
        float out[blockLength];
        width.sine (inPlace.data(), out);
        // Input and output are the same array here. A kernel that stored a result before reading
        // the inputs it still needs would give different bits from the separate-buffer call.
        width.sine (inPlace.data(), inPlace.data());
        EXPECT_EQ (std::memcmp (out, inPlace.data(), sizeof (out)), 0);
    }

    // The drive's fixed points, and a broken value that stays broken.
    EXPECT_EQ (saturate (9.5f), 1.0f);
    EXPECT_TRUE (std::isnan (saturate (std::numeric_limits<float>::quiet_NaN())));
}

TEST (PolyBlep, CorrectionValues)
{
    struct Case { float t, dt, expected; };
    // Within one increment after the jump the correction is -(1 - t / dt)², and within one
    // increment before the wrap it is (1 - (1 - t) / dt)². For t = 0.999 and dt = 0.01 the
    // distance is 0.1 increments, giving 0.9² = 0.81. Further away it is zero.
    const Case cases[] = {
        { 0.0f, 0.1f, -1.0f },     // right at the jump
        { 0.05f, 0.1f, -0.25f },   // half an increment after it
        { 0.1f, 0.1f, 0.0f },      // one increment after: no correction
        { 0.5f, 0.1f, 0.0f },
        { 0.9f, 0.1f, 0.0f },
        { 0.95f, 0.1f, 0.25f },    // half an increment before the wrap
        { 0.999f, 0.01f, 0.81f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (polyBlep (c.t, c.dt), c.expected, 1e-5f) << c.t << " " << c.dt;
}

TEST (UnisonLayout, OneCopySitsInTheCentre)
{
    const auto u = UnisonLayout::make (1, 30.0f, 1.0f, 1.0f);
    EXPECT_EQ (u.count, 1);
    EXPECT_EQ (u.ratio[0], 1.0f);
    EXPECT_NEAR (u.leftGain[0], 0.70710678f, 1e-6f);
    EXPECT_NEAR (u.rightGain[0], 0.70710678f, 1e-6f);
    EXPECT_EQ (u.powerSum, 1.0f);

    // The copy count is clamped to 1..9, so 0 still gives one sounding copy and 12 stays within
    // nine.
    EXPECT_EQ (UnisonLayout::make (0, 30.0f, 1.0f, 1.0f).count, 1);
    EXPECT_EQ (UnisonLayout::make (12, 30.0f, 1.0f, 1.0f).count, 9);
}

TEST (UnisonLayout, NineCopiesOfPlatinumSupersaw)
{
    const float spread = SynthVoice::unisonSpreadCents (0.5f, 0.52f);
    EXPECT_NEAR (spread, 30.16f, 1e-4f);

    const auto u = UnisonLayout::make (9, spread, 1.0f, 1.0f);
    EXPECT_NEAR (cents (u.ratio[0]), -30.16f, 1e-3f);
    EXPECT_NEAR (cents (u.ratio[8]), 30.16f, 1e-3f);
    EXPECT_EQ (u.ratio[4], 1.0f);
    // Inner copies bunch toward the centre: (0.45 |x| + 0.55) x of the spread.
    EXPECT_NEAR (cents (u.ratio[6]), (0.45f * 0.5f + 0.55f) * 0.5f * 30.16f, 1e-3f);
    // Eight side copies weigh 0.78 and the centre copy 1, so the sum of squares is 8 x 0.6084 + 1
    // = 5.8672.
    EXPECT_NEAR (u.powerSum, 5.8672f, 1e-4f);

    for (int j = 0; j < 9; ++j)
    {
        // The gains are the cosine and sine of one pan angle times the copy's weight, so their
        // hypotenuse gives the weight back wherever the copy is panned.
        const float weight = std::hypot (u.leftGain[j], u.rightGain[j]);
        EXPECT_NEAR (weight, j == 4 ? 1.0f : 0.78f, 1e-6f) << j;
    }
    EXPECT_NEAR (u.leftGain[4], u.rightGain[4], 1e-6f) << "centre copy is centred";
}

TEST (UnisonLayout, OddCountsKeepTheAlternatingPan)
{
    // For odd counts the side is +1 for even j and -1 for odd j.
    for (int copies : { 3, 5, 7, 9 })
    {
        const auto u = UnisonLayout::make (copies, 20.0f, 1.0f, 1.0f);
        for (int j = 0; j < copies; ++j)
        {
            const float x = 2.0f * (float) j / (float) (copies - 1) - 1.0f;
            const float sign = j % 2 == 0 ? 1.0f : -1.0f;
            const float centre = std::fabs (x) < 0.01f ? 0.0f : 1.0f;
            // Angle 0 is hard left, a quarter turn hard right and the middle is centre. With five
            // copies, copy 1 has x = -0.5 and side -1, so the angle is 0.75 of the quarter turn,
            // to the right, while copy 0 lies hard left.
            const float angle = (x * 0.5f * sign * centre + 0.5f) * juce::MathConstants<float>::halfPi;
            const float w = centre == 0.0f ? 1.0f : 0.78f;
            EXPECT_NEAR (u.leftGain[j], std::cos (angle) * w, 1e-6f) << copies << " " << j;
            EXPECT_NEAR (u.rightGain[j], std::sin (angle) * w, 1e-6f) << copies << " " << j;
        }
    }
}

TEST (UnisonLayout, EvenCountsPutMirrorCopiesOnOppositeSides)
{
    for (int copies : { 2, 4, 6, 8 })
    {
        const auto u = UnisonLayout::make (copies, 20.0f, 0.4f, 1.0f);
        float leftPower = 0.0f, rightPower = 0.0f;

        for (int j = 0; j < copies; ++j)
        {
            leftPower += u.leftGain[j] * u.leftGain[j];
            rightPower += u.rightGain[j] * u.rightGain[j];
            // A copy and its mirror have opposite x, but with an even count also opposite parity.
            // Alternating sides by parity, as for odd counts, would flip both factors and put the
            // pair on the same side: two copies would both go left.
            const int mirror = copies - 1 - j;
            EXPECT_NEAR (u.leftGain[j], u.rightGain[mirror], 1e-6f) << copies << " " << j;
        }

        EXPECT_NEAR (leftPower, rightPower, 1e-6f) << copies << ": balanced";
    }

    // "Chip Square Lead" (two copies, spread 0.4): one copy each side.
    const auto chip = UnisonLayout::make (2, 5.8f, 0.4f, 1.0f);
    EXPECT_GT (chip.leftGain[0], chip.rightGain[0]);
    EXPECT_LT (chip.leftGain[1], chip.rightGain[1]);
}

TEST (UnisonLayout, LowNotesAreMono)
{
    // The last argument scales the stereo width. At 0 each copy has equal gains, though centre and
    // side copies may still differ in weight.
    const auto u = UnisonLayout::make (9, 30.0f, 1.0f, 0.0f);
    for (int j = 0; j < 9; ++j)
        EXPECT_NEAR (u.leftGain[j], u.rightGain[j], 1e-6f) << j;
}

TEST (SynthVoice, ControlCurves)
{
    struct Spread { float detune, unisonDetune, cents; };
    // These points fit 116 x detune x unisonDetune, with detune limited to 1 and the result to 58
    // cents. 0.5 x 0.52 gives 30.16, 1 x 0.52 would give 60.32 and is held at 58, and detune 2
    // with 0.4 counts as 1 and gives 46.4.
    for (const auto& c : { Spread { 0.5f, 0.52f, 30.16f }, Spread { 0.0f, 0.52f, 0.0f },
                           Spread { 1.0f, 0.52f, 58.0f }, Spread { 1.0f, 0.3f, 34.8f },
                           Spread { 2.0f, 0.4f, 46.4f } })
        EXPECT_NEAR (SynthVoice::unisonSpreadCents (c.detune, c.unisonDetune), c.cents, 1e-4f) << c.detune;

    struct Sub { int note; float amount; };
    // The sub keeps its full amount up to note 48 and fades linearly to nothing at 56: note 52 is
    // halfway and gets 0.11, note 55 gets an eighth, 0.0275.
    for (const auto& c : { Sub { 30, 0.22f }, Sub { 48, 0.22f }, Sub { 52, 0.11f }, Sub { 55, 0.0275f },
                           Sub { 56, 0.0f }, Sub { 90, 0.0f } })
        EXPECT_NEAR (SynthVoice::subAmountForNote (c.note, 0.22f), c.amount, 1e-6f) << c.note;

    struct Tone { float tone, mult; };
    // The multiplier is 2 to the power 2.6 x tone, so 0 leaves the cutoff alone and -1 is the
    // reciprocal of +1.
    for (const auto& c : { Tone { -1.0f, 0.164938f }, Tone { 0.0f, 1.0f }, Tone { 0.5f, 2.462289f },
                           Tone { 1.0f, 6.062866f } })
        EXPECT_NEAR (SynthVoice::toneMultiplier (c.tone), c.mult, 1e-5f) << c.tone;

    struct Cutoff { float in, rate, out; };
    // The lower limit is 20 Hz and the upper is 0.45 of the sample rate: 21600 Hz at 48 kHz, 19845
    // Hz at 44.1 kHz.
    for (const auto& c : { Cutoff { 5.0f, 48000.0f, 20.0f }, Cutoff { 19.9f, 48000.0f, 20.0f },
                           Cutoff { 1000.0f, 48000.0f, 1000.0f }, Cutoff { 30000.0f, 48000.0f, 21600.0f },
                           Cutoff { 30000.0f, 44100.0f, 19845.0f } })
        EXPECT_NEAR (SynthVoice::clampCutoff (c.in, c.rate), c.out, 1e-3f) << c.in << " @ " << c.rate;
}

TEST (SynthVoice, PureSineHasTheNotePitchAndStatedPeak)
{
    const auto p = pureSinePreset();

    struct Case { int note; double hz; };
    for (const auto& c : { Case { 69, 440.0 }, Case { 60, 261.6256 }, Case { 81, 880.0 } })
    {
        SynthVoice v;
        // Seeding comes before noteOn so that what the note draws at random repeats from run to
        // run.
        v.random.setSeed (7);
        v.noteOn (p, c.note, 1.0f, sr, false);
        EXPECT_NEAR (v.targetFrequency, c.hz, 1e-3 * c.hz);

        // The copy's fixed drift (within ±3.5 cents) is the only offset.
        const double drift = v.unisonDrift[0];
        EXPECT_LE (std::fabs (1200.0 * std::log2 (drift)), 3.5);

        const auto out = renderVoice (v, p, (int) sr);
        EXPECT_NEAR (measuredFrequency (out.left), c.hz * drift, 0.01) << c.note;

        // 1.25 × cos(π/4) at velocity 1, the same on both sides.
        float peak = 0.0f;
        for (size_t i = 0; i < out.left.size(); ++i)
        {
            peak = std::max (peak, std::fabs (out.left[i]));
            ASSERT_EQ (out.left[i], out.right[i]);
        }
        EXPECT_NEAR (peak, 0.8838835f, 1e-4f) << c.note;
    }
}

TEST (SynthVoice, VelocityScalesTheLevel)
{
    const auto p = pureSinePreset();
    SynthVoice v;
    // Velocity 0 is still audible: it gives 0.45 of the level at velocity 1, a peak of about
    // 0.398.
    v.noteOn (p, 69, 0.0f, sr, false);
    const auto out = renderVoice (v, p, 4800);
    float peak = 0.0f;
    for (float x : out.left)
        peak = std::max (peak, std::fabs (x));
    EXPECT_NEAR (peak, 0.8838835f * 0.45f, 1e-4f);
}

TEST (SynthVoice, VibratoStartsAfterAQuarterSecond)
{
    auto p = pureSinePreset();
    p.vibratoDepth = 25.0f;
    p.vibratoRate = 5.0f;

    SynthVoice v;
    v.noteOn (p, 69, 1.0f, sr, false);
    const auto out = renderVoice (v, p, (int) sr);
    const auto t = upwardCrossings (out.left);
    // The drift is read after noteOn and moves the centre, so a fixed offset isn't mistaken for
    // vibrato.
    const double centre = 440.0 * v.unisonDrift[0];

    double earlyDeviation = 0.0, lateDeviation = 0.0;
    for (size_t i = 1; i < t.size(); ++i)
    {
        const double hz = sr / (t[i] - t[i - 1]);
        const double deviation = std::fabs (1200.0 * std::log2 (hz / centre));
        // Early crossings end just before the quarter second and late ones start at 0.76 s; those
        // between are ignored, so the growth of the depth isn't tested. The late stretch lasts
        // 0.24 s, longer than one 0.2 s vibrato cycle, and so holds a full swing both ways.
        if (t[i] < 0.24 * sr)
            earlyDeviation = std::max (earlyDeviation, deviation);
        else if (t[i] > 0.76 * sr)
            lateDeviation = std::max (lateDeviation, deviation);
    }

    EXPECT_LT (earlyDeviation, 0.1);
    EXPECT_NEAR (lateDeviation, 25.0, 1.5);
}

TEST (SynthVoice, PhasesStayInRangeForTheHighestNote)
{
    // "Kawaii Pluck" one octave up with its pitch envelope at +12 runs its
    // oscillator at more than a cycle per sample near note 127, for about the
    // first 80 samples. Its own square and the same patch as a saw.
    for (int wave : { 1, 0 })
    {
        auto p = presetTable()[7];
        p.osc1Wave = wave;
        SynthVoice v;
        v.random.setSeed (3);
        // Note 127 is about 12544 Hz. One octave up and 12 semitones more make it 50175 Hz, or
        // 1.045 cycles per sample at 48 kHz.
        v.noteOn (p, 127, 1.0f, sr, false);

        // Sixteen renders of 16 samples cover the first 256. Phases can be read only between
        // renders, so short chunks give several looks at the fast stretch.
        for (int chunk = 0; chunk < 16; ++chunk)
        {
            const auto out = renderVoice (v, p, 16);

            for (int j = 0; j < 9; ++j)
            {
                // Above one cycle per sample, taking off a single cycle may not be enough: 0.98 +
                // 1.045 = 2.025 would still leave 1.025.
                ASSERT_GE (v.unisonPhase[j], 0.0f) << wave << " " << chunk;
                ASSERT_LT (v.unisonPhase[j], 1.0f) << wave << " " << chunk;
                ASSERT_LT (v.osc2Phase[j], 1.0f) << wave << " " << chunk;
            }
            ASSERT_LT (v.fmPhase, 1.0f);
            ASSERT_LT (v.subPhase, 1.0f);

            for (size_t i = 0; i < out.left.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (out.left[i]));
                ASSERT_LT (std::fabs (out.left[i]), 3.0f) << wave << " " << chunk << " " << i;
            }
        }
    }
}

TEST (SynthVoice, RetriggerWhileReleasingAttacksFromTheCurrentLevel)
{
    const auto& p = presetTable()[0];
    SynthVoice v;
    v.random.setSeed (11);
    v.noteOn (p, 60, 1.0f, sr, false);
    renderVoice (v, p, 9600);
    // Letting go of a note is done by hand here: clear held and release both envelopes, since the
    // test has no engine around the voice.
    v.held = false;
    v.ampEnv.startRelease();
    v.filterEnv.startRelease();
    renderVoice (v, p, 4800);

    const float level = v.ampEnv.level;
    // These two checks make sure the release is under way but not over; from a silent voice, a
    // jump to 0 could not be seen.
    ASSERT_GT (level, 0.0f);
    ASSERT_LT (level, 0.92f);
    const float oldPhase = v.unisonPhase[0];

    v.noteOn (p, 60, 0.5f, sr, false);
    EXPECT_EQ (v.ampEnv.state, Envelope::attacking);
    EXPECT_EQ (v.filterEnv.state, Envelope::attacking);
    EXPECT_EQ (v.ampEnv.level, level) << "no jump to 0";
    EXPECT_NE (v.unisonPhase[0], oldPhase) << "fresh phases";
    EXPECT_EQ (v.velocity, 0.5f);
    EXPECT_TRUE (v.held);
}

TEST (SynthVoice, LegatoOnAGlidePresetGlidesAndKeepsTheEnvelopes)
{
    const auto& p = presetTable()[9]; // "Supersaw Lead", glide 0.045 s
    SynthVoice v;
    v.random.setSeed (5);
    v.noteOn (p, 60, 1.0f, sr, false);
    renderVoice (v, p, 24000);
    ASSERT_EQ (v.ampEnv.state, Envelope::sustaining);

    // Taken before the second noteOn, as the checks below compare against the voice as it was at
    // that moment.
    const float from = v.frequency;
    const float phase = v.unisonPhase[0];
    const float time = v.noteTime;
    v.noteOn (p, 64, 1.0f, sr, true);

    EXPECT_EQ (v.ampEnv.state, Envelope::sustaining);
    EXPECT_EQ (v.unisonPhase[0], phase) << "legato keeps the phases";
    EXPECT_EQ (v.noteTime, time) << "and the vibrato clock";
    EXPECT_EQ (v.frequency, from);
    const float coef = std::exp (-1.0f / (sr * 0.045f));
    EXPECT_NEAR (v.glideCoef, coef, 1e-7f);

    // One sample is one glide step: the distance to the target shrinks by the coefficient, exp (-1
    // / 2160) for 0.045 s at 48 kHz.
    renderVoice (v, p, 1);
    EXPECT_NEAR (v.frequency, (from - v.targetFrequency) * coef + v.targetFrequency, 1e-3f);

    // With the sample already rendered this makes 2160 in all, one time constant, so about 36.8%
    // of the distance is left.
    renderVoice (v, p, (int) (0.045f * sr) - 1);
    const float remaining = (v.frequency - v.targetFrequency) / (from - v.targetFrequency);
    EXPECT_NEAR (remaining, std::exp (-1.0f), 0.01f) << "one time constant later";

    // The same legato call on a preset without glide jumps.
    const auto& plain = presetTable()[0];
    SynthVoice w;
    w.noteOn (plain, 60, 1.0f, sr, false);
    renderVoice (w, plain, 480);
    w.noteOn (plain, 64, 1.0f, sr, true);
    EXPECT_EQ (w.frequency, w.targetFrequency);
    // A zero coefficient leaves no distance after a step, so the pitch can't lag behind its
    // target.
    EXPECT_EQ (w.glideCoef, 0.0f);
}

TEST (SynthVoice, ResetRestoresTheInitialVoice)
{
    SynthVoice v;
    // Note, velocity and rate all differ from the initial values checked below, so a field that
    // reset skipped would show up.
    v.noteOn (presetTable()[3], 50, 0.7f, 44100.0f, false);
    renderVoice (v, presetTable()[3], 100);
    v.age = 9;
    v.reset();

    EXPECT_FALSE (v.isActive());
    EXPECT_EQ (v.note, -1);
    EXPECT_EQ (v.velocity, 1.0f);
    EXPECT_FALSE (v.held);
    EXPECT_EQ (v.age, 0u);
    EXPECT_EQ (v.sampleRate, 48000.0f);
    EXPECT_EQ (v.frequency, 440.0f);
    EXPECT_EQ (v.sampleCounter, 0);
    EXPECT_EQ (v.ampEnv.level, 0.0f);
    EXPECT_EQ (v.filterStages[0].g, 0.1f);
    EXPECT_EQ (v.filterStages[0].k, 1.4f);
}

TEST (SynthVoice, AVoiceWhoseStateIsNotFiniteStops)
{
    // Whatever made it so (a filter state, a phase, an envelope), the voice
    // stops at the end of that render instead of sounding on poisoned.
    const auto& p = presetTable()[0];
    const float bad = std::numeric_limits<float>::quiet_NaN();
    // Each lambda has its own type; std::function lets them share an array. They damage different
    // parts of the voice, so no single field's check can pass the whole list.
    const std::function<void (SynthVoice&)> poisons[] = {
        [bad] (SynthVoice& v) { v.filterStages[2].s1 = bad; },
        [bad] (SynthVoice& v) { v.unisonPhase[4] = bad; },
        [bad] (SynthVoice& v) { v.dcOut[1] = bad; },
        [bad] (SynthVoice& v) { v.pitchEnvLevel = bad; },
    };

    for (const auto& poison : poisons)
    {
        SynthVoice v;
        v.random.setSeed (5);
        v.noteOn (p, 60, 1.0f, sr, false);
        renderVoice (v, p, 64);
        // Confirms the voice was finite before the damage, so the stop that follows comes from the
        // poison.
        ASSERT_TRUE (v.stateIsFinite());

        poison (v);
        renderVoice (v, p, 64);
        EXPECT_FALSE (v.isActive());
        // Stopping also has to clear the bad values. The next noteOn uses this same voice with no
        // reset from the test, and anything left behind could spread into the new note.
        EXPECT_TRUE (v.stateIsFinite());

        v.noteOn (p, 60, 1.0f, sr, false);
        const auto again = renderVoice (v, p, 256);
        EXPECT_TRUE (std::all_of (again.left.begin(), again.left.end(), [] (float x) { return std::isfinite (x); }));
        EXPECT_TRUE (v.isActive());
    }
}
} // namespace tv
