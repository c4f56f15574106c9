// The synth voice against its frozen scalar reference (ReferenceVoice.cpp):
// every preset, through chords, single notes, releases, retriggers, glide,
// vibrato, the pitch and filter envelopes and the tone and detune controls,
// every sample bit for bit, with the same phases and random draws. Nothing
// less will do: the effect chain's high-pass magnifies any difference in its
// input a few hundred times.

#include "sound/MallocTrap.h"
#include "sound/ReferenceVoice.h"
#include "sound/SynthEngine.h"
#include "sound/SynthVoice.h"
#include "sound/VoiceDriver.h"
#include "sound/VoiceKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace tv
{
// Named, not anonymous: the test sources are built together in one unit.
namespace voicereferencetest
{
constexpr float sr = 48000.0f;
constexpr int numPresets = 15;

/** Two copies of one voice, one rendered by the product and one by the
    reference, fed the same events and block splits. */
struct Pair
{
    SynthPreset preset;
    SynthVoice product, reference;
    float worst = 0.0f;
    long differing = 0; ///< samples whose bits differ (or that are not finite)
    long allocations = 0;
    std::vector<float> l1, r1, l2, r2;

    Pair (const SynthPreset& p, int presetIndex, int64_t seed)
        : preset (p)
    {
        product.random.setSeed (seed);
        product.drive = presetExtras (presetIndex).drive;
        reference = product;
    }

    void noteOn (int note, float velocity, bool legato)
    {
        product.noteOn (preset, note, velocity, sr, legato);
        reference.noteOn (preset, note, velocity, sr, legato);
    }

    void release()
    {
        for (auto* v : { &product, &reference })
        {
            v->held = false;
            v->ampEnv.startRelease();
            v->filterEnv.startRelease();
        }
    }

    /** Renders seconds of sound in blocks cycling through blockSizes. */
    void render (double seconds, VoiceControls controls, std::initializer_list<int> blockSizes = { 512 })
    {
        const int total = (int) (seconds * sr);
        std::vector<int> sizes (blockSizes);
        size_t next = 0;

        for (int done = 0; done < total;)
        {
            const int n = std::min (sizes[next++ % sizes.size()], total - done);
            l1.assign ((size_t) n, 0.0f);
            r1.assign ((size_t) n, 0.0f);
            l2.assign ((size_t) n, 0.0f);
            r2.assign ((size_t) n, 0.0f);

            {
                const test::MallocTrap trap;
                product.render (preset, controls, l1.data(), r1.data(), n);
                allocations += trap.count();
            }
            test::referencevoice::render (reference, preset, controls, l2.data(), r2.data(), n);

            const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };

            for (size_t i = 0; i < (size_t) n; ++i)
            {
                const bool finite = std::isfinite (l1[i]) && std::isfinite (r1[i]);
                worst = std::max ({ worst, std::fabs (l1[i] - l2[i]), std::fabs (r1[i] - r2[i]), finite ? 0.0f : 1.0f });
                if (! finite || ! sameBits (l1[i], l2[i]) || ! sameBits (r1[i], r2[i]))
                    ++differing;
            }
            done += n;
        }
    }

    /** The state the two paths must share bit for bit: phases, envelopes and
        the random source (the same draws were taken). */
    ::testing::AssertionResult sameState()
    {
        const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };

        for (int j = 0; j < 9; ++j)
            if (! sameBits (product.unisonPhase[j], reference.unisonPhase[j]) || ! sameBits (product.osc2Phase[j], reference.osc2Phase[j]))
                return ::testing::AssertionFailure() << "phase of copy " << j;

        if (! sameBits (product.subPhase, reference.subPhase) || ! sameBits (product.fmPhase, reference.fmPhase)
            || ! sameBits (product.fm2Phase, reference.fm2Phase) || ! sameBits (product.vibratoPhase, reference.vibratoPhase))
            return ::testing::AssertionFailure() << "sub, FM or vibrato phase";

        if (! sameBits (product.frequency, reference.frequency) || ! sameBits (product.ampEnv.level, reference.ampEnv.level)
            || product.ampEnv.state != reference.ampEnv.state || ! sameBits (product.filterEnv.level, reference.filterEnv.level)
            || product.sampleCounter != reference.sampleCounter)
            return ::testing::AssertionFailure() << "pitch, envelopes or sample count";

        auto a = product.random, b = reference.random;
        if (a.nextInt() != b.nextInt())
            return ::testing::AssertionFailure() << "random draws";

        return ::testing::AssertionSuccess();
    }
};

struct Scenario
{
    const char* name;
    std::function<void (SynthPreset&)> adjust;
    std::function<void (Pair&)> play;
};

