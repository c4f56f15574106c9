#pragma once

// Test reference: the engine's effect chain and output stage exactly as they
// sounded before their render was made faster, frozen so that the chain's
// tolerance test compares today's output with them. Never change it to
// follow the engine.

#include "sound/SynthEngine.h"
#include "sound/reference/MultibandComp.h"
#include "sound/reference/PingPongDelay.h"
#include "sound/reference/ReverbUnit.h"
#include "sound/reference/ToneEq.h"
#include "sound/reference/WidthChorus.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <limits>

namespace tv::reference
{
/** Tone EQ, multiband, width, ping-pong delay, reverb, pump, glue, volume,
    limiter and soft clip, in the engine's order, over an already summed and
    scaled voice signal. */
class ReferenceChain
{
public:
    void prepare (double sampleRate, int maximumBlockSize, int32_t presetIndex);

    /** Runs the chain in place over numSamples samples. */
    void process (float* left, float* right, int numSamples, const FxParams& fx, double ppq, double bpm) noexcept;

private:
    void applyPump (float* left, float* right, int numSamples, float depth, double ppq, double bpm) noexcept;
    void applyGlue (float* left, float* right, int numSamples, float amount) noexcept;
    void applyOutputStage (float* left, float* right, int numSamples, float volumeGain) noexcept;

    float sampleRate = 48000.0f;
    ToneEq toneEq;
    MultibandComp multiband;
    WidthChorus widthChorus;
    PingPongDelay pingPongDelay;
    ReverbUnit reverbUnit;
    juce::dsp::Compressor<float> glueCompressor;
    float limiterEnvelope = 0.0f;
    float limiterReleaseCoef = 0.0f;
    float glueAmountSet = std::numeric_limits<float>::quiet_NaN();
};
} // namespace tv::reference
