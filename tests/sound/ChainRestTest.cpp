#include "sound/MallocTrap.h"
#include "sound/SynthEngine.h"
#include "sound/VoiceDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tv
{
namespace
{
using test::VoiceDriver;

constexpr double restRate = 48000.0;

/** How one engine of a lockstep set treats rest and tails. */
struct EngineSetup
{
    bool skipAtRest = true;
    bool snapTails = true;
};

/** Engines on one preset with the same voice seeds, fed the same stretches in
    lockstep; engine 0 is the one under test, compared with each of the
    others. */
struct Lockstep
{
    std::vector<std::unique_ptr<SynthEngine>> engines;
    std::vector<VoiceDriver> drivers;
    FxParams fx;
    double ppq = 0.0;
    double bpm = 120.0;
    int64_t rendered = 0;                    ///< samples rendered so far
    std::vector<int64_t> firstDifference;    ///< per engine: first sample whose bits differ from engine 0's; -1: none
    std::vector<double> largestDifference;   ///< per engine: largest |sample - engine 0's sample|
    int64_t restStarts = 0;                  ///< times engine 0 came to rest
    int64_t skippedSamples = 0;              ///< samples engine 0 rendered at rest
    int64_t lastNonZeroOutput = -1;          ///< last sample engine 0 wrote other than +0.0
    int64_t voicesEnded = -1;                ///< sample from which no voice of engine 0 sounds; -1: one does
    int64_t restSince = -1;                  ///< sample from which engine 0 is at rest; -1: it is not
    size_t nextStretch = 0;
    std::vector<std::vector<float>> left, right;

    Lockstep (int preset, std::initializer_list<EngineSetup> setups)
    {
        drivers.reserve (setups.size());
        for (const auto& setup : setups)
        {
            engines.push_back (std::make_unique<SynthEngine>());
            auto& engine = *engines.back();
            engine.skipAtRest = setup.skipAtRest;
            engine.snapTails = setup.snapTails;
            drivers.push_back (VoiceDriver { engine });
            engine.prepare (restRate, 512);
            drivers.back().switchPreset (preset);
            drivers.back().seedVoices (7);
            left.emplace_back (512);
            right.emplace_back (512);
        }
        fx = drivers[0].presetFx();
        firstDifference.assign (engines.size(), -1);
        largestDifference.assign (engines.size(), 0.0);
    }

    SynthEngine& subject() { return *engines[0]; }

    void startNote (int note) { for (auto& d : drivers) d.startNote (note, 0.8f); }
    void stopNote (int note) { for (auto& d : drivers) d.stopNote (note); }
    /** A switch silences every voice and seeds it afresh at random; every
        engine gets the same seeds again. */
    void switchPreset (int preset)
    {
        for (auto& d : drivers)
        {
            d.switchPreset (preset);
            d.seedVoices (11);
        }
    }

    /** Renders numSamples in uneven stretches, as the processor renders
        between events, comparing every engine's output with engine 0's. */
    void render (int64_t numSamples)
    {
        static constexpr int stretches[] = { 512, 7, 300, 1, 64, 511, 16, 200, 512, 512 };

        for (int64_t done = 0; done < numSamples;)
        {
            const int n = (int) std::min<int64_t> (stretches[nextStretch++ % std::size (stretches)], numSamples - done);
            const bool wasAtRest = subject().rest.isAtRest();
            for (size_t e = 0; e < engines.size(); ++e)
                engines[e]->render (left[e].data(), right[e].data(), n, {}, fx, ppq, bpm);
            const bool atRest = subject().rest.isAtRest();
            restStarts += ! wasAtRest && atRest ? 1 : 0;
            skippedSamples += wasAtRest && atRest ? n : 0;
            restSince = atRest ? (restSince < 0 ? rendered + n : restSince) : -1;
            voicesEnded = subject().anyVoiceSounds() ? -1 : (voicesEnded < 0 ? rendered + n : voicesEnded);

            for (size_t e = 1; e < engines.size(); ++e)
                compare (e, n);

            for (int i = 0; i < n; ++i)
            {
                uint32_t bitsL, bitsR;
                std::memcpy (&bitsL, &left[0][(size_t) i], sizeof (bitsL));
                std::memcpy (&bitsR, &right[0][(size_t) i], sizeof (bitsR));
                if ((bitsL | bitsR) != 0)
                    lastNonZeroOutput = rendered + i;
            }

            ppq += n * bpm / 60.0 / restRate;
            rendered += n;
            done += n;
        }
    }

private:
    void compare (size_t e, int n)
    {
        if (firstDifference[e] < 0
            && (std::memcmp (left[0].data(), left[e].data(), (size_t) n * sizeof (float)) != 0
                || std::memcmp (right[0].data(), right[e].data(), (size_t) n * sizeof (float)) != 0))
            firstDifference[e] = rendered;

        for (int i = 0; i < n; ++i)
            largestDifference[e] = std::max ({ largestDifference[e],
                                               std::fabs ((double) left[0][(size_t) i] - left[e][(size_t) i]),
                                               std::fabs ((double) right[0][(size_t) i] - right[e][(size_t) i]) });
    }
};

/** The proof's pair: one engine skipping the chain at rest, one running it
    always; by default both leave their tails to the arithmetic. */
struct EnginePair : Lockstep
{
    explicit EnginePair (int preset, bool snapTails = false)
        : Lockstep (preset, { { true, snapTails }, { false, snapTails } })
    {
        fx.pump = 0.4f; // the pump is the one stage that follows the position
    }

    SynthEngine& skipping() { return *engines[0]; }
    int64_t difference() const { return firstDifference[1]; }
};

int64_t seconds (double s) { return (int64_t) (s * restRate); }
} // namespace

// Every preset with the multiband off ("ott" 0) and tails not snapped, where
// the chain comes to rest only once the arithmetic has taken every state to
// zero: a chord and its tail, a long silence, amounts moved in the silence (one that keeps the output zero, one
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
            EXPECT_FALSE (pair.skipping().rest.isAtRest());

            for (int note : { 48, 60, 64, 67 })
                pair.stopNote (note);
            pair.render (seconds (75.0));
            const bool rested = pair.skipping().rest.isAtRest();
            EXPECT_TRUE (rested || ! silentForTenSeconds()) << "ten seconds of +0.0 and no rest";
            presetsAtRest += rested ? 1 : 0;

            // Other amounts end the rest for one render, which proves it again.
            pair.fx.delay = pair.fx.delay > 0.5f ? 0.2f : 0.6f;
            pair.fx.reverb = pair.fx.reverb > 0.5f ? 0.2f : 0.6f;
            pair.render (seconds (1.0));
            EXPECT_EQ (pair.skipping().rest.isAtRest(), rested);

            // A negative volume turns +0.0 into -0.0: rest cannot hold.
            pair.fx.volumeGain = -pair.fx.volumeGain;
            pair.render (seconds (0.5));
            EXPECT_FALSE (pair.skipping().rest.isAtRest());
            pair.fx.volumeGain = -pair.fx.volumeGain;
            pair.render (seconds (0.5));

            // A switch to another preset and back, then a new note.
            pair.switchPreset ((preset + 5) % (int) presetTable().size());
            pair.render (seconds (0.5));
            pair.switchPreset (preset);
            pair.render (seconds (0.5));
            pair.startNote (57);
            pair.render (seconds (0.25));
            EXPECT_FALSE (pair.skipping().rest.isAtRest()) << "a note ends the rest";
            pair.stopNote (57);
            pair.render (seconds (70.0));
            EXPECT_TRUE (pair.skipping().rest.isAtRest() || ! silentForTenSeconds()) << "ten seconds of +0.0 and no rest";

            allocations = trap.count();
        }

        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (pair.difference(), -1) << "first differing sample " << pair.difference();
    }

    // Most presets come to rest; one that never did would make the above vacuous.
    EXPECT_GE (presetsAtRest, 10);
}

