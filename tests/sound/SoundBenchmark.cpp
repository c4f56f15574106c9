// Speed of the built-in synthesizer: 512-sample blocks at 48 kHz with 1, 8 or
// 24 voices sounding, for every preset, with the whole effect chain on.
// Reports x_realtime, the audio seconds rendered per second of CPU time.
// Also, not a speed: how long after a chord ends, and after its last voice
// ends, the effect chain comes to rest (and is skipped from then on), per
// preset, with "ott" at the preset's default or at 0.
// And the effect chain alone: its cost while a tail rings out with no voice
// sounding, in ms of CPU per audio second.

#include "sound/BenchVoices.h"
#include "sound/SynthEngine.h"
#include "sound/VoiceDriver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void renderBlocks (benchmark::State& state)
{
    const int presetIndex = (int) state.range (0);
    const int numVoices = (int) state.range (1);

    juce::ScopedNoDenormals noDenormals;
    auto engine = std::make_unique<tv::SynthEngine>();
    tv::test::startBenchVoices (*engine, presetIndex, numVoices, sampleRate, blockSize);
    const auto& p = engine->preset;
    const auto fx = tv::test::benchFx (presetIndex);

    std::vector<float> left (blockSize), right (blockSize);
    double ppq = 0.0;
    const double beatsPerBlock = 120.0 / 60.0 / sampleRate * blockSize;

    // Past every attack, so the steady state is timed.
    for (int i = 0; i < 200; ++i)
    {
        engine->render (left.data(), right.data(), blockSize, {}, fx, ppq, 120.0);
        ppq += beatsPerBlock;
    }

    for (auto _ : state)
    {
        engine->render (left.data(), right.data(), blockSize, {}, fx, ppq, 120.0);
        ppq += beatsPerBlock;
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }

    state.SetLabel (p.name);
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                       benchmark::Counter::kIsRate);
}
/** A four-note chord held for half a second, then silence in 512-sample
    blocks for up to five minutes. Reports rest_after_s, the seconds from the
    chord's end to the first block the chain rests in (-1: never),
    rest_after_voices_s, the same from the end of the first block in which no
    voice sounded, and last_sound_s, the seconds from the chord's end to the
    last block whose output was not all +0.0 (-1: none). */
void chainRestAfterChord (benchmark::State& state)
{
    const int presetIndex = (int) state.range (0);
    const juce::ScopedNoDenormals noDenormals; // as in the audio callback
    double restAfter = -1.0, lastSound = -1.0, voicesEnded = -1.0;

    for (auto _ : state)
    {
        auto engine = std::make_unique<tv::SynthEngine>();
        tv::test::VoiceDriver driver { *engine };
        engine->prepare (sampleRate, blockSize);
        driver.switchPreset (presetIndex);
        driver.seedVoices (1);
        auto fx = driver.presetFx (0.8f);
        if (state.range (1) != 0)
            fx.ott = 0.0f;

        std::vector<float> left (blockSize), right (blockSize);
        double ppq = 0.0;
        const double beatsPerBlock = 120.0 / 60.0 / sampleRate * blockSize;
        auto render = [&]
        {
            engine->render (left.data(), right.data(), blockSize, {}, fx, ppq, 120.0);
            ppq += beatsPerBlock;
        };

        for (int note : { 48, 60, 64, 67 })
            driver.startNote (note, 0.8f);
        for (int i = 0; i < (int) (0.5 * sampleRate / blockSize); ++i)
            render();
        for (int note : { 48, 60, 64, 67 })
            driver.stopNote (note);

        restAfter = lastSound = voicesEnded = -1.0;
        for (int i = 0; i < (int) (300.0 * sampleRate / blockSize) && restAfter < 0.0; ++i)
        {
            render();
            const double t = (i + 1) * blockSize / sampleRate;
            for (int k = 0; k < blockSize; ++k)
                if (left[(size_t) k] != 0.0f || right[(size_t) k] != 0.0f || std::signbit (left[(size_t) k])
                    || std::signbit (right[(size_t) k]))
                    lastSound = t;
            if (voicesEnded < 0.0 && ! engine->anyVoiceSounds())
                voicesEnded = t;
            if (engine->rest.isAtRest())
                restAfter = t;
        }
    }

    state.SetLabel (tv::presetTable()[(size_t) presetIndex].name);
    state.counters["rest_after_s"] = restAfter;
    state.counters["rest_after_voices_s"] = restAfter < 0.0 ? -1.0 : restAfter - voicesEnded;
    state.counters["last_sound_s"] = lastSound;
}

/** The effect chain with no voice sounding, at the preset's default amounts:
    a chord is held for half a second and released, and once its last voice
    has ended the tail is timed in 512-sample blocks. Tails ring for ten
    seconds and more before the chain may rest, so every four audio seconds
    a fresh engine plays the chord again (outside the timing); the chain never
    rests while it is timed. Reports ms_per_audio_s, CPU milliseconds per
    second of audio (the harness prints an inverted rate with an "s" after
    it). */
void chainTail (benchmark::State& state)
{
    const int presetIndex = (int) state.range (0);
    const juce::ScopedNoDenormals noDenormals; // as in the audio callback

    std::unique_ptr<tv::SynthEngine> engine;
    tv::FxParams fx;
    std::vector<float> left (blockSize), right (blockSize);
    double ppq = 0.0;
    const double beatsPerBlock = 120.0 / 60.0 / sampleRate * blockSize;
    auto render = [&]
    {
        engine->render (left.data(), right.data(), blockSize, {}, fx, ppq, 120.0);
        ppq += beatsPerBlock;
    };

    // A new engine whose chord has just ended: true when no voice sounds.
    auto startTail = [&]
    {
        engine = std::make_unique<tv::SynthEngine>();
        tv::test::VoiceDriver driver { *engine };
        engine->prepare (sampleRate, blockSize);
        driver.switchPreset (presetIndex);
        driver.seedVoices (1);
        fx = driver.presetFx (0.8f);
        ppq = 0.0;

        for (int note : { 48, 60, 64, 67 })
            driver.startNote (note, 0.8f);
        for (int i = 0; i < (int) (0.5 * sampleRate / blockSize); ++i)
            render();
        for (int note : { 48, 60, 64, 67 })
            driver.stopNote (note);
        for (int i = 0; i < (int) (30.0 * sampleRate / blockSize) && engine->anyVoiceSounds(); ++i)
            render();
        return ! engine->anyVoiceSounds();
    };

    if (! startTail())
    {
        state.SkipWithError ("a voice still sounds");
        return;
    }

    const auto blocksPerWindow = (int) (4.0 * sampleRate / blockSize);
    int blocksInWindow = 0;
    bool rested = false;

    for (auto _ : state)
    {
        if (blocksInWindow == blocksPerWindow)
        {
            state.PauseTiming();
            startTail();
            blocksInWindow = 0;
            state.ResumeTiming();
        }

        render();
        ++blocksInWindow;
        rested = rested || engine->rest.isAtRest();
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }

    if (rested)
        state.SkipWithError ("the chain came to rest while it was timed");

    state.SetLabel (tv::presetTable()[(size_t) presetIndex].name);
    // Audio milliseconds per CPU second, inverted: CPU ms per audio second.
    state.counters["ms_per_audio_s"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate / 1000.0,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (chainRestAfterChord)
    ->ArgNames ({ "preset", "ott0" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 14, 1), { 0, 1 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

BENCHMARK (chainTail)
    ->ArgNames ({ "preset" })
    ->DenseRange (0, 14, 1)
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (renderBlocks)
    ->ArgNames ({ "preset", "voices" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 14, 1), { 1, 8, 24 } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
