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
// decided without reading them. Nothing writes through these views: states
// are cleared with the classes' own reset().

/** The filter's state, one value per order (none before its first reset). */
StateView iirState (const juce::dsp::IIR::Filter<float>& filter) noexcept;

/** The crossover's four integrator states (s1 to s4), each one value per channel. */
std::array<StateView, 4> crossoverStates (const juce::dsp::LinkwitzRileyFilter<float>& crossover) noexcept;

/** The compressor's envelope follower state, one value per channel. */
StateView compressorEnvelope (const juce::dsp::Compressor<float>& compressor) noexcept;
} // namespace tv::juceStates
