#include "sound/FxTestSignals.h"
#include "sound/MallocTrap.h"
#include "sound/SynthEngine.h"
#include "sound/VoiceDriver.h"
#include "sound/reference/ReferenceChain.h"
#include "sound/reference/MultibandComp.h"
#include "sound/reference/PingPongDelay.h"
#include "sound/reference/ReverbUnit.h"
#include "sound/reference/ToneEq.h"
#include "sound/reference/WidthChorus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tv
{
namespace
{
using test::VoiceDriver;

/** One run: a preset, how its amounts differ from the preset's defaults, the
    rate, tempo and the lengths of the stretches the host asks for. */
struct ChainCase
{
    const char* name;
    int preset;
    std::function<void (FxParams&)> amounts;
    double sampleRate = 48000.0;
    double bpm = 120.0;
    std::vector<int> stretches { 512 };
    bool flushDenormals = false; ///< as the audio callback does
};

struct Comparison
{
    float largestDifference = 0.0f;
    long at = -1;
    float peak = 0.0f, tailPeak = 0.0f;
    long allocations = 0;
};

/** Plays a five-note chord for a second, releases it and lets the tail ring
    for two more, through the engine and, from identically seeded voices,
    through the frozen reference chain; compares the two sample by sample. */
Comparison compareWithReference (const ChainCase& c)
{
    std::unique_ptr<juce::ScopedNoDenormals> noDenormals;
    if (c.flushDenormals)
        noDenormals = std::make_unique<juce::ScopedNoDenormals>();

    const int holdSamples = (int) c.sampleRate, totalSamples = 3 * (int) c.sampleRate;
    const int notes[] = { 48, 55, 60, 64, 71 };

    auto engine = std::make_unique<SynthEngine>();
    auto voiceSource = std::make_unique<SynthEngine>();
    VoiceDriver driver { *engine }, sourceDriver { *voiceSource };
    engine->prepare (c.sampleRate, 512);
    voiceSource->prepare (c.sampleRate, 512);

    for (auto* d : { &driver, &sourceDriver })
    {
        d->switchPreset (c.preset);
        d->seedVoices (7);
        for (int note : notes)
            d->startNote (note, 0.85f);
    }

    auto fx = driver.presetFx (0.8f);
    if (c.amounts)
        c.amounts (fx);

    reference::ReferenceChain frozen;
    frozen.prepare (c.sampleRate, 512, c.preset);

    std::vector<float> l (4096), r (4096), refL (4096), refR (4096);
    const double beatsPerSample = c.bpm / 60.0 / c.sampleRate;
    double ppq = 0.25;
    const float sumGain = 0.255f * voiceSource->preset.outputLevel;
    Comparison result;
    size_t stretch = 0;

    for (int done = 0; done < totalSamples;)
    {
        const int n = std::min (c.stretches[stretch++ % c.stretches.size()], totalSamples - done);
        // The chord is released at the start of the stretch that reaches a second.
        if (done < holdSamples && done + n >= holdSamples)
            for (int note : notes)
            {
                driver.stopNote (note);
                sourceDriver.stopNote (note);
            }

        {
            test::MallocTrap trap;
            engine->render (l.data(), r.data(), n, {}, fx, ppq, c.bpm);
            result.allocations += trap.count();
        }

        std::fill (refL.begin(), refL.begin() + n, 0.0f);
        std::fill (refR.begin(), refR.begin() + n, 0.0f);
        for (auto& voice : voiceSource->voices)
            if (voice.isActive())
                voice.render (voiceSource->preset, {}, refL.data(), refR.data(), n);
        juce::FloatVectorOperations::multiply (refL.data(), sumGain, n);
        juce::FloatVectorOperations::multiply (refR.data(), sumGain, n);
        frozen.process (refL.data(), refR.data(), n, fx, ppq, c.bpm);

        for (int i = 0; i < n; ++i)
        {
            const auto difference = std::max (std::fabs (l[(size_t) i] - refL[(size_t) i]),
                                              std::fabs (r[(size_t) i] - refR[(size_t) i]));
            if (! (difference <= result.largestDifference))
            {
                result.largestDifference = difference;
                result.at = done + i;
            }
            const auto level = std::max (std::fabs (refL[(size_t) i]), std::fabs (refR[(size_t) i]));
            result.peak = std::max (result.peak, level);
            if (done + i >= totalSamples - (int) c.sampleRate / 2)
                result.tailPeak = std::max (result.tailPeak, level);
        }

        ppq += n * beatsPerSample;
        done += n;
    }

    return result;
}

std::vector<ChainCase> chainCases()
{
    std::vector<ChainCase> cases;
    for (int p = 0; p < (int) presetTable().size(); ++p)
        cases.push_back ({ presetTable()[(size_t) p].name, p, {} });

    cases.push_back ({ "every amount at its top", 12, [] (FxParams& fx)
                       {
                           fx.width = fx.delay = fx.reverb = fx.reverbSize = fx.pump = fx.glue = fx.ott = 1.0f;
                           fx.volumeGain = 1.4f;
                       } });
    cases.push_back ({ "small amounts, just above the bypass", 7, [] (FxParams& fx)
                       {
                           fx.width = 0.002f;
                           fx.reverb = 0.0015f;
                           fx.reverbSize = 0.0f;
                           fx.ott = 0.0012f;
                           fx.glue = 0.011f;
                           fx.pump = 0.002f;
                       } });
    cases.push_back ({ "units bypassed, loud", 0, [] (FxParams& fx)
                       {
                           fx.width = fx.reverb = fx.ott = fx.glue = fx.pump = fx.delay = 0.0f;
                           fx.volumeGain = 1.4f;
                       } });
    cases.push_back ({ "44.1 kHz, 97 BPM, odd stretches", 14, [] (FxParams& fx)
                       {
                           fx.width = 0.8f;
                           fx.reverbSize = 0.3f;
                           fx.ott = 0.7f;
                           fx.delay = 0.5f;
                       },
                       44100.0, 97.0, { 1, 37, 0, 512, 256, 3, 160, 2048 } });
    cases.push_back ({ "denormals flushed, as on the audio thread", 1, [] (FxParams& fx) { fx.ott = 1.0f; fx.reverb = 0.8f; },
                       48000.0, 120.0, { 512 }, true });
    cases.push_back ({ "96 kHz, fast tempo", 4, [] (FxParams& fx) { fx.reverb = 0.9f; fx.glue = 0.6f; },
                       96000.0, 300.0, { 480 } });
    return cases;
}
} // namespace

TEST (ChainReference, MatchesTheFrozenChainWithinOneHundredThousandth)
{
    // The effect chain's render may differ from the frozen one only by
    // rounding: at most 1e-5 (-100 dBFS) at any sample, for every preset's
    // default amounts and for amounts at their edges, through a chord and
    // its tail.
    for (const auto& c : chainCases())
    {
        SCOPED_TRACE (c.name);
        const auto result = compareWithReference (c);
        EXPECT_LE (result.largestDifference, 1.0e-5f) << "at sample " << result.at;
        EXPECT_EQ (result.allocations, 0);
        EXPECT_GT (result.peak, 0.05f) << "the chord must be heard";
        std::printf ("[ chain    ] %-40s largest difference %.3g at %ld, tail peak %.3g\n", c.name,
                     (double) result.largestDifference, result.at, (double) result.tailPeak);
    }
}

namespace
{
/** A music-like burst that fades out exponentially over its length, from
    full level to -100 dB, so every level a unit meets in a tail passes by. */
test::StereoSignal fadingMusic (int numSamples, double sampleRate)
{
    auto s = test::makeMusicLikeSignal (numSamples, sampleRate);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto fade = (float) std::pow (10.0, -5.0 * i / numSamples);
        s.left[(size_t) i] *= fade;
        s.right[(size_t) i] *= fade;
    }
    return s;
}

/** Runs a unit and its frozen twin over the same signal in uneven
    stretches; returns the largest difference between their outputs. */
template <typename Unit, typename Frozen, typename Run>
float largestUnitDifference (Unit& unit, Frozen& frozen, const test::StereoSignal& input, Run run)
{
    auto a = input, b = input;
    const int stretches[] = { 512, 1, 37, 0, 300, 2048 };
    for (int done = 0, k = 0; done < input.size(); ++k)
    {
        const auto n = std::min (stretches[k % 6], input.size() - done);
        run (unit, a.left.data() + done, a.right.data() + done, n);
        run (frozen, b.left.data() + done, b.right.data() + done, n);
        done += n;
    }

    auto largest = 0.0f;
    for (size_t i = 0; i < a.left.size(); ++i)
        largest = std::max ({ largest, std::fabs (a.left[i] - b.left[i]), std::fabs (a.right[i] - b.right[i]) });
    return largest;
}
} // namespace

