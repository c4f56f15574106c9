/*
 * Plays a five-note chord through whole engines at 48 kHz, over the first fifteen presets, and
 * judges the rendered samples. Each test prepares an engine, switches its preset and then seeds
 * its voices through a driver, so that signals can be compared between engines. One helper renders
 * a chord with its tail and another reduces a range of samples to level figures; together they
 * serve the loudness, limit and DC checks. The other tests compare split with unsplit rendering,
 * repeat a seeded render, and count allocations while notes and presets change.
 */
#include "sound/MallocTrap.h"
#include "sound/SynthEngine.h"
#include "sound/VoiceDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tv
{
namespace
{
using test::Rendered;
using test::VoiceDriver;

// Bounds the loops that index presetTable(), so the table must hold at least this many entries;
// presets added after them are not tested here until this grows.
constexpr int numPresets = 15;
const int chord[] = { 48, 60, 64, 67, 71 };

struct Stats
{
    bool finite = true;
    float peak = 0.0f;
    double rms = 0.0, mean = 0.0;
};

// Covers the half-open range [from, to). The range must not be empty, as both averages divide by
// its length, and `to` must not exceed the size of x.
Stats statsOf (const std::vector<float>& x, size_t from, size_t to)
{
    Stats s;
    double sum = 0.0, squares = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        // Needed beside the peak: std::max keeps its first argument when the second is NaN, so a
        // NaN sample would leave the peak looking normal.
        s.finite = s.finite && std::isfinite (x[i]);
        s.peak = std::max (s.peak, std::fabs (x[i]));
        sum += x[i];
        squares += (double) x[i] * x[i];
    }
    s.mean = sum / (double) (to - from);
    s.rms = std::sqrt (squares / (double) (to - from));
    return s;
}

/** Holds the chord for `holdSamples`, releases it and renders `tailSamples`
    more, in 512-sample blocks at 120 BPM with the preset's own defaults. */
Rendered playChord (int preset, int holdSamples, int tailSamples, float volume, float pump = 0.0f)
{
    auto engine = std::make_unique<SynthEngine>();
    VoiceDriver driver { *engine };
    engine->prepare (48000.0, 512);
    // Seeding has to follow the switch, which gives the voices random seeds, and come before the
    // first note, whose unison phases depend on the seed.
    driver.switchPreset (preset);
    driver.seedVoices (42);

    auto fx = driver.presetFx (volume);
    fx.pump = pump;

    for (int n : chord)
        driver.startNote (n, 100.0f / 127.0f);

    Rendered out;
    double ppq = 0.0;
    test::renderInto (*engine, out, holdSamples, 512, fx, ppq);

    for (int n : chord)
        driver.stopNote (n);

    test::renderInto (*engine, out, tailSamples, 512, fx, ppq);
    return out;
}
} // namespace

TEST (EnginePresets, AHeldChordIsFiniteBelowFullScaleAudibleAndFreeOfDc)
{
    for (int p = 0; p < numPresets; ++p)
    {
        SCOPED_TRACE (presetTable()[(size_t) p].name);
        // Volume at its top (gain 1.4) and the pump on, to push the output stage.
        const auto out = playChord (p, 96000, 48000, 1.0f, 0.5f);

        // The render is 2 s held plus 1 s of tail, 144000 samples per channel; finiteness and peak
        // are checked over all of it, release included.
        for (const auto* channel : { &out.left, &out.right })
        {
            const auto whole = statsOf (*channel, 0, channel->size());
            EXPECT_TRUE (whole.finite);
            EXPECT_LT (whole.peak, 1.0f);
            EXPECT_LT (whole.peak, 0.9271f) << "the limiter keeps the clipper's input at 0.95";

            // Plucks fade while held, so loudness is judged on the first half second.
            const auto start = statsOf (*channel, 0, 24000);
            EXPECT_GT (start.rms, 0.02) << "audible";

            // Over the held part, the mean stays far below the level.
            const auto held = statsOf (*channel, 4800, 96000);
            // Skips the first 0.1 s and ends at the release. The limit is 1 % of the RMS, but
            // never under 0.0001: an RMS of 0.3 allows a mean of 0.003, while a nearly silent
            // channel is still allowed 0.0001.
            EXPECT_LT (std::fabs (held.mean), 0.01 * std::max (held.rms, 0.01)) << "no DC";
        }
    }
}

