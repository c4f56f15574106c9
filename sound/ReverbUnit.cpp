#include "sound/ReverbUnit.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tv
{
namespace
{
constexpr std::array<double, ReverbUnit::numLines> lineDelayMs { 31.7, 37.9, 41.3, 47.2, 53.9, 61.1, 67.7, 74.3 };
constexpr std::array<double, ReverbUnit::numDiffusers> diffuserMs { 4.7, 3.6, 12.7, 9.3 };
constexpr double preDelaySeconds = 0.022;

// Room for the 1.35 size scaling and the 7 ms modulation on top of a base delay.
constexpr int lineHeadroom = 64;
// Effective delays stay this far below the line length.
constexpr int delayMargin = 8;

constexpr float diffusion = 0.62f;
} // namespace

void ReverbUnit::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;

    for (size_t j = 0; j < lines.size(); ++j)
    {
        baseDelays[j] = (int) (lineDelayMs[j] * 0.001 * newSampleRate);
        lines[j].assign ((size_t) (2 * baseDelays[j] + lineHeadroom), 0.0f);
        writeIndices[j] = 0;
        dampStates[j] = 0.0f;
    }

    for (size_t k = 0; k < diffusers.size(); ++k)
    {
        diffuserLengths[k] = juce::jmax (1, (int) (diffuserMs[k] * 0.001 * newSampleRate));
        diffusers[k].assign ((size_t) diffuserLengths[k], 0.0f);
        diffuserIndices[k] = 0;
    }

    preDelayLength = juce::jmax (1, (int) (newSampleRate * preDelaySeconds));
    preDelay.assign ((size_t) preDelayLength, 0.0f);
    preDelayIndex = 0;

    // The input high-pass remembers the last sample that played: kept, it
    // would feed a step into the emptied tail and the reverb would ring
    // after a preparation that silenced everything else.
    inputHighPass = inputPrevious = 0.0f;

    inputCoeff = std::exp (-juce::MathConstants<float>::twoPi * 220.0f / sampleRate);
    tunedSize = std::numeric_limits<float>::quiet_NaN();
}