// A unit that does not run keeps its memory, snapped or not: with the reverb
// at mix 0 holding a tail, the rest of the chain still comes to rest, and
// raising the mix brings the tail back exactly as the full chain plays it.
// Prepare forgets a rest.
TEST (ChainRest, AFrozenTailRestsAndResumesExactly)
{
    const juce::ScopedNoDenormals noDenormals;
    for (const bool snapTails : { false, true })
    {
        SCOPED_TRACE (snapTails ? "snapping tails" : "not snapping tails");
        EnginePair pair (0, snapTails);
        test::MallocTrap trap;
        pair.fx.ott = 0.0f;
        pair.fx.reverb = 0.8f;
        pair.startNote (60);
        pair.render (seconds (0.3));
        pair.stopNote (60);
        pair.render (seconds (0.2));
        pair.fx.reverb = 0.0f; // the tail stays in the lines, frozen
        pair.render (seconds (60.0));
        ASSERT_TRUE (pair.skipping().rest.isAtRest());
        EXPECT_GT (pair.skippedSamples, seconds (5.0));

        pair.fx.reverb = 0.8f;
        const auto thawedAt = pair.rendered;
        pair.render (seconds (1.0));
        EXPECT_FALSE (pair.skipping().rest.isAtRest());
        EXPECT_GT (pair.lastNonZeroOutput, thawedAt) << "the frozen tail sounds again";

        pair.render (seconds (90.0));
        ASSERT_TRUE (pair.skipping().rest.isAtRest());
        EXPECT_EQ (trap.count(), 0);
        pair.skipping().prepare (restRate, 512);
        EXPECT_FALSE (pair.skipping().rest.isAtRest());
        EXPECT_EQ (pair.difference(), -1) << "first differing sample " << pair.difference();
    }
}

