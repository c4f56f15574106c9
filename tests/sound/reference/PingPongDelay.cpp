#include "sound/reference/PingPongDelay.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tv::reference
{
void PingPongDelay::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;
    length = juce::jmax (1, (int) (newSampleRate * 2.5));
    leftLine.assign ((size_t) length, 0.0f);
    rightLine.assign ((size_t) length, 0.0f);
    position = 0;

    // The echo filters hold the last echo read: kept, they would start new
    // echoes in the emptied lines.
    lowPassLeft = lowPassRight = highPassLeft = highPassRight = 0.0f;

    lowCoeff = std::exp (-juce::MathConstants<float>::twoPi * 5200.0f / sampleRate);
    highCoeff = std::exp (-juce::MathConstants<float>::twoPi * 280.0f / sampleRate);
}

void PingPongDelay::process (float* left, float* right, int numSamples, float mix, double delaySeconds) noexcept
{
    if (leftLine.empty())
        return;

    // Clamped in double before truncating, so a wild tempo cannot overflow
    // the conversion; for every usable time this is trunc(sr * t).
    const auto delayExact = (double) sampleRate * delaySeconds;
    auto delay = delayExact >= 1.0 ? (int) juce::jmin (delayExact, (double) length) : 1;
    if (delay > length - 1)
        delay = length - 1;

    const auto wet = 0.9f * mix;
    // Locals, so that the stores into the lines need not reload them.
    const auto lowFactor = lowCoeff;
    const auto highFactor = highCoeff;

    for (int i = 0; i < numSamples; ++i)
    {
        auto readIndex = position - delay;
        if (readIndex < 0)
            readIndex += length;

        const auto rawL = leftLine[(size_t) readIndex];
        const auto rawR = rightLine[(size_t) readIndex];

        lowPassLeft = lowFactor * lowPassLeft + (1.0f - lowFactor) * rawL;
        lowPassRight = lowFactor * lowPassRight + (1.0f - lowFactor) * rawR;
        highPassLeft = highFactor * highPassLeft + (1.0f - highFactor) * lowPassLeft;
        highPassRight = highFactor * highPassRight + (1.0f - highFactor) * lowPassRight;
        const auto echoL = lowPassLeft - highPassLeft;
        const auto echoR = lowPassRight - highPassRight;

        const auto inL = left[i];
        const auto inR = right[i];
        leftLine[(size_t) position] = 0.42f * echoR + 0.5f * (inL + inR);
        rightLine[(size_t) position] = 0.42f * echoL;

        left[i] = inL + wet * echoL;
        right[i] = inR + wet * echoR;

        if (++position >= length)
            position = 0;
    }

    // The echoes feed back, so a value that is not finite would circulate for
    // good; it reaches the filter memories when it is read: start afresh.
    if (! (std::isfinite (lowPassLeft) && std::isfinite (lowPassRight) && std::isfinite (highPassLeft)
           && std::isfinite (highPassRight)))
    {
        std::fill (leftLine.begin(), leftLine.end(), 0.0f);
        std::fill (rightLine.begin(), rightLine.end(), 0.0f);
        lowPassLeft = lowPassRight = highPassLeft = highPassRight = 0.0f;
    }
}
} // namespace tv::reference
