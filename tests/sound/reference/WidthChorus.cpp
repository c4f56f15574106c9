#include "sound/reference/WidthChorus.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tv::reference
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

    auto readLine = [mask] (const std::vector<float>& line, float position) noexcept
    {
        const auto index = (int) std::floor (position);
        const auto frac = position - (float) index;
        const auto a = line[(size_t) (index & mask)];
        const auto b = line[(size_t) ((index + 1) & mask)];
        return a + frac * (b - a);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto w = writeIndex;
        leftLine[(size_t) w] = left[i];
        rightLine[(size_t) w] = right[i];

        modPhase += phaseStep;
        if (modPhase >= 1.0f)
            modPhase -= 1.0f;
        const auto theta = juce::MathConstants<float>::twoPi * modPhase;

        const auto delayL = (4.0f * std::sin (theta) + 11.0f) * msToSamples;
        const auto delayR = (4.0f * std::sin (theta + 1.7f) + 12.5f) * msToSamples;

        auto posL = (float) w - delayL;
        while (posL < 0.0f)
            posL += sizeF;
        auto posR = (float) w - delayR;
        while (posR < 0.0f)
            posR += sizeF;

        const auto yL = readLine (leftLine, posL);
        const auto yR = readLine (rightLine, posR);

        left[i] = dry * left[i] + wet * yR;
        right[i] = dry * right[i] + wet * yL;

        writeIndex = (w + 1) & mask;
    }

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
} // namespace tv::reference
