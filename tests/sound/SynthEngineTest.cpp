/*
 * Checks SynthEngine at two levels: whole renders with notes played through VoiceDriver, and
 * single stages (pump, glue, output stage) called directly on constant buffers, where the expected
 * gain can be worked out by hand. PreparedEngine gives most tests a fresh engine, because
 * envelopes and voices keep their state between calls. Tests read the engine's public state, such
 * as limiterEnvelope and the voices, next to the samples. Exact comparison is used where a stage
 * must leave the signal alone, and tolerances where a curve is evaluated.
 */
#include "sound/SynthEngine.h"
#include "sound/VoiceDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tv
{
namespace
{
using test::Rendered;
using test::VoiceDriver;

constexpr double rate = 48000.0;

std::vector<float> constant (int n, float value) { return std::vector<float> ((size_t) n, value); }

/** A prepared engine on preset p with fixed voice seeds. */
struct PreparedEngine
{
    SynthEngine engine;
    // Must stay below engine: members are initialised in declaration order, and the driver is
    // built from the engine.
    VoiceDriver driver { engine };

    explicit PreparedEngine (int p = 0, double sampleRate = rate)
    {
        engine.prepare (sampleRate, 512);
        driver.switchPreset (p);
        // Equal seeds let two separate instances render the same samples, which the bypass test
        // needs for its exact comparison.
        driver.seedVoices (100);
    }
};

} // namespace

TEST (SynthEngine, ConstructsOnPresetZero)
{
    SynthEngine e;
    EXPECT_EQ (e.sampleRate, 48000.0f);
    EXPECT_EQ (e.currentPreset, 0);
    EXPECT_EQ (std::string (e.preset.name), "Platinum Supersaw");
    EXPECT_EQ (e.ageCounter, 0);
    EXPECT_TRUE (e.heldNotes.isEmpty());
    EXPECT_EQ (e.limiterEnvelope, 0.0f);
    for (const auto& v : e.voices)
        EXPECT_FALSE (v.isActive());
}

TEST (SynthEngine, RendersSilenceBeforePrepare)
{
    SynthEngine e;
    // Starts a voice directly, so the silence checked below is not just the result of having
    // nothing to play.
    e.voices[0].noteOn (e.preset, 60, 1.0f, 48000.0f, false);

    // Filled with non-zero values to show that render overwrites the buffers with zeros instead of
    // returning early and leaving them as they were.
    std::vector<float> l (256, 0.5f), r (256, -0.5f);
    FxParams fx;
    fx.delay = fx.reverb = fx.pump = fx.glue = fx.ott = fx.width = 1.0f;
    e.render (l.data(), r.data(), 256, {}, fx, 0.0, 120.0);

    EXPECT_EQ (l, constant (256, 0.0f));
    EXPECT_EQ (r, constant (256, 0.0f));
}

TEST (SynthEngine, ZeroSamplesTouchNothing)
{
    PreparedEngine p;
    float l = 0.25f, r = 0.25f;
    p.engine.render (&l, &r, 0, {}, {}, 0.0, 120.0);
    EXPECT_EQ (l, 0.25f);
    EXPECT_EQ (r, 0.25f);
}

TEST (SynthEngine, DelayTimeIsADottedEighthFlooredAtFortyBpm)
{
    struct Case { double bpm, seconds; };
    // A dotted eighth is 0.75 of a beat: 60 / 120 × 0.75 = 0.375 s. Below 40 BPM the time stays at
    // 60 / 40 × 0.75 = 1.125 s.
    for (const auto& c : { Case { 120.0, 0.375 }, Case { 30.0, 1.125 }, Case { 20.0, 1.125 },
                           Case { 40.0, 1.125 }, Case { 300.0, 0.15 } })
        EXPECT_DOUBLE_EQ (SynthEngine::delayTimeForTempo (c.bpm), c.seconds) << c.bpm;
}

TEST (SynthEngine, SoftClipCurve)
{
    struct Case { float in, out; };
    // The expected values fit 0.8 + 0.2 × tanh ((x - 0.8) / 0.2) above 0.8, mirrored for negative
    // input: 0.95 gives 0.8 + 0.2 × tanh (0.75) = 0.92703.
    for (const auto& c : { Case { 0.0f, 0.0f }, Case { 0.7f, 0.7f }, Case { 0.8f, 0.8f }, Case { -0.8f, -0.8f },
                           Case { 0.95f, 0.92703f }, Case { -0.95f, -0.92703f }, Case { 0.9f, 0.892423f } })
        EXPECT_NEAR (SynthEngine::softClip (c.in), c.out, 1e-5f) << c.in;

    EXPECT_EQ (SynthEngine::softClip (0.7f), 0.7f) << "exactly unchanged below 0.8";
}

TEST (SynthEngine, LimiterHoldsPeaksAtTheCeiling)
{
    PreparedEngine p;
    auto& e = p.engine;

    // 2.0 after the volume gain: the envelope jumps to 2, the gain is 0.475.
    auto l = constant (1, 2.0f), r = constant (1, -1.0f);
    // One gain, 0.95 / 2 = 0.475, serves both channels. Left becomes 0.95 and is then bent by
    // softClip to 0.92703; right becomes -0.475, below the clip's knee, and keeps its value.
    e.applyOutputStage (l.data(), r.data(), 1, 1.0f);
    EXPECT_EQ (e.limiterEnvelope, 2.0f);
    EXPECT_NEAR (l[0], 0.92703f, 1e-5f);
    EXPECT_NEAR (r[0], -0.475f, 1e-6f);

    // Release: 120 ms one-pole toward the (now silent) input.
    auto quiet = constant (4800, 0.0f), quietR = constant (4800, 0.0f);
    e.applyOutputStage (quiet.data(), quietR.data(), 4800, 1.0f);
    // 4800 samples are 0.1 s, so the envelope falls to 2 × exp (-0.1 / 0.12), about 0.87.
    EXPECT_NEAR (e.limiterEnvelope, 2.0f * std::exp (-4800.0f / (48000.0f * 0.12f)), 1e-3f);

    // Volume 1 (gain 1.4) with a steady 0.5: 0.7 passes untouched.
    PreparedEngine fresh;
    // 1.4 × 0.5 = 0.7 lies below both the limiter's 0.95 and the clip's 0.8, so only the volume
    // gain may act and the comparison can be exact.
    auto sl = constant (2048, 0.5f), sr = constant (2048, -0.5f);
    fresh.engine.applyOutputStage (sl.data(), sr.data(), 2048, 1.4f);
    for (size_t i = 0; i < sl.size(); ++i)
    {
        ASSERT_EQ (sl[i], 1.4f * 0.5f);
        ASSERT_EQ (sr[i], -1.4f * 0.5f);
    }
}

TEST (SynthEngine, PumpGainCurve)
{
    struct Case { float f, gain; };
    // f is the position within the beat. From 0.012 on, the gain is 1 - 0.92 × (1 - f / 0.62)², so
    // 0.31 gives 1 - 0.92 × 0.25 = 0.77. Before that the squared term is blended with 1, half and
    // half at 0.006, and at 0 the duck is at its full 0.92.
    for (const auto& c : { Case { 0.0f, 0.08f }, Case { 0.006f, 1.0f - 0.92f * (0.5f * std::pow (1.0f - 0.006f / 0.62f, 2.0f) + 0.5f) },
                           Case { 0.012f, 1.0f - 0.92f * std::pow (1.0f - 0.012f / 0.62f, 2.0f) },
                           Case { 0.31f, 0.77f }, Case { 0.62f, 1.0f }, Case { 0.9f, 1.0f } })
        EXPECT_NEAR (SynthEngine::pumpGain (c.f, 1.0f), c.gain, 1e-6f) << c.f;

    // The amount scales the depth, not the resulting gain: 0.92 × 0.5 = 0.46 is taken off.
    EXPECT_NEAR (SynthEngine::pumpGain (0.0f, 0.5f), 1.0f - 0.46f, 1e-6f);

    // At 120 BPM, from a beat: 0.08 at the beat, 0.77 after 0.155 s, 1 from 0.31 s.
    PreparedEngine p;
    auto l = constant (24000, 1.0f), r = constant (24000, 1.0f);
    // Position 4.0 is a whole beat, and 24000 samples at 120 BPM are exactly one beat, so the
    // buffer covers a single duck from start to end.
    p.engine.applyPump (l.data(), r.data(), 24000, 1.0f, 4.0, 120.0);
    EXPECT_NEAR (l[0], 0.08f, 1e-6f);
    EXPECT_NEAR (l[7440], 0.77f, 1e-4f);
    EXPECT_NEAR (l[14880], 1.0f, 1e-6f);
    EXPECT_EQ (l[20000], 1.0f);
    EXPECT_EQ (l[23999], 1.0f) << "the duck starts at the next beat, not before";
    EXPECT_EQ (l, r);
}

TEST (SynthEngine, PumpFollowsTheGivenTempoEvenBelowFortyBpm)
{
    // At 30 BPM a beat lasts 2 s, so 0.62 of a beat is 1.24 s; the earlier
    // 40 BPM floor would already be back at 1 after 0.93 s.
    PreparedEngine p;
    const int n = 60000; // 1.25 s
    auto l = constant (n, 1.0f), r = constant (n, 1.0f);
    p.engine.applyPump (l.data(), r.data(), n, 1.0f, 0.0, 30.0);

    // One second at 30 BPM is half a beat, where the gain is about 0.966. That is far enough from
    // 1 for the 0.99 bound below to tell it from a pump that has already recovered.
    const float at1s = SynthEngine::pumpGain ((float) (48000.0 * 30.0 / 60.0 / 48000.0), 1.0f);
    EXPECT_NEAR (l[48000], at1s, 1e-5f);
    EXPECT_LT (l[48000], 0.99f);
    EXPECT_NEAR (l[59520], 1.0f, 1e-6f);
}

TEST (SynthEngine, GlueCompressesAboveItsThresholdWithMakeUp)
{
    // Glue 0.5: threshold -15 dB, ratio 3.6, make-up 4.5 dB.
    const float threshold = std::pow (10.0f, -15.0f / 20.0f);
    const float makeUp = std::pow (10.0f, 4.5f / 20.0f);
    EXPECT_NEAR (makeUp, 1.6788f, 1e-4f);

    struct Case { float level, expected; };
    const Case cases[] = {
        { 0.1f, 0.1f * makeUp },                                                       // below: make-up only
        { 0.5f, 0.5f * std::pow (0.5f / threshold, 1.0f / 3.6f - 1.0f) * makeUp },     // above: 3.6:1
    };

    for (const auto& c : cases)
    {
        PreparedEngine p;
        // One second lets the gain settle; only the last sample is compared with the static curve.
        const int n = 48000;
        // The channels have opposite signs, so a detector that summed them would see nothing and
        // the louder case would fail.
        auto l = constant (n, c.level), r = constant (n, -c.level);
        p.engine.applyGlue (l.data(), r.data(), n, 0.5f);
        EXPECT_NEAR (l[(size_t) n - 1], c.expected, 1e-3f * c.expected) << c.level;
        EXPECT_NEAR (r[(size_t) n - 1], -c.expected, 1e-3f * c.expected) << c.level;
    }
}

TEST (SynthEngine, PumpAndGlueAreBypassedAtTheirThresholds)
{
    // Each run starts from a new engine and the same note, so the two amounts are the only
    // difference between the outputs.
    auto run = [] (float pump, float glue)
    {
        PreparedEngine p;
        p.driver.startNote (60, 0.8f);
        auto fx = p.driver.presetFx();
        fx.pump = pump;
        fx.glue = glue;
        Rendered out;
        double ppq = 0.0;
        test::renderInto (p.engine, out, 4096, 512, fx, ppq);
        return out.left;
    };

    const auto reference = run (0.0f, 0.0f);
    // The thresholds themselves still count as off: 0.001 for pump and 0.01 for glue change no
    // sample, and the next two lines go just above them one at a time.
    EXPECT_EQ (run (0.001f, 0.01f), reference);
    EXPECT_NE (run (0.0011f, 0.0f), reference);
    EXPECT_NE (run (0.0f, 0.011f), reference);
}

TEST (SynthEngine, AllNotesOffReleasesSoftlyOrSilencesHard)
{
    PreparedEngine p (9); // a glide preset, so the held-note stack is used
    p.driver.startNote (60, 1.0f);
    p.driver.startNote (64, 1.0f);
    // Both keys are held but only voice 0 sounds, as the idle check on voice 1 confirms below.
    ASSERT_EQ (p.engine.heldNotes.size(), 2);
    Rendered out;
    double ppq = 0.0;
    // Lets the voice run for 2048 samples before it is released.
    test::renderInto (p.engine, out, 2048, 512, p.driver.presetFx(), ppq);

    p.engine.allNotesOff (false);
    EXPECT_TRUE (p.engine.heldNotes.isEmpty());
    EXPECT_FALSE (p.engine.voices[0].held);
    EXPECT_EQ (p.engine.voices[0].ampEnv.state, Envelope::releasing);
    EXPECT_EQ (p.engine.voices[0].filterEnv.state, Envelope::releasing);
    EXPECT_EQ (p.engine.voices[1].ampEnv.state, Envelope::idle) << "idle voices stay idle";

    p.engine.allNotesOff (false);
    EXPECT_EQ (p.engine.voices[0].ampEnv.state, Envelope::releasing) << "again changes nothing";

    // The hard variant skips the release: each voice must be inactive at once and have its note
    // reset to -1.
    p.engine.allNotesOff (true);
    for (const auto& v : p.engine.voices)
    {
        EXPECT_FALSE (v.isActive());
        EXPECT_EQ (v.note, -1);
    }
}

TEST (SynthEngine, PrepareSilencesVoicesAndResizesForTheNewRate)
{
    PreparedEngine p (3);
    p.driver.startNote (60, 1.0f);
    // Planted by hand so that the zero checked below can only come from prepare.
    p.engine.limiterEnvelope = 0.5f;

    p.engine.prepare (96000.0, 1024);
    EXPECT_EQ (p.engine.sampleRate, 96000.0f);
    EXPECT_FALSE (p.engine.voices[0].isActive());
    EXPECT_EQ (p.engine.limiterEnvelope, 0.0f);
    EXPECT_EQ (p.engine.pingPongDelay.length, 240000) << "2.5 s at the new rate";
    EXPECT_EQ (p.engine.toneEq.currentSet, 3) << "the current preset's tone EQ applies again";

    p.engine.prepare (0.0, 0);
    EXPECT_EQ (p.engine.sampleRate, 48000.0f) << "an unusable rate falls back to 48 kHz";
}

TEST (SynthEngine, GlueAndLimiterRecoverFromAValueThatIsNotFinite)
{
    PreparedEngine p;
    FxParams fx;
    fx.glue = 0.5f;
    fx.volumeGain = 1.0f;

    std::vector<float> l (512, 0.3f), r (512, 0.3f);
    // A single bad sample is enough, because an envelope that feeds back on itself would carry the
    // NaN into each later sample.
    l[10] = std::numeric_limits<float>::quiet_NaN();
    p.engine.applyGlue (l.data(), r.data(), 512, fx.glue);
    // Runs on the buffers glue has just written, so whatever glue made of the NaN reaches the
    // limiter too.
    p.engine.applyOutputStage (l.data(), r.data(), 512, fx.volumeGain);
    EXPECT_TRUE (std::isfinite (p.engine.limiterEnvelope));

    std::vector<float> l2 (512, 0.3f), r2 (512, 0.3f);
    p.engine.applyGlue (l2.data(), r2.data(), 512, fx.glue);
    p.engine.applyOutputStage (l2.data(), r2.data(), 512, fx.volumeGain);
    // A clean second block shows whether state from the first one lingers: the samples must be
    // finite, and above zero so that a gain stuck at 0 fails as well.
    EXPECT_TRUE (std::all_of (l2.begin(), l2.end(), [] (float x) { return std::isfinite (x) && x > 0.0f; }));
}
} // namespace tv
