// Speed of the engine's heaviest work on the message thread: a 16-bar
// progression with a chord every half bar (32 chords) in the five-voice
// moods, and its densest rendering. A new-chords click runs up to eight
// generations and one render, all inside one 33 ms UI frame.
// Not a test: run build/tests/engine/engine_benchmark and read the medians.

#include "engine/NoteRenderer.h"
#include "engine/ProgressionGenerator.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int dreamy = 2;
constexpr int romantic = 6;
constexpr int halfBar = 1;
constexpr int arp = 5;
constexpr int seedCount = 64;

tv::GenParams heaviest (int mood, int32_t seed)
{
    tv::GenParams params;
    params.mood = mood;
    params.bars = 16;
    params.flow = halfBar;
    params.spice = 0.8f;
    params.seed = seed;
    return params;
}

void generateProgression (benchmark::State& state)
{
    const auto mood = (int) state.range (0);
    int32_t seed = 1;

    for (auto _ : state)
    {
        auto p = tv::generateProgression (heaviest (mood, seed));
        benchmark::DoNotOptimize (p);
        seed = seed % seedCount + 1;
    }
}

void renderArpWithMelody (benchmark::State& state)
{
    std::vector<tv::Progression> progressions;

    for (int32_t seed = 1; seed <= seedCount; ++seed)
        progressions.push_back (tv::generateProgression (heaviest ((int) state.range (0), seed)));

    size_t i = 0;

    for (auto _ : state)
    {
        auto notes = tv::renderNotes (progressions[i], arp, true, true, (int32_t) i + 7);
        benchmark::DoNotOptimize (notes);
        i = (i + 1) % progressions.size();
    }
}

void newChordsClick (benchmark::State& state)
{
    int32_t seed = 1;

    for (auto _ : state)
    {
        tv::Progression p;

        for (int attempt = 0; attempt < 8; ++attempt)
        {
            p = tv::generateProgression (heaviest ((int) state.range (0), seed));
            seed = seed % seedCount + 1;
        }

        auto notes = tv::renderNotes (p, arp, true, true, seed);
        benchmark::DoNotOptimize (notes);
    }
}
} // namespace

BENCHMARK (generateProgression)->Arg (dreamy)->Arg (romantic)->Unit (benchmark::kMicrosecond)
    ->Repetitions (9)->ReportAggregatesOnly (true);
BENCHMARK (renderArpWithMelody)->Arg (dreamy)->Arg (romantic)->Unit (benchmark::kMicrosecond)
    ->Repetitions (9)->ReportAggregatesOnly (true);
BENCHMARK (newChordsClick)->Arg (dreamy)->Arg (romantic)->Unit (benchmark::kMillisecond)
    ->Repetitions (9)->ReportAggregatesOnly (true);

BENCHMARK_MAIN();
