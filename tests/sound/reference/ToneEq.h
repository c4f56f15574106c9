#pragma once

// Test reference: the effect unit exactly as it sounded before its render was
// made faster, frozen so that the chain's tolerance test compares today's
// output with it. Never change it to follow the unit.

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tv::reference
{
/** Fixed per-preset equaliser on both channels: a 28 Hz high-pass against
    rumble, a 320 Hz bell that thins the low mids and a 9 kHz shelf for air.
    One coefficient set per preset is made in prepare; selectPreset copies the
    chosen set's values into the filters without allocating. A plain member of
    SynthEngine. */
class ToneEq
{
public:
    /** Filter stages of one set, in processing order. */
    enum Stage { highPass = 0, bell = 1, highShelf = 2, numStages = 3 };

    /** Rebuilds one coefficient set per preset for the sample rate (Hz, > 0),
        zeroes the filter states and forgets the selection, so the following
        selectPreset always applies. Allocates: call only while not rendering
        (from SynthEngine::prepare). */
    void prepare (double sampleRate);

    /** Switches to the set of presetIndex (already clamped to the table).
        Does nothing before prepare or when that set is already selected.
        Filter states are kept. Audio thread, no allocation. */
    void selectPreset (int32_t presetIndex) noexcept;

    /** Filters left/right in place over numSamples samples; passes the signal
        unchanged while no set is selected. Filters whose state is no longer
        finite start afresh. Audio thread, no allocation. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** High-pass, bell and high shelf for the left channel, then the right. */
    juce::dsp::IIR::Filter<float> highPassL, highPassR, bellL, bellR, highShelfL, highShelfR;

    /** The six filters above, for code that looks at or clears every state. */
    std::array<juce::dsp::IIR::Filter<float>*, 6> filters() noexcept
    {
        return { &highPassL, &highPassR, &bellL, &bellR, &highShelfL, &highShelfR };
    }
    std::array<const juce::dsp::IIR::Filter<float>*, 6> filters() const noexcept
    {
        return { &highPassL, &highPassR, &bellL, &bellR, &highShelfL, &highShelfR };
    }
    /** One set per preset: high-pass, bell, high shelf. */
    std::vector<std::array<juce::dsp::IIR::Coefficients<float>::Ptr, numStages>> coefficientSets;
    /** Index of the selected set; -1 while none is selected. */
    int32_t currentSet = -1;
};
} // namespace tv::reference
