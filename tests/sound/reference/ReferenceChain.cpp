/*
 * Runs a stereo block in place through a fixed series of effects and ends in a peak limiter and
 * soft clipper. Filters, delays, compressor and limiter envelope carry state from block to block,
 * so consecutive calls must follow the signal in order, after a prepare. The pump keeps no state
 * and derives its gain from the song position passed in.
 */
#include "sound/reference/ReferenceChain.h"

#include <algorithm>
#include <cmath>

namespace tv::reference
{
namespace
{
// The duck is deepest at the beat start and recovers quadratically until 0.62 of the beat. At
// depth 1 the gain is 0.08 at position 0, 0.77 at 0.31 and 1 from 0.62 on.
float pumpGain (float positionInBeat, float depth) noexcept
{
    const float release = std::min (std::max (positionInBeat / 0.62f, 0.0f), 1.0f);
    const float attack = std::min (std::max (positionInBeat / 0.012f, 0.0f), 1.0f);
    const float duckDepth = 0.92f * depth;
    const float duck = duckDepth * (1.0f - release) * (1.0f - release) * attack + duckDepth * (1.0f - attack);
    return 1.0f - duck;
}

// The tanh part joins the straight part at 0.8 with slope 1, so there is no kink, and it levels
// off at 1: an input of 1.0 gives about 0.952.
float softClip (float y) noexcept
{
    const float magnitude = std::fabs (y);

    if (magnitude <= 0.8f)
        return y;

    const float bent = 0.8f + 0.2f * std::tanh ((magnitude - 0.8f) / 0.2f);
    return y < 0.0f ? -bent : bent;
}
} // namespace

void ReferenceChain::prepare (double newSampleRate, int maximumBlockSize, int32_t presetIndex)
{
    sampleRate = (float) newSampleRate;
    limiterReleaseCoef = std::exp (-1.0f / (sampleRate * 0.12f));

    widthChorus.prepare (newSampleRate);
    pingPongDelay.prepare (newSampleRate);
    reverbUnit.prepare (newSampleRate);

    glueCompressor.prepare ({ newSampleRate, (juce::uint32) std::max (maximumBlockSize, 1), 2 });
    glueCompressor.setAttack (8.0f);
    glueCompressor.setRelease (140.0f);

    multiband.prepare (newSampleRate);
    toneEq.prepare (newSampleRate);
    // Must follow toneEq.prepare, which drops the selection; without one the equaliser passes the
    // signal unchanged.
    toneEq.selectPreset (presetIndex);
    limiterEnvelope = 0.0f;
}

void ReferenceChain::process (float* left, float* right, int numSamples, const FxParams& fx, double ppq,
                              double bpm) noexcept
{
    toneEq.process (left, right, numSamples);
    multiband.process (left, right, numSamples, fx.ott);
    widthChorus.process (left, right, numSamples, fx.width);
    // 45 / bpm seconds is three quarters of a beat: 0.375 s at 120 bpm. The floor of 40 bpm caps
    // it at 1.125 s, within the 2.5 s lines.
    pingPongDelay.process (left, right, numSamples, 0.7f * fx.delay, 45.0 / std::max (bpm, 40.0));
    reverbUnit.process (left, right, numSamples, fx.reverb, fx.reverbSize);

    if (fx.pump > 0.001f)
        applyPump (left, right, numSamples, fx.pump, ppq, bpm);

    if (fx.glue > 0.01f)
        applyGlue (left, right, numSamples, fx.glue);

    applyOutputStage (left, right, numSamples, fx.volumeGain);
}

void ReferenceChain::applyPump (float* left, float* right, int numSamples, float depth, double ppq, double bpm) noexcept
{
    const double beatsPerSample = bpm / 60.0 / (double) sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        const double beat = ppq + (double) i * beatsPerSample;
        // Subtracting the floor keeps the fraction in the beat correct for negative positions too:
        // -0.25 gives 0.75.
        const auto f = (float) (beat - std::floor (beat));
        const float gain = pumpGain (f, depth);
        left[i] *= gain;
        right[i] *= gain;
    }
}

void ReferenceChain::applyGlue (float* left, float* right, int numSamples, float amount) noexcept
{
    // The initial NaN equals nothing, so the first call always sets threshold and ratio.
    if (! (amount == glueAmountSet))
    {
        glueAmountSet = amount;
        glueCompressor.setThreshold (-4.0f - 22.0f * amount);
        glueCompressor.setRatio (1.6f + 4.0f * amount);
    }

    for (int i = 0; i < numSamples; ++i)
        left[i] = glueCompressor.processSample (0, left[i]);

    for (int i = 0; i < numSamples; ++i)
        right[i] = glueCompressor.processSample (1, right[i]);

    if (numSamples > 0 && ! (std::isfinite (left[numSamples - 1]) && std::isfinite (right[numSamples - 1])))
        glueCompressor.reset();

    const float makeUp = juce::Decibels::decibelsToGain (9.0f * amount);
    juce::FloatVectorOperations::multiply (left, makeUp, numSamples);
    juce::FloatVectorOperations::multiply (right, makeUp, numSamples);
}

void ReferenceChain::applyOutputStage (float* left, float* right, int numSamples, float volumeGain) noexcept
{
    const float releaseCoef = limiterReleaseCoef;

    for (int i = 0; i < numSamples; ++i)
    {
        const float l = volumeGain * left[i];
        const float r = volumeGain * right[i];
        const float peak = std::max (std::fabs (l), std::fabs (r));

        // Rises at once and falls slowly, so the envelope is never below the current peak and the
        // gain below holds both channels to 0.95.
        limiterEnvelope = peak > limiterEnvelope ? peak : (1.0f - releaseCoef) * peak + releaseCoef * limiterEnvelope;

        const float gain = limiterEnvelope > 0.95f ? 0.95f / limiterEnvelope : 1.0f;
        left[i] = softClip (gain * l);
        right[i] = softClip (gain * r);
    }

    // A NaN or infinite envelope would never decay.
    if (! std::isfinite (limiterEnvelope))
        limiterEnvelope = 0.0f;
}
} // namespace tv::reference
