#include "sound/SynthEngine.h"

#include "sound/JuceStates.h"

#include <algorithm>
#include <cmath>

namespace tv
{
namespace
{
constexpr int maxMidiNotes = 128;

float limiterReleaseFor (float rate) noexcept
{
    return std::exp (-1.0f / (rate * 0.12f));
}
} // namespace

SynthEngine::SynthEngine()
    : preset (presetTable()[0])
{
    heldNotes.ensureStorageAllocated (maxMidiNotes);
    limiterReleaseCoef = limiterReleaseFor (sampleRate);
}

void SynthEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    if (! (newSampleRate > 0.0) || ! std::isfinite (newSampleRate))
        newSampleRate = 48000.0;

    sampleRate = (float) newSampleRate;
    limiterReleaseCoef = limiterReleaseFor (sampleRate);

    widthChorus.prepare (newSampleRate);
    pingPongDelay.prepare (newSampleRate);
    reverbUnit.prepare (newSampleRate);

    glueCompressor.prepare ({ newSampleRate, (juce::uint32) std::max (maximumBlockSize, 1), 2 });
    glueCompressor.setAttack (8.0f);
    glueCompressor.setRelease (140.0f);

    multiband.prepare (newSampleRate);

    toneEq.prepare (newSampleRate);
    toneEq.selectPreset (currentPreset);

    for (auto& voice : voices)
        voice.reset();

    limiterEnvelope = 0.0f;
    tails.clear();
    rest.clear();
    prepared = true;
}

void SynthEngine::render (float* left, float* right, int numSamples, const VoiceControls& controls,
                          const FxParams& fx, double ppq, double bpm) noexcept
{
    if (numSamples <= 0)
        return;

    juce::FloatVectorOperations::clear (left, numSamples);
    juce::FloatVectorOperations::clear (right, numSamples);

    // The lines and filter states are sized by prepare; until then there is
    // nothing safe to run, so the engine stays silent.
    if (! prepared)
        return;

    // At rest the buffers just cleared are already what the chain would write.
    if (skipAtRest && rest.allowsSkip (*this, fx, ppq, bpm))
    {
        rest.skip (*this, numSamples);
        return;
    }

    if (skipAtRest)
        rest.beforeRender (*this, fx, numSamples);
    else
        rest.clear();

    // With every voice idle the chain has no input, and its tails are
    // watched for the moment they have all died away.
    tails.begin (snapTails && ! anyVoiceSounds());

    for (auto& voice : voices)
        if (voice.isActive())
            voice.render (preset, controls, left, right, numSamples);

    const float sumGain = 0.255f * preset.outputLevel;
    juce::FloatVectorOperations::multiply (left, sumGain, numSamples);
    juce::FloatVectorOperations::multiply (right, sumGain, numSamples);

    toneEq.process (left, right, numSamples);
    tails.watch (left, right, numSamples);
    multiband.process (left, right, numSamples, fx.ott);
    tails.watch (left, right, numSamples);
    widthChorus.process (left, right, numSamples, fx.width);
    tails.watch (left, right, numSamples);
    pingPongDelay.process (left, right, numSamples, 0.7f * fx.delay, delayTimeForTempo (bpm));
    tails.watch (left, right, numSamples);
    reverbUnit.process (left, right, numSamples, fx.reverb, fx.reverbSize);
    tails.watch (left, right, numSamples);

    if (fx.pump > 0.001f)
        applyPump (left, right, numSamples, fx.pump, ppq, bpm);

    if (glueRunsAt (fx.glue))
    {
        applyGlue (left, right, numSamples, fx.glue);
        tails.watch (left, right, numSamples);
    }

    applyOutputStage (left, right, numSamples, fx.volumeGain);
    tails.watch (left, right, numSamples);
    tails.end (*this, fx, numSamples);

    if (skipAtRest)
        rest.afterRender (*this, left, right, numSamples, fx);
}

bool SynthEngine::anyVoiceSounds() const noexcept
{
    for (const auto& voice : voices)
        if (voice.isActive())
            return true;
    return false;
}

void SynthEngine::allNotesOff (bool hard) noexcept
{
    // clearQuick keeps the reserved storage, so the next held note does not
    // allocate on the audio thread.
    heldNotes.clearQuick();

    for (auto& voice : voices)
    {
        if (hard)
        {
            voice.reset();
        }
        else
        {
            voice.held = false;
            voice.ampEnv.startRelease();
            voice.filterEnv.startRelease();
        }
    }
}

