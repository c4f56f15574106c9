// Times the built-in synthesizer as the sound benchmark's 24-voice case
// does (tests/sound/BenchVoices.h): every preset, the whole effect chain
// on, 512-sample blocks at 48 kHz, past the attacks.
// Prints the median of several rounds as x real time, per preset. It needs
// nothing beyond the sound library, so the Windows build runs it under wine.

#include "sound/BenchVoices.h"
#include "sound/SynthEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Setup
{
    std::unique_ptr<tv::SynthEngine> engine = std::make_unique<tv::SynthEngine>();
    tv::FxParams fx;
    std::vector<float> left = std::vector<float> (blockSize), right = std::vector<float> (blockSize);
    double ppq = 0.0;

    explicit Setup (int presetIndex) : fx (tv::test::benchFx (presetIndex))
    {
        tv::test::startBenchVoices (*engine, presetIndex, 24, sampleRate, blockSize);
        render (200); // past every attack
    }

    void render (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            engine->render (left.data(), right.data(), blockSize, {}, fx, ppq, 120.0);
            ppq += 120.0 / 60.0 / sampleRate * blockSize;
        }
    }
};
} // namespace

int main (int argc, char** argv)
{
    int rounds = 7, blocks = 188; // about 2 s of audio a round
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--rounds") == 0)
            rounds = std::max (1, std::atoi (argv[i + 1]));
        else if (std::strcmp (argv[i], "--blocks") == 0)
            blocks = std::max (1, std::atoi (argv[i + 1]));
    }

    const juce::ScopedNoDenormals noDenormals;
    const int presets = (int) tv::presetTable().size();
    std::vector<std::unique_ptr<Setup>> setups;
    for (int p = 0; p < presets; ++p)
        setups.push_back (std::make_unique<Setup> (p));

    // Rounds are interleaved over the presets, so a drift of the machine's
    // speed touches them all alike.
    std::vector<std::vector<double>> speeds ((size_t) presets);
    for (int r = 0; r < rounds; ++r)
        for (int p = 0; p < presets; ++p)
        {
            const auto t0 = std::chrono::steady_clock::now();
            setups[(size_t) p]->render (blocks);
            const double s = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
            speeds[(size_t) p].push_back (blocks * blockSize / sampleRate / s);
        }

    std::printf ("24 voices, 48 kHz, 512-sample blocks, median of %d rounds of %d blocks (wall clock)\n", rounds,
                 blocks);
    for (int p = 0; p < presets; ++p)
    {
        auto v = speeds[(size_t) p];
        std::sort (v.begin(), v.end());
        std::printf ("%-20s %6.1fx real time (%.1f-%.1f)\n", tv::presetTable()[(size_t) p].name, v[v.size() / 2],
                     v.front(), v.back());
    }
    return 0;
}