TEST (ChainReference, EachUnitMatchesItsFrozenTwinAsTheSignalFades)
{
    // Unit by unit, so that a difference shows where it starts; the fade
    // takes the multiband's bands through its upward floor and every line
    // down to a tail.
    const auto sr = 48000.0;
    const auto input = fadingMusic (4 * (int) sr, sr);
    const auto limit = 1.0e-5f;

    for (int preset : { 0, 11, 14 })
    {
        SCOPED_TRACE (preset);
        ToneEq eq;
        reference::ToneEq frozenEq;
        eq.prepare (sr);
        frozenEq.prepare (sr);
        eq.selectPreset (preset);
        frozenEq.selectPreset (preset);
        EXPECT_LE (largestUnitDifference (eq, frozenEq, input, [] (auto& u, float* l, float* r, int n) { u.process (l, r, n); }), limit);
    }

    for (float amount : { 0.0011f, 0.35f, 1.0f })
    {
        SCOPED_TRACE (amount);
        MultibandComp comp;
        reference::MultibandComp frozenComp;
        comp.prepare (sr);
        frozenComp.prepare (sr);
        EXPECT_LE (largestUnitDifference (comp, frozenComp, input, [amount] (auto& u, float* l, float* r, int n) { u.process (l, r, n, amount); }), limit)
            << "multiband";

        WidthChorus width;
        reference::WidthChorus frozenWidth;
        width.prepare (sr);
        frozenWidth.prepare (sr);
        EXPECT_LE (largestUnitDifference (width, frozenWidth, input, [amount] (auto& u, float* l, float* r, int n) { u.process (l, r, n, amount); }), limit)
            << "width";

        PingPongDelay delay;
        reference::PingPongDelay frozenDelay;
        delay.prepare (sr);
        frozenDelay.prepare (sr);
        EXPECT_LE (largestUnitDifference (delay, frozenDelay, input, [amount] (auto& u, float* l, float* r, int n) { u.process (l, r, n, 0.7f * amount, 0.31); }), limit)
            << "delay";

        ReverbUnit reverb;
        reference::ReverbUnit frozenReverb;
        reverb.prepare (sr);
        frozenReverb.prepare (sr);
        EXPECT_LE (largestUnitDifference (reverb, frozenReverb, input, [amount] (auto& u, float* l, float* r, int n) { u.process (l, r, n, amount, 1.0f - amount); }), limit)
            << "reverb";
    }
}
} // namespace tv