void ReverbUnit::process (float* left, float* right, int numSamples, float mix, float size) noexcept
{
    if (! runsAt (mix))
        return;

    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    const auto sr = sampleRate;

    // The size follows the preset, so the tuning is worked out again only
    // when it changes, not for every stretch.
    if (! (size == tunedSize))
    {
        tunedSize = size;
        const auto scale = 0.7f + 0.65f * size;
        const auto decaySeconds = 1.2f + 4.2f * size;

        for (size_t j = 0; j < lines.size(); ++j)
        {
            tunedDelays[j] = juce::jmin ((int) ((float) baseDelays[j] * scale), (int) lines[j].size() - delayMargin);
            // Every line loses 60 dB over the decay time, whatever its length.
            tunedGains[j] = std::pow (10.0f, -3.0f * (float) tunedDelays[j] / (decaySeconds * sr));
        }

        tunedDamp = std::exp (-(6500.0f - 2500.0f * size) * twoPi / sr);
    }

    const auto damp = tunedDamp;
    const auto undamped = 1.0f - damp;
    const auto dry = 1.0f - 0.35f * mix;
    const auto wet = 0.55f * mix;
    const auto phaseStep = 0.27f / sr;
    const auto modToSamples = sr * 0.0005f;
    const auto highPassCoeff = inputCoeff;

    // Everything the sample loop touches is copied into locals first: the
    // lines are written through float pointers, and with the states left in
    // members every such store would force them to be read back.
    std::array<float*, numLines> line {};
    std::array<int, numLines> length {}, write {}, read {};
    std::array<float, numLines> gain {}, state {};
    std::array<float, 2> modulatedDelay {};

    for (size_t j = 0; j < lines.size(); ++j)
    {
        line[j] = lines[j].data();
        length[j] = (int) lines[j].size();
        write[j] = writeIndices[j];
        gain[j] = tunedGains[j];
        state[j] = dampStates[j];
        // The fixed lines read a constant distance behind their write position.
        read[j] = write[j] - tunedDelays[j];
        if (read[j] < 0)
            read[j] += length[j];
    }
    modulatedDelay[0] = (float) tunedDelays[0];
    modulatedDelay[1] = (float) tunedDelays[1];

    std::array<float*, numDiffusers> diffuser {};
    std::array<int, numDiffusers> diffuserLength {}, diffuserIndex {};
    for (size_t k = 0; k < diffusers.size(); ++k)
    {
        diffuser[k] = diffusers[k].data();
        diffuserLength[k] = diffuserLengths[k];
        diffuserIndex[k] = diffuserIndices[k];
    }

    float* const pre = preDelay.data();
    const auto preLength = preDelayLength;
    auto preIndex = preDelayIndex;
    auto highPassed = inputHighPass, previous = inputPrevious;
    auto phase = modPhase;

    // In stretches of up to 64 samples: the modulated delays first, so that
    // the loop through the input path and the lines holds no library call.
    constexpr int stretch = 64;
    std::array<float, stretch> modulation0, modulation1;

    for (int start = 0; start < numSamples; start += stretch)
    {
        const auto n = std::min (stretch, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;

        // Only the first two lines are modulated (1 to 7 ms more), which
        // keeps the tail from ringing metallically.
        for (int i = 0; i < n; ++i)
        {
            phase += phaseStep;
            if (phase >= 1.0f)
                phase -= 1.0f;
            modulation0[(size_t) i] = (8.0f + 6.0f * std::sin (twoPi * phase)) * modToSamples;
            modulation1[(size_t) i] = (8.0f + 6.0f * std::sin (twoPi * (phase + 0.37f))) * modToSamples;
        }

        // In runs that end where the pre-delay, a diffuser or a line's read
        // or write position wraps, so that inside a run no index needs a check.
        for (int i = 0; i < n;)
        {
            auto run = std::min (n - i, preLength - preIndex);
            for (size_t k = 0; k < numDiffusers; ++k)
                run = std::min (run, diffuserLength[k] - diffuserIndex[k]);
            for (size_t j = 0; j < numLines; ++j)
                run = std::min ({ run, length[j] - write[j], length[j] - read[j] });

            float* const preAt = pre + preIndex;
            std::array<float*, numDiffusers> diffuserAt;
            for (size_t k = 0; k < numDiffusers; ++k)
                diffuserAt[k] = diffuser[k] + diffuserIndex[k];

            std::array<float*, numLines> writeAt;
            std::array<const float*, numLines> readAt;
            for (size_t j = 0; j < numLines; ++j)
            {
                writeAt[j] = line[j] + write[j];
                readAt[j] = line[j] + read[j];
            }

            for (int t = 0; t < run; ++t)
            {
                // The input: high-passed mono sum, pre-delay, diffusers.
                const auto x = 0.5f * (l[i + t] + r[i + t]);
                highPassed = highPassCoeff * (highPassed + x - previous);
                previous = x;

                auto v = preAt[t];
                preAt[t] = highPassed;

#pragma GCC unroll 4
                for (size_t k = 0; k < numDiffusers; ++k)
                {
                    const auto d = diffuserAt[k][t];
                    const auto u = v + diffusion * d;
                    diffuserAt[k][t] = u;
                    v = d - diffusion * u;
                }
                const auto diffused = v;

                std::array<float, numLines> outs;
                const float mods[2] = { modulation0[(size_t) (i + t)], modulation1[(size_t) (i + t)] };

#pragma GCC unroll 2
                for (size_t j = 0; j < 2; ++j)
                {
                    const auto lineLength = length[j];
                    auto p = (float) (write[j] + t) - (modulatedDelay[j] + mods[j]);
                    while (p < 0.0f)
                        p += (float) lineLength;
                    // p lies in 0..lineLength (it can round up to the length
                    // itself), so one conditional step wraps both neighbours.
                    const auto i0 = (int) p;
                    const auto frac = p - (float) i0;
                    const auto ia = i0 >= lineLength ? i0 - lineLength : i0;
                    const auto ib = ia + 1 >= lineLength ? ia + 1 - lineLength : ia + 1;
                    const auto a = line[j][ia];
                    const auto b = line[j][ib];
                    const auto value = a + frac * (b - a);
                    state[j] = damp * state[j] + undamped * value;
                    outs[j] = state[j] * gain[j];
                }

#pragma GCC unroll 6
                for (size_t j = 2; j < numLines; ++j)
                {
                    state[j] = damp * state[j] + undamped * readAt[j][t];
                    outs[j] = state[j] * gain[j];
                }

                // Householder reflection: identity minus 2/8 of the all-ones matrix.
                auto sum = 0.0f;
#pragma GCC unroll 8
                for (size_t j = 0; j < numLines; ++j)
                    sum += outs[j];
                const auto reflection = 0.25f * sum;
                const auto inject = 0.5f * diffused;

#pragma GCC unroll 8
                for (size_t j = 0; j < numLines; ++j)
                    writeAt[j][t] = outs[j] - reflection + (j % 2 == 0 ? inject : -inject);

                const auto wetLeft = outs[0] - outs[2] + outs[4] - outs[6];
                const auto wetRight = outs[1] - outs[3] + outs[5] - outs[7];
                l[i + t] = dry * l[i + t] + wet * wetLeft;
                r[i + t] = dry * r[i + t] + wet * wetRight;
            }

            i += run;
            if ((preIndex += run) >= preLength)
                preIndex = 0;
            for (size_t k = 0; k < numDiffusers; ++k)
                if ((diffuserIndex[k] += run) >= diffuserLength[k])
                    diffuserIndex[k] = 0;
            for (size_t j = 0; j < numLines; ++j)
            {
                if ((write[j] += run) >= length[j])
                    write[j] = 0;
                if ((read[j] += run) >= length[j])
                    read[j] = 0;
            }
        }
    }

    for (size_t j = 0; j < lines.size(); ++j)
    {
        writeIndices[j] = write[j];
        dampStates[j] = state[j];
    }
    for (size_t k = 0; k < diffusers.size(); ++k)
        diffuserIndices[k] = diffuserIndex[k];
    preDelayIndex = preIndex;
    inputHighPass = highPassed;
    inputPrevious = previous;
    modPhase = phase;

    // Every buffer feeds the lines, and every line's read value passes its
    // damping memory: a value that is not finite shows there and would ring
    // for good, so the whole tail starts afresh.
    auto finite = std::isfinite (inputHighPass) && std::isfinite (inputPrevious) && std::isfinite (modPhase);
    for (const auto memory : dampStates)
        finite = finite && std::isfinite (memory);

    if (! finite)
        clearTail();
}

void ReverbUnit::clearTail() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    for (auto& buffer : diffusers)
        std::fill (buffer.begin(), buffer.end(), 0.0f);
    std::fill (preDelay.begin(), preDelay.end(), 0.0f);
    dampStates.fill (0.0f);
    inputHighPass = inputPrevious = modPhase = 0.0f;
}
} // namespace tv