double SynthEngine::delayTimeForTempo (double bpm) noexcept
{
    return 45.0 / std::max (bpm, 40.0);
}

float SynthEngine::pumpGain (float positionInBeat, float depth) noexcept
{
    const float release = std::min (std::max (positionInBeat / 0.62f, 0.0f), 1.0f);
    const float attack = std::min (std::max (positionInBeat / 0.012f, 0.0f), 1.0f);
    const float duckDepth = 0.92f * depth;
    const float duck = duckDepth * (1.0f - release) * (1.0f - release) * attack + duckDepth * (1.0f - attack);
    return 1.0f - duck;
}

float SynthEngine::softClip (float y) noexcept
{
    const float magnitude = std::fabs (y);

    if (magnitude <= 0.8f)
        return y;

    const float bent = 0.8f + 0.2f * std::tanh ((magnitude - 0.8f) / 0.2f);
    return y < 0.0f ? -bent : bent;
}

void SynthEngine::applyPump (float* left, float* right, int numSamples, float depth, double ppq, double bpm) noexcept
{
    const double beatsPerSample = bpm / 60.0 / (double) sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        const double beat = ppq + (double) i * beatsPerSample;
        const auto f = (float) (beat - std::floor (beat));
        const float gain = pumpGain (f, depth);
        left[i] *= gain;
        right[i] *= gain;
    }
}

void SynthEngine::applyGlue (float* left, float* right, int numSamples, float amount) noexcept
{
    // Each setter works out the compressor's gains and ballistics again, and
    // the compressor keeps them (through prepare too), so they are set only
    // when the amount moves.
    if (! (amount == glueAmountSet))
    {
        glueAmountSet = amount;
        glueCompressor.setThreshold (-4.0f - 22.0f * amount);
        glueCompressor.setRatio (1.6f + 4.0f * amount);
    }

    // The compressor's own arithmetic (a peak envelope, then the gain),
    // inlined with its envelope in a local and in the same order of
    // operations, so the result is the same bit for bit.
    // Only prepare gives the compressor an envelope per channel.
    if (juceStates::compressorEnvelope (glueCompressor).size < 2)
        return;

    const auto settings = juceStates::compressorSettings (glueCompressor);
    jassert (settings.followsPeak);
    float* const envelope = juceStates::compressorEnvelopeToWrite (glueCompressor);
    const auto exponent = settings.ratioInverse - 1.0f;

    // One channel's step; both channels go through one loop, so that their
    // envelopes, each a chain of dependent operations, overlap.
    auto compress = [&settings, exponent] (float input, float& env) noexcept
    {
        const auto level = std::abs (input);
        const auto factor = level > env ? settings.attackFactor : settings.releaseFactor;
        env = level + factor * (env - level);
        const auto gain = env < settings.threshold ? 1.0f : std::pow (env * settings.thresholdInverse, exponent);
        return gain * input;
    };

    auto envL = envelope[0], envR = envelope[1];
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = compress (left[i], envL);
        right[i] = compress (right[i], envR);
    }
    envelope[0] = envL;
    envelope[1] = envR;

    // The compressor's envelope never recovers from a value that is not finite.
    if (numSamples > 0 && ! (std::isfinite (left[numSamples - 1]) && std::isfinite (right[numSamples - 1])))
        glueCompressor.reset();

    const float makeUp = juce::Decibels::decibelsToGain (9.0f * amount);
    juce::FloatVectorOperations::multiply (left, makeUp, numSamples);
    juce::FloatVectorOperations::multiply (right, makeUp, numSamples);
}

void SynthEngine::applyOutputStage (float* left, float* right, int numSamples, float volumeGain) noexcept
{
    const float releaseCoef = limiterReleaseCoef;

    for (int i = 0; i < numSamples; ++i)
    {
        const float l = volumeGain * left[i];
        const float r = volumeGain * right[i];
        const float peak = std::max (std::fabs (l), std::fabs (r));

        limiterEnvelope = peak > limiterEnvelope ? peak : (1.0f - releaseCoef) * peak + releaseCoef * limiterEnvelope;

        const float gain = limiterEnvelope > 0.95f ? 0.95f / limiterEnvelope : 1.0f;
        left[i] = softClip (gain * l);
        right[i] = softClip (gain * r);
    }

    // An envelope that is not finite would leave the limiter off for good.
    if (! std::isfinite (limiterEnvelope))
        limiterEnvelope = 0.0f;
}
} // namespace tv