// Without snapping, with the multiband on, its crossovers settle (under
// flush-to-zero) at a constant state of about 1e-36, which reaches the
// output: the output never becomes exactly zero, so the chain must never be
// taken for at rest.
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
    EXPECT_EQ (pair.difference(), -1);
}

// Skipping moves the modulation phases on in a few steps per binade; they
// must land on the bits the units' sample-by-sample stepping reaches: for the
// steps of the rates in use and for steps that round to alternating or to no
// increments, from any phase, over any count, across wraps.
TEST (ChainRest, PhaseJumpsLandOnTheBitsOfTheSampleLoop)
{
    std::vector<float> steps { 0x1.8p-24f, 0x1p-25f, 0x1p-26f, 0x1.4p-23f, 0.3f };
    for (const double sampleRate : { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 768000.0 })
        for (const float hz : { 0.35f, 0.27f })
            steps.push_back (hz / (float) sampleRate);

    std::vector<float> phases { 0.0f, 1.0e-30f, 0x1p-23f, 0.1f, 0.25f, 0.49999997f, 0.5f, 0.99999994f };
    juce::Random random (19);
    for (int i = 0; i < 16; ++i)
        phases.push_back (random.nextFloat());

    for (const float step : steps)
        for (const float start : phases)
            for (const int count : { 0, 1, 2, 17, 512, 4096, 150000 })
            {
                float expected = start;
                for (int i = 0; i < count; ++i)
                {
                    expected += step;
                    if (expected >= 1.0f)
                        expected -= 1.0f;
                }

                const float jumped = ChainRest::advancePhase (start, step, count);
                ASSERT_EQ (std::memcmp (&jumped, &expected, sizeof (float)), 0)
                    << "step " << step << " from " << start << " over " << count << ": " << jumped << " instead of " << expected;
            }
}

