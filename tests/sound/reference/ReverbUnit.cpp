#include "sound/reference/ReverbUnit.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tv::reference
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

    const auto& delays = tunedDelays;
    const auto& gains = tunedGains;
    const auto damp = tunedDamp;
    const auto dry = 1.0f - 0.35f * mix;
    const auto wet = 0.55f * mix;
    const auto phaseStep = 0.27f / sr;
    const auto modToSamples = sr * 0.0005f;

    std::array<float, numLines> outs {};

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = 0.5f * (left[i] + right[i]);
        inputHighPass = inputCoeff * (inputHighPass + x - inputPrevious);
        inputPrevious = x;

        auto v = preDelay[(size_t) preDelayIndex];
        preDelay[(size_t) preDelayIndex] = inputHighPass;
        if (++preDelayIndex >= preDelayLength)
            preDelayIndex = 0;

        for (size_t k = 0; k < diffusers.size(); ++k)
        {
            auto& buffer = diffusers[k];
            auto& index = diffuserIndices[k];
            const auto d = buffer[(size_t) index];
            const auto u = v + diffusion * d;
            buffer[(size_t) index] = u;
            v = d - diffusion * u;
            if (++index >= diffuserLengths[k])
                index = 0;
        }
        const auto diffused = v;

        modPhase += phaseStep;
        if (modPhase >= 1.0f)
            modPhase -= 1.0f;

        for (size_t j = 0; j < lines.size(); ++j)
        {
            const auto& line = lines[j];
            const auto lineLength = (int) line.size();
            float value;

            if (j < 2)
            {
                // Only the first two lines are modulated (1 to 7 ms more), which
                // keeps the tail from ringing metallically.
                const auto mod = (8.0f + 6.0f * std::sin (twoPi * (modPhase + 0.37f * (float) j))) * modToSamples;
                auto p = (float) writeIndices[j] - ((float) delays[j] + mod);
                while (p < 0.0f)
                    p += (float) lineLength;
                // p lies in 0..lineLength (it can round up to the length
                // itself), so one conditional step wraps both neighbours.
                const auto i0 = (int) p;
                const auto frac = p - (float) i0;
                const auto ia = i0 >= lineLength ? i0 - lineLength : i0;
                const auto ib = ia + 1 >= lineLength ? ia + 1 - lineLength : ia + 1;
                const auto a = line[(size_t) ia];
                const auto b = line[(size_t) ib];
                value = a + frac * (b - a);
            }
            else
            {
                auto r = writeIndices[j] - delays[j];
                if (r < 0)
                    r += lineLength;
                value = line[(size_t) r];
            }

            dampStates[j] = damp * dampStates[j] + (1.0f - damp) * value;
            outs[j] = dampStates[j] * gains[j];
        }

        // Householder reflection: identity minus 2/8 of the all-ones matrix.
        auto sum = 0.0f;
        for (auto o : outs)
            sum += o;
        const auto reflection = 0.25f * sum;

        for (size_t j = 0; j < lines.size(); ++j)
        {
            const auto inject = (j % 2 == 0) ? 0.5f * diffused : -0.5f * diffused;
            auto& line = lines[j];
            line[(size_t) writeIndices[j]] = outs[j] - reflection + inject;
            if (++writeIndices[j] >= (int) line.size())
                writeIndices[j] = 0;
        }

        const auto wetLeft = outs[0] - outs[2] + outs[4] - outs[6];
        const auto wetRight = outs[1] - outs[3] + outs[5] - outs[7];
        left[i] = dry * left[i] + wet * wetLeft;
        right[i] = dry * right[i] + wet * wetRight;
    }

    // Every buffer feeds the lines, and every line's read value passes its
    // damping memory: a value that is not finite shows there and would ring
    // for good, so the whole tail starts afresh.
    auto finite = std::isfinite (inputHighPass) && std::isfinite (inputPrevious) && std::isfinite (modPhase);
    for (const auto state : dampStates)
        finite = finite && std::isfinite (state);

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
} // namespace tv::reference