TEST (EnginePresets, AStretchSplitSoundsLikeOneCall)
{
    // Split as events would split a block: 1 sample, 7 samples, the rest,
    // with each stretch's position advanced at the real tempo. 30 BPM also
    // covers the pump at slow tempos.
    for (double bpm : { 30.0, 128.0 })
    {
        for (int p = 0; p < numPresets; ++p)
        {
            SCOPED_TRACE (testing::Message() << presetTable()[(size_t) p].name << " @ " << bpm);
            auto whole = std::make_unique<SynthEngine>();
            auto split = std::make_unique<SynthEngine>();
            VoiceDriver a { *whole }, b { *split };

            for (auto* d : { &a, &b })
            {
                d->engine.prepare (48000.0, 512);
                d->switchPreset (p);
                // Both engines get the same seed, so that differing unison phases cannot hide what
                // the split itself changes.
                d->seedVoices (9);
                for (int n : chord)
                    d->startNote (n, 0.9f);
            }

            auto fx = a.presetFx();
            fx.pump = 0.7f;
            const double beatsPerSample = bpm / 60.0 / 48000.0;
            std::vector<float> wl (512), wr (512), sl (512), sr (512);
            // Starts between beats. The 40 blocks cover about 0.21 beats at 30 BPM and 0.91 at 128
            // BPM, so the faster run also crosses the beat at 1.0.
            double ppq = 0.37;
            float largest = 0.0f;

            for (int block = 0; block < 40; ++block)
            {
                if (block == 20)
                    for (int n : chord)
                    {
                        a.stopNote (n);
                        b.stopNote (n);
                    }

                whole->render (wl.data(), wr.data(), 512, {}, fx, ppq, bpm);

                int start = 0;
                // The lengths must add up to 512, or the comparison below would read samples this
                // block did not write. The stretches start at samples 0, 1 and 8.
                for (int length : { 1, 7, 504 })
                {
                    split->render (sl.data() + start, sr.data() + start, length, {}, fx,
                                   ppq + start * beatsPerSample, bpm);
                    start += length;
                }

                for (size_t i = 0; i < 512; ++i)
                {
                    largest = std::max ({ largest, std::fabs (wl[i] - sl[i]), std::fabs (wr[i] - sr[i]) });
                }
                ppq += 512 * beatsPerSample;
            }

            // A tolerance rather than bit equality: 1e-5 is 100 dB below full scale.
            EXPECT_LT (largest, 1e-5f);
        }
    }
}

TEST (EnginePresets, SeededVoicesRenderRepeatably)
{
    for (int p : { 0, 2, 7, 12, 14 })
    {
        SCOPED_TRACE (presetTable()[(size_t) p].name);
        // Each call builds its own engine, so nothing carries over from the first render, and the
        // vectors are compared sample for sample without tolerance.
        const auto first = playChord (p, 9600, 4800, 0.8f);
        const auto second = playChord (p, 9600, 4800, 0.8f);
        EXPECT_EQ (first.left, second.left);
        EXPECT_EQ (first.right, second.right);
    }

    // A different seed gives different unison phases, so a different signal.
    auto engine = std::make_unique<SynthEngine>();
    VoiceDriver driver { *engine };
    engine->prepare (48000.0, 512);
    driver.switchPreset (0);
    driver.seedVoices (43);
    for (int n : chord)
        driver.startNote (n, 100.0f / 127.0f);
    Rendered other;
    double ppq = 0.0;
    test::renderInto (*engine, other, 9600, 512, driver.presetFx (0.8f), ppq);
    // The tail is 0 so that both vectors hold 9600 samples; with unequal lengths they would differ
    // whatever the seed did.
    EXPECT_NE (other.left, playChord (0, 9600, 0, 0.8f).left);
}

TEST (EnginePresets, RenderingNotesAndPresetSwitchesNeverAllocate)
{
    auto engine = std::make_unique<SynthEngine>();
    VoiceDriver driver { *engine };
    engine->prepare (48000.0, 512);
    driver.seedVoices (1);

    std::vector<float> l (512), r (512);
    long allocations = 0;

    {
        // The engine and the buffers are set up before the trap exists, because creating them
        // allocates.
        test::MallocTrap trap;
        double ppq = 0.0;

        for (int p = 0; p < numPresets; ++p)
        {
            driver.switchPreset (p);
            auto fx = driver.presetFx (1.0f);
            fx.pump = 0.6f;

            for (int round = 0; round < 2; ++round)
            {
                // A wide run of notes: polyphonic presets steal voices, glide
                // presets stack every one in the held-note list.
                for (int n = 30 + round; n < 100; n += 2)
                    driver.startNote (n, 0.8f);

                engine->render (l.data(), r.data(), 1, {}, fx, ppq, 120.0);
                engine->render (l.data(), r.data(), 7, {}, fx, ppq, 120.0);
                engine->render (l.data(), r.data(), 504, {}, fx, ppq, 120.0);

                // Releases every second note started, 18 of 35, so that allNotesOff still finds
                // held notes.
                for (int n = 30 + round; n < 100; n += 4)
                    driver.stopNote (n);

                engine->render (l.data(), r.data(), 512, {}, fx, ppq, 120.0);
                engine->allNotesOff (false);
                engine->render (l.data(), r.data(), 512, { 1.0f, 1.0f }, fx, ppq, 30.0);
                engine->render (l.data(), r.data(), 512, { -1.0f, 0.0f }, fx, ppq, 300.0);
                ppq += 1.0;
            }
        }

        engine->allNotesOff (true);
        engine->render (l.data(), r.data(), 512, {}, {}, ppq, 120.0);

        // Read while the trap is alive and checked after its scope, which keeps the assertion's
        // own work out of the count.
        allocations = trap.count();
    }

    EXPECT_EQ (allocations, 0);
}
} // namespace tv
