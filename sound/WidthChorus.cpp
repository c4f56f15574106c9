#include "sound/WidthChorus.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace tv
{
namespace
{
constexpr int minimumLineSize = 4096;

// The longest modulated delay (right line: 12.5 ms + 4 ms swing).
constexpr double longestDelayMs = 16.5;
} // namespace

void WidthChorus::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;

    // 4096 samples hold the longest delay up to about 248 kHz; beyond that the
    // read point would wrap onto fresh samples, so grow to the next power of
    // two that holds the delay plus the interpolation neighbour.
    const auto needed = (int) std::ceil (longestDelayMs * 0.001 * newSampleRate) + 2;
    const auto size = juce::nextPowerOfTwo (juce::jmax (minimumLineSize, needed));

    leftLine.assign ((size_t) size, 0.0f);
    rightLine.assign ((size_t) size, 0.0f);
    writeIndex = 0;
}

void WidthChorus::process (float* left, float* right, int numSamples, float amount) noexcept
{
    if (! runsAt (amount))
        return;

    const auto size = (int) leftLine.size();
    const auto mask = size - 1;
    const auto sizeF = (float) size;
    const auto phaseStep = 0.35f / sampleRate;
    const auto msToSamples = sampleRate * 0.001f;
    const auto dry = 1.0f - 0.4f * amount;
    const auto wet = 0.6f * amount;

    float* const lineL = leftLine.data();
    float* const lineR = rightLine.data();

    // position is never negative here, so truncation is its floor.
    auto readLine = [mask] (const float* line, float position) noexcept
    {
        const auto index = (int) position;
        const auto frac = position - (float) index;
        const auto a = line[index & mask];
        const auto b = line[(index + 1) & mask];
        return a + frac * (b - a);
    };

    auto w = writeIndex;
    auto phase = modPhase;

    // In stretches of up to 64 samples: the modulated delays first, so that
    // the loop through the lines holds no library call.
    constexpr int stretch = 64;
    std::array<float, stretch> delaysL, delaysR;

    for (int start = 0; start < numSamples; start += stretch)
    {
        const auto n = std::min (stretch, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;

        for (int i = 0; i < n; ++i)
        {
            phase += phaseStep;
            if (phase >= 1.0f)
                phase -= 1.0f;
            const auto theta = juce::MathConstants<float>::twoPi * phase;
            delaysL[(size_t) i] = (4.0f * std::sin (theta) + 11.0f) * msToSamples;
            delaysR[(size_t) i] = (4.0f * std::sin (theta + 1.7f) + 12.5f) * msToSamples;
        }

        for (int i = 0; i < n; ++i)
        {
            lineL[w] = l[i];
            lineR[w] = r[i];

            auto posL = (float) w - delaysL[(size_t) i];
            while (posL < 0.0f)
                posL += sizeF;
            auto posR = (float) w - delaysR[(size_t) i];
            while (posR < 0.0f)
                posR += sizeF;

            const auto yL = readLine (lineL, posL);
            const auto yR = readLine (lineR, posR);

            l[i] = dry * l[i] + wet * yR;
            r[i] = dry * r[i] + wet * yL;

            w = (w + 1) & mask;
        }
    }

    writeIndex = w;
    modPhase = phase;

    // The lines hold only the input, so they clear themselves; a value that
    // is not finite is dropped at once rather than echoed for 4096 samples.
    if (numSamples > 0 && ! (std::isfinite (left[numSamples - 1]) && std::isfinite (right[numSamples - 1])))
    {
        std::fill (leftLine.begin(), leftLine.end(), 0.0f);
        std::fill (rightLine.begin(), rightLine.end(), 0.0f);
    }

    if (! std::isfinite (modPhase))
        modPhase = 0.0f;
}
} // namespace tv