const Scenario scenarios[] = {
    { "chord notes held and released", nullptr,
      [] (Pair& pair)
      {
          // Each call starts a fresh note on the same voice: low, middle,
          // high and the extremes, as the notes of a chord would be.
          for (int note : { 36, 60, 67, 84, 0, 127 })
          {
              pair.noteOn (note, 0.8f, false);
              pair.render (0.6, {});
              pair.release();
              pair.render (0.3, {});
          }
      } },
    { "one note, odd block splits", nullptr,
      [] (Pair& pair)
      {
          pair.noteOn (52, 1.0f, false);
          pair.render (2.0, {}, { 1, 7, 512, 33, 16, 300 });
          pair.release();
          pair.render (1.5, {}, { 129, 5 });
      } },
    { "retrigger while releasing", nullptr,
      [] (Pair& pair)
      {
          pair.noteOn (57, 0.9f, false);
          pair.render (1.0, {});
          pair.release();
          pair.render (0.1, {});
          pair.noteOn (57, 0.4f, false);
          pair.render (1.5, {});
      } },
    { "legato glide",
      [] (SynthPreset& p)
      {
          p.glide = true;
          p.glideTime = 0.08f;
      },
      [] (Pair& pair)
      {
          pair.noteOn (48, 0.9f, false);
          pair.render (0.7, {});
          pair.noteOn (60, 0.9f, true);
          pair.render (0.7, {}, { 100 });
          pair.noteOn (55, 0.9f, true);
          pair.render (0.8, {});
          pair.release();
          pair.render (0.8, {});
      } },
    { "vibrato and pitch envelope",
      [] (SynthPreset& p)
      {
          p.vibratoDepth = 30.0f;
          p.vibratoRate = 6.5f;
          p.pitchEnvSemis = -7.0f;
          p.pitchEnvDecay = 0.08f;
      },
      [] (Pair& pair)
      {
          pair.noteOn (64, 0.7f, false);
          pair.render (2.5, {});
          pair.release();
          pair.render (1.0, {});
      } },
    { "filter envelope with resonance",
      [] (SynthPreset& p)
      {
          p.filterEnvAmount = 3.0f;
          p.resonance = 0.22f;
          p.cutoff = 600.0f;
          p.filterDecay = 0.4f;
          p.filterSustain = 0.3f;
      },
      [] (Pair& pair)
      {
          pair.noteOn (45, 1.0f, false);
          pair.render (1.5, {});
          pair.release();
          pair.render (1.5, {});
      } },
    { "tone and detune controls", nullptr,
      [] (Pair& pair)
      {
          pair.noteOn (62, 0.8f, false);
          pair.render (1.0, { -0.8f, 1.0f });
          pair.render (1.0, { 0.9f, 0.1f });
          pair.render (1.0, { 0.3f, 0.0f });
          pair.release();
          pair.render (0.8, { 0.3f, 0.0f });
      } },
};

/** The renders this processor can run: the SSE2 one, and the AVX2 one where
    the processor has it. */
std::vector<bool> renderWidths()
{
#if TV_VOICE_AVX2
    if (voicekernels::wideLanesAvailable())
        return { false, true };
#endif
    return { false };
}

/** Selects one render for a scope, naming it in failures. */
struct WidthScope
{
    explicit WidthScope (bool wide) : trace (__FILE__, __LINE__, wide ? "AVX2 render" : "SSE2 render")
    {
#if TV_VOICE_AVX2
        voicekernels::setWideLanesAllowed (wide);
#endif
    }

    ~WidthScope()
    {
#if TV_VOICE_AVX2
        voicekernels::setWideLanesAllowed (true);
#endif
    }

    testing::ScopedTrace trace;
};
} // namespace voicereferencetest

TEST (VoiceReference, EveryPresetAndScenarioMatchesTheScalarRender)
{
    using namespace voicereferencetest;

    for (const bool wide : renderWidths())
    for (int p = 0; p < numPresets; ++p)
    {
        const WidthScope width (wide);
        for (const auto& scenario : scenarios)
        {
            SCOPED_TRACE (testing::Message() << presetTable()[(size_t) p].name << ": " << scenario.name);
            auto preset = presetTable()[(size_t) p];
            if (scenario.adjust)
                scenario.adjust (preset);

            Pair pair (preset, p, 1000 + p);
            scenario.play (pair);

            EXPECT_EQ (pair.differing, 0) << "largest difference " << pair.worst;
            EXPECT_TRUE (pair.sameState());
            EXPECT_EQ (pair.allocations, 0);
        }
    }
}

