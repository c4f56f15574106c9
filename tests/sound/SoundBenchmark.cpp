// Speed of the built-in synthesizer: 512-sample blocks at 48 kHz with 1, 8 or
// 24 voices sounding, for every preset, with the whole effect chain on.
// Reports x_realtime, the audio seconds rendered per second of CPU time.

#include "sound/SynthEngine.h"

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
    engine->prepare (sampleRate, blockSize);
    engine->currentPreset = presetIndex;
    engine->preset = tv::presetTable()[(size_t) presetIndex];
    engine->allNotesOff (true);
    engine->toneEq.selectPreset (presetIndex);

    // Voices are started directly (not through the mono legato rule), so the
    // glide presets are measured with as many voices as the others: the
    // worst case, not what a lead plays.
    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = engine->voices[(size_t) v];
        voice.random.setSeed (v + 1);
        voice.drive = tv::presetExtras (presetIndex).drive;
        voice.noteOn (engine->preset, 36 + (v * 7) % 48, 0.8f, (float) sampleRate, false);
    }

    const auto& p = engine->preset;
    tv::FxParams fx;
    fx.width = p.width;
    fx.delay = p.defaultDelay;
    fx.reverb = p.defaultReverb;
    fx.reverbSize = p.reverbSize;
    fx.pump = 0.5f;
    fx.glue = p.defaultGlue;
    fx.ott = tv::presetExtras (presetIndex).defaultOtt;
    fx.volumeGain = std::pow (0.8f, 1.6f) * 1.4f;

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
} // namespace

BENCHMARK (renderBlocks)
    ->ArgNames ({ "preset", "voices" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 14, 1), { 1, 8, 24 } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
