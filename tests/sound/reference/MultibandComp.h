#pragma once

// Test reference: the effect unit exactly as it sounded before its render was
// made faster, frozen so that the chain's tolerance test compares today's
// output with it. Never change it to follow the unit.

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace tv::reference
{
/** Three-band compressor (split at 120 Hz and 2500 Hz) that pushes loud bands
    down and lifts quiet bands up. One amount (the "ott" value, 0..1) sets the
    downward and upward ratios, the upward limit and the make-up of all bands.
    A plain member of SynthEngine; prepare runs from prepareToPlay, process on
    the audio thread. */
class MultibandComp
{
public:
    static constexpr int numBands = 3;

    /** Prepares both crossovers for two channels at the sample rate (Hz, > 0),
        sets the envelopes to 0 and the smoothed gains to 1; the targets and
        the update counter keep their values. Allocates: call only while not
        rendering. */
    void prepare (double sampleRate);

    /** Compresses left/right in place over numSamples samples with the amount
        (0..1). At 0.001 or less the signal passes bit-exactly and every state
        freezes until the amount rises. A state that is no longer finite
        starts afresh. Audio thread, no allocation. Before prepare the signal
        passes unchanged. */
    void process (float* left, float* right, int numSamples, float amount) noexcept;

    /** True when process changes anything at this amount: above 0.001 (or not
        a number) once prepared. */
    bool runsAt (float amount) const noexcept { return ! (amount <= 0.001f) && prepared; }

    /** Splits low (below 120 Hz) from the rest. */
    juce::dsp::LinkwitzRileyFilter<float> lowCrossover;
    /** Splits the rest into mid and high at 2500 Hz. */
    juce::dsp::LinkwitzRileyFilter<float> highCrossover;
    /** Followed peak level of each band (low, mid, high), linear. */
    std::array<float, numBands> envelopes { 0.0f, 0.0f, 0.0f };
    /** Smoothed linear gain applied to each band. */
    std::array<float, numBands> gains { 1.0f, 1.0f, 1.0f };
    /** Linear gain each band's smoothing moves toward; updated every 16 samples. */
    std::array<float, numBands> targets { 1.0f, 1.0f, 1.0f };
    /** Counts processed samples; paces the target updates. */
    int sampleCounter = 0;
    /** Sample rate in Hz given to prepare. */
    float sampleRate = 48000.0f;
    /** Per-sample factors of the envelope attack, the gain smoothing and each
        band's envelope release at that rate; set by prepare. */
    float attackCoeff = 0.0f, smoothingCoeff = 0.0f;
    std::array<float, numBands> releaseCoeffs { 0.0f, 0.0f, 0.0f };
    /** True once prepare has sized the crossovers' states. */
    bool prepared = false;
};
} // namespace tv::reference