TEST (VoiceReference, AVoiceThatBreaksStopsOnBothPaths)
{
    using voicereferencetest::Pair;
    // A phase that is not a number must not be hidden by the new arithmetic:
    // both paths reset the voice at the end of the call.
    Pair pair (presetTable()[14], 14, 3);
    pair.noteOn (60, 1.0f, false);
    pair.render (0.01, {});
    pair.product.unisonPhase[2] = pair.reference.unisonPhase[2] = std::nanf ("");
    pair.render (0.01, {});
    EXPECT_FALSE (pair.product.isActive());
    EXPECT_FALSE (pair.reference.isActive());
}
// The voices' output goes through the tone EQ's 28 Hz high-pass, which
// magnifies a change of its input a few hundred times: so the whole engine,
// 24 voices through the full chain, must give the same bits as the same chain
// fed by the reference voices, for every preset, through a chord and its
// release. The reference side runs the engine's own units in render's order.
TEST (VoiceReference, TheWholeEngineGivesTheSameBitsAsWithTheReferenceVoices)
{
    using namespace voicereferencetest;
    constexpr int blockSize = 512, heldBlocks = 120, releasedBlocks = 120;

    for (const bool wide : renderWidths())
    for (int p = 0; p < numPresets; ++p)
    {
        const WidthScope width (wide);
        SCOPED_TRACE (presetTable()[(size_t) p].name);
        auto product = std::make_unique<SynthEngine>();
        auto reference = std::make_unique<SynthEngine>();
        test::VoiceDriver productDriver { *product }, referenceDriver { *reference };

        for (auto* engine : { product.get(), reference.get() })
        {
            engine->prepare (48000.0, blockSize);
            engine->skipAtRest = false;
            engine->snapTails = false;
        }

        for (auto* driver : { &productDriver, &referenceDriver })
        {
            driver->switchPreset (p);
            driver->seedVoices (11);
            for (int i = 0; i < SynthEngine::numVoices; ++i)
                driver->startNote (36 + 2 * i, 0.5f + 0.02f * (float) i);
        }

        const auto fx = productDriver.presetFx (0.8f);
        std::vector<float> l (blockSize), r (blockSize), refL (blockSize), refR (blockSize);
        const double bpm = 120.0, beatsPerBlock = bpm / 60.0 / 48000.0 * blockSize;
        long differing = 0, allocations = 0;
        float peak = 0.0f;

        for (int block = 0; block < heldBlocks + releasedBlocks; ++block)
        {
            if (block == heldBlocks)
                for (int i = 0; i < SynthEngine::numVoices; ++i)
                {
                    productDriver.stopNote (36 + 2 * i);
                    referenceDriver.stopNote (36 + 2 * i);
                }

            const double ppq = block * beatsPerBlock;
            {
                const test::MallocTrap trap;
                product->render (l.data(), r.data(), blockSize, {}, fx, ppq, bpm);
                allocations += trap.count();
            }

            auto& e = *reference;
            std::fill (refL.begin(), refL.end(), 0.0f);
            std::fill (refR.begin(), refR.end(), 0.0f);
            for (auto& voice : e.voices)
                if (voice.isActive())
                    test::referencevoice::render (voice, e.preset, {}, refL.data(), refR.data(), blockSize);
            const float sumGain = 0.255f * e.preset.outputLevel;
            juce::FloatVectorOperations::multiply (refL.data(), sumGain, blockSize);
            juce::FloatVectorOperations::multiply (refR.data(), sumGain, blockSize);
            e.toneEq.process (refL.data(), refR.data(), blockSize);
            e.multiband.process (refL.data(), refR.data(), blockSize, fx.ott);
            e.widthChorus.process (refL.data(), refR.data(), blockSize, fx.width);
            e.pingPongDelay.process (refL.data(), refR.data(), blockSize, 0.7f * fx.delay, SynthEngine::delayTimeForTempo (bpm));
            e.reverbUnit.process (refL.data(), refR.data(), blockSize, fx.reverb, fx.reverbSize);
            if (fx.pump > 0.001f)
                e.applyPump (refL.data(), refR.data(), blockSize, fx.pump, ppq, bpm);
            if (SynthEngine::glueRunsAt (fx.glue))
                e.applyGlue (refL.data(), refR.data(), blockSize, fx.glue);
            e.applyOutputStage (refL.data(), refR.data(), blockSize, fx.volumeGain);

            for (int i = 0; i < blockSize; ++i)
            {
                const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };
                differing += same (l[(size_t) i], refL[(size_t) i]) && same (r[(size_t) i], refR[(size_t) i]) ? 0 : 1;
                peak = std::max ({ peak, std::fabs (refL[(size_t) i]), std::fabs (refR[(size_t) i]) });
            }
        }

        EXPECT_EQ (differing, 0);
        EXPECT_EQ (allocations, 0);
        EXPECT_GT (peak, 0.01f); // the chord sounded
        EXPECT_EQ (product->anyVoiceSounds(), reference->anyVoiceSounds());
    }
}
} // namespace tv
