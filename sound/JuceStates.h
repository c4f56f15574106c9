#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstddef>

namespace tv::juceStates
{
/** A run of float states, read only. */
struct StateView
{
    const float* data = nullptr;
    size_t size = 0;

    const float* begin() const noexcept { return data; }
    const float* end() const noexcept { return data + size; }
};

// JUCE keeps the states of its filters and of its compressor's envelope
// private, and the effect chain's rest and its tail snapping cannot be
// decided without reading them, nor can their arithmetic be inlined into the
// units' loops. Nothing but those loops writes through the pointers below:
// states are cleared with the classes' own reset().

/** The filter's state, one value per order (none before its first reset). */
StateView iirState (const juce::dsp::IIR::Filter<float>& filter) noexcept;

/** The crossover's four integrator states (s1 to s4), each one value per channel. */
std::array<StateView, 4> crossoverStates (const juce::dsp::LinkwitzRileyFilter<float>& crossover) noexcept;

/** The same filter states, for a render that runs the filters' own
    arithmetic in its own loop (with every state in a register) and writes
    them back. */
float* iirStateToWrite (juce::dsp::IIR::Filter<float>& filter) noexcept;
std::array<float*, 4> crossoverStatesToWrite (juce::dsp::LinkwitzRileyFilter<float>& crossover) noexcept;

/** The crossover's coefficients g, R2 and h, as its processSample uses them. */
struct CrossoverCoefficients
{
    float g = 0.0f, R2 = 0.0f, h = 0.0f;
};
CrossoverCoefficients crossoverCoefficients (const juce::dsp::LinkwitzRileyFilter<float>& crossover) noexcept;

/** The compressor's envelope follower state, one value per channel. */
StateView compressorEnvelope (const juce::dsp::Compressor<float>& compressor) noexcept;

/** The same state, for a render that runs the compressor's arithmetic in its
    own loop and writes it back. */
float* compressorEnvelopeToWrite (juce::dsp::Compressor<float>& compressor) noexcept;

/** What the compressor's processSample works with: its linear threshold,
    the inverses of threshold and ratio, the envelope's attack and release
    factors, and whether the envelope follows the peak (else the RMS). */
struct CompressorSettings
{
    float threshold = 1.0f, thresholdInverse = 1.0f, ratioInverse = 1.0f, attackFactor = 0.0f, releaseFactor = 0.0f;
    bool followsPeak = true;
};
CompressorSettings compressorSettings (const juce::dsp::Compressor<float>& compressor) noexcept;
} // namespace tv::juceStates
