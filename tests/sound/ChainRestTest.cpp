#include "sound/MallocTrap.h"
#include "sound/SynthEngine.h"
#include "sound/VoiceDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace tv
{
namespace
{
using test::VoiceDriver;

constexpr double restRate = 48000.0;

/** Two engines on one preset with the same voice seeds, one skipping the chain
    at rest and one running it always, fed the same stretches in lockstep. */
struct EnginePair
{
    std::unique_ptr<SynthEngine> skipping = std::make_unique<SynthEngine>();
    std::unique_ptr<SynthEngine> full = std::make_unique<SynthEngine>();
    VoiceDriver skippingDriver { *skipping };
    VoiceDriver fullDriver { *full };
    FxParams fx;
    double ppq = 0.0;
    int64_t rendered = 0;           ///< samples rendered so far
    int64_t firstDifference = -1;   ///< first sample whose bits differ; -1: none
    int64_t restStarts = 0;         ///< times the skipping engine came to rest
    int64_t skippedSamples = 0;     ///< samples the skipping engine rendered at rest
    int64_t lastNonZeroOutput = -1; ///< last sample the full engine wrote other than +0.0
    size_t nextStretch = 0;
    std::vector<float> l1, r1, l2, r2;

    explicit EnginePair (int preset)
    {
        full->skipAtRest = false;
        for (auto* driver : { &skippingDriver, &fullDriver })
        {
            driver->engine.prepare (restRate, 512);
            driver->switchPreset (preset);
            driver->seedVoices (7);
        }
        fx = skippingDriver.presetFx();
        fx.pump = 0.4f; // the pump is the one stage that follows the position
        for (auto* v : { &l1, &r1, &l2, &r2 })
            v->resize (512);
    }

    void startNote (int note) { skippingDriver.startNote (note, 0.8f); fullDriver.startNote (note, 0.8f); }
    void stopNote (int note) { skippingDriver.stopNote (note); fullDriver.stopNote (note); }
    /** A switch silences every voice and seeds it afresh at random; both
        engines get the same seeds again. */
    void switchPreset (int preset)
    {
        for (auto* driver : { &skippingDriver, &fullDriver })
        {
            driver->switchPreset (preset);
            driver->seedVoices (11);
        }
    }

    /** Renders numSamples in uneven stretches, as the processor renders
        between events, comparing the two engines' output bit for bit. */
    void render (int64_t numSamples)
    {
        static constexpr int stretches[] = { 512, 7, 300, 1, 64, 511, 16, 200, 512, 512 };
        const double beatsPerSample = 120.0 / 60.0 / restRate;

        for (int64_t done = 0; done < numSamples;)
        {
            const int n = (int) std::min<int64_t> (stretches[nextStretch++ % std::size (stretches)], numSamples - done);
            const bool wasAtRest = skipping->rest.isAtRest();
            skipping->render (l1.data(), r1.data(), n, {}, fx, ppq, 120.0);
            full->render (l2.data(), r2.data(), n, {}, fx, ppq, 120.0);
            restStarts += ! wasAtRest && skipping->rest.isAtRest() ? 1 : 0;
            skippedSamples += wasAtRest && skipping->rest.isAtRest() ? n : 0;

            if (firstDifference < 0
                && (std::memcmp (l1.data(), l2.data(), (size_t) n * sizeof (float)) != 0
                    || std::memcmp (r1.data(), r2.data(), (size_t) n * sizeof (float)) != 0))
                firstDifference = rendered;

            for (int i = 0; i < n; ++i)
            {
                uint32_t bitsL, bitsR;
                std::memcpy (&bitsL, &l2[(size_t) i], sizeof (bitsL));
                std::memcpy (&bitsR, &r2[(size_t) i], sizeof (bitsR));
                if ((bitsL | bitsR) != 0)
                    lastNonZeroOutput = rendered + i;
            }

            ppq += n * beatsPerSample;
            rendered += n;
            done += n;
        }
    }
};

int64_t seconds (double s) { return (int64_t) (s * restRate); }
} // namespace

// Every preset with the multiband off ("ott" 0): a chord and its tail, a long
// silence, amounts moved in the silence (one that keeps the output zero, one
// that does not), a preset switch, a note after the rest and its tail. The
// engine that skips must write every bit the engine that always runs writes,
// and it must be at rest once the full chain has written nothing but +0.0
// for ten seconds. Nothing allocates.
TEST (ChainRest, SkippingAtRestChangesNoOutputBit)
{
    const juce::ScopedNoDenormals noDenormals; // as in the audio callback
    int presetsAtRest = 0;

    for (int preset = 0; preset < (int) presetTable().size(); ++preset)
    {
        SCOPED_TRACE (presetTable()[(size_t) preset].name);
        EnginePair pair (preset);
        pair.fx.ott = 0.0f;
        const auto silentForTenSeconds = [&pair] { return pair.lastNonZeroOutput < pair.rendered - seconds (10.0); };
        long allocations = 0;

        {
            test::MallocTrap trap;

            for (int note : { 48, 60, 64, 67 })
                pair.startNote (note);
            pair.render (seconds (0.5));
            EXPECT_FALSE (pair.skipping->rest.isAtRest());

            for (int note : { 48, 60, 64, 67 })
                pair.stopNote (note);
            pair.render (seconds (75.0));
            const bool rested = pair.skipping->rest.isAtRest();
            EXPECT_TRUE (rested || ! silentForTenSeconds()) << "ten seconds of +0.0 and no rest";
            presetsAtRest += rested ? 1 : 0;

            // Other amounts end the rest for one render, which proves it again.
            pair.fx.delay = pair.fx.delay > 0.5f ? 0.2f : 0.6f;
            pair.fx.reverb = pair.fx.reverb > 0.5f ? 0.2f : 0.6f;
            pair.render (seconds (1.0));
            EXPECT_EQ (pair.skipping->rest.isAtRest(), rested);

            // A negative volume turns +0.0 into -0.0: rest cannot hold.
            pair.fx.volumeGain = -pair.fx.volumeGain;
            pair.render (seconds (0.5));
            EXPECT_FALSE (pair.skipping->rest.isAtRest());
            pair.fx.volumeGain = -pair.fx.volumeGain;
            pair.render (seconds (0.5));

            // A switch to another preset and back, then a new note.
            pair.switchPreset ((preset + 5) % (int) presetTable().size());
            pair.render (seconds (0.5));
            pair.switchPreset (preset);
            pair.render (seconds (0.5));
            pair.startNote (57);
            pair.render (seconds (0.25));
            EXPECT_FALSE (pair.skipping->rest.isAtRest()) << "a note ends the rest";
            pair.stopNote (57);
            pair.render (seconds (70.0));
            EXPECT_TRUE (pair.skipping->rest.isAtRest() || ! silentForTenSeconds()) << "ten seconds of +0.0 and no rest";

            allocations = trap.count();
        }

        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (pair.firstDifference, -1) << "first differing sample " << pair.firstDifference;
    }

    // Most presets come to rest; one that never did would make the above vacuous.
    EXPECT_GE (presetsAtRest, 10);
}

// A unit that does not run keeps its memory: with the reverb at mix 0 holding
// a tail, the rest of the chain still comes to rest, and raising the mix
// brings the tail back exactly as the full chain plays it. Prepare forgets a
// rest.
TEST (ChainRest, AFrozenTailRestsAndResumesExactly)
{
    const juce::ScopedNoDenormals noDenormals;
    EnginePair pair (0);
    pair.fx.ott = 0.0f;
    pair.fx.reverb = 0.8f;
    pair.startNote (60);
    pair.render (seconds (0.3));
    pair.stopNote (60);
    pair.render (seconds (0.2));
    pair.fx.reverb = 0.0f; // the tail stays in the lines, frozen
    pair.render (seconds (60.0));
    ASSERT_TRUE (pair.skipping->rest.isAtRest());
    EXPECT_GT (pair.skippedSamples, seconds (5.0));

    pair.fx.reverb = 0.8f;
    const auto thawedAt = pair.rendered;
    pair.render (seconds (1.0));
    EXPECT_FALSE (pair.skipping->rest.isAtRest());
    EXPECT_GT (pair.lastNonZeroOutput, thawedAt) << "the frozen tail sounds again";

    pair.render (seconds (90.0));
    ASSERT_TRUE (pair.skipping->rest.isAtRest());
    pair.skipping->prepare (restRate, 512);
    EXPECT_FALSE (pair.skipping->rest.isAtRest());
    EXPECT_EQ (pair.firstDifference, -1) << "first differing sample " << pair.firstDifference;
}

// With the multiband on, its crossovers settle (under flush-to-zero) at a
// constant state of about 1e-36, which reaches the output: the output never
// becomes exactly zero, so the chain must never be taken for at rest.
TEST (ChainRest, NoRestWhileTheOutputIsNotExactlyZero)
{
    const juce::ScopedNoDenormals noDenormals;
    EnginePair pair (0);
    ASSERT_GT (pair.fx.ott, 0.001f);
    pair.startNote (60);
    pair.render (seconds (0.3));
    pair.stopNote (60);
    pair.render (seconds (80.0));
    EXPECT_EQ (pair.restStarts, 0);
    EXPECT_GT (pair.lastNonZeroOutput, pair.rendered - 512) << "the output went exactly zero after all";
    EXPECT_EQ (pair.firstDifference, -1);
}
} // namespace tv