// Every preset at its default amounts, tails snapped: a chord, its tail and
// 75 s of silence, in which the chain must come to rest within 15 s of the
// last voice ending; amounts and the tempo moved in the silence; a note after
// the rest and its tail, which must rest as soon. Skipping must write every
// bit the snapping chain run in full writes, and every sample must stay
// within the snap level of the chain that leaves its tails to the arithmetic.
// Nothing allocates.
TEST (TailSnap, EveryPresetRestsSoonAfterItsLastVoiceWithinTheLevel)
{
    const juce::ScopedNoDenormals noDenormals;
    constexpr double restWithin = 15.0;

    for (int preset = 0; preset < (int) presetTable().size(); ++preset)
    {
        SCOPED_TRACE (presetTable()[(size_t) preset].name);
        Lockstep set (preset, { { true, true }, { false, true }, { false, false } });
        const auto defaults = set.fx;
        std::vector<double> restAfter;
        restAfter.reserve (2);
        long allocations = 0;

        // Renders up to `limit` seconds in short pieces; notes how long after
        // the last voice the chain came to rest (-1: not at all).
        const auto renderUntilRest = [&set, &restAfter] (double limit)
        {
            for (int64_t done = 0; done < seconds (limit) && set.restSince < 0; done += seconds (0.1))
                set.render (seconds (0.1));
            restAfter.push_back (set.restSince < 0 ? -1.0 : (double) (set.restSince - set.voicesEnded) / restRate);
        };

        {
            test::MallocTrap trap;

            for (int note : { 48, 60, 64, 67 })
                set.startNote (note);
            set.render (seconds (0.5));
            for (int note : { 48, 60, 64, 67 })
                set.stopNote (note);
            renderUntilRest (75.0);
            set.render (seconds (75.0) - set.rendered + seconds (0.5));

            // In the silence every unit meets amounts it did not run at.
            const auto moved = [&set] (auto change)
            {
                change (set.fx);
                set.render (seconds (1.0));
            };
            moved ([] (FxParams& fx) { fx.ott = 1.0f; fx.reverb = 0.9f; fx.delay = 0.8f; });
            moved ([] (FxParams& fx) { fx.ott = 0.0f; fx.glue = 1.0f; fx.pump = 0.6f; fx.width = 1.0f; });
            moved ([] (FxParams& fx) { fx.volumeGain = 1.4f; fx.reverbSize = 0.1f; });
            set.bpm = 45.0;
            moved ([] (FxParams& fx) { fx.pump = 0.0f; });
            set.bpm = 120.0;
            moved ([&defaults] (FxParams& fx) { fx = defaults; });
            EXPECT_TRUE (set.subject().rest.isAtRest()) << "at rest again after the amounts moved";

            set.startNote (57);
            set.render (seconds (0.25));
            set.stopNote (57);
            renderUntilRest (40.0);
            set.render (seconds (2.0));

            allocations = trap.count();
        }

        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (set.firstDifference[1], -1) << "skipping: first differing sample " << set.firstDifference[1];
        EXPECT_LE (set.largestDifference[2], (double) TailSnap::changeLimit);
        for (const double after : restAfter)
        {
            EXPECT_GE (after, 0.0) << "never at rest";
            EXPECT_LE (after, restWithin);
        }
    }
}

// After a rest the chain holds what a fresh instance holds: a note then
// sounds bit for bit as the same note in an engine that has only rendered
// silence for as long (so that positions and modulation phases agree), on
// voices reset and seeded alike. The one memory a rest keeps of what was
// played is the multiband's smoothed gains: they stop within a few ulps of
// their targets, above or below them as they came, a difference far above
// the snap level, so the fresh engine is given them.
TEST (TailSnap, ANoteAfterRestSoundsAsInAFreshInstance)
{
    const juce::ScopedNoDenormals noDenormals;

    for (int preset = 0; preset < (int) presetTable().size(); ++preset)
    {
        SCOPED_TRACE (presetTable()[(size_t) preset].name);
        Lockstep set (preset, { { true, true }, { true, true } });
        auto& played = set.drivers[0];
        test::MallocTrap trap;

        for (int note : { 48, 60, 64, 67 })
            played.startNote (note, 0.8f);
        set.render (seconds (0.5));
        for (int note : { 48, 60, 64, 67 })
            played.stopNote (note);
        set.render (seconds (20.0));
        ASSERT_TRUE (set.subject().rest.isAtRest());

        set.switchPreset (preset);
        set.engines[1]->multiband.gains = set.subject().multiband.gains;
        set.firstDifference[1] = -1;
        set.startNote (57);
        set.render (seconds (0.25));
        set.stopNote (57);
        set.render (seconds (5.0));
        EXPECT_EQ (set.firstDifference[1], -1) << "first differing sample " << set.firstDifference[1];
        EXPECT_EQ (trap.count(), 0);
    }
}

} // namespace tv
