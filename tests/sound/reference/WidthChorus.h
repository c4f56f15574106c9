#pragma once

// Test reference: the effect unit exactly as it sounded before its render was
// made faster, frozen so that the chain's tolerance test compares today's
// output with it. Never change it to follow the unit.

#include <vector>

namespace tv::reference
{
/** Stereo widener: two slowly modulated short delays, each fed from one
    channel and mixed into the other. Its amount is the current preset's width.
    A plain member of SynthEngine; prepare runs from prepareToPlay, process on
    the audio thread. */
class WidthChorus
{
public:
    /** Sizes both lines for the sample rate (Hz, > 0) and clears them; the write
        index goes to 0 and the modulation phase keeps its value. Allocates:
        call only while not rendering. */
    void prepare (double sampleRate);

    /** Widens left/right in place over numSamples samples. amount is 0..1; at
        0.001 or less the signal passes bit-exactly and no state changes.
        Audio thread, no allocation. Before prepare the signal passes unchanged. */
    void process (float* left, float* right, int numSamples, float amount) noexcept;

    /** True when process changes anything at this amount: above 0.001 (or not
        a number) once prepared. */
    bool runsAt (float amount) const noexcept { return ! (amount <= 0.001f) && ! leftLine.empty(); }

    /** Lines hold a power-of-two number of samples (4096 at the usual rates)
        so that reads can wrap with a mask; empty before prepare. */
    std::vector<float> leftLine, rightLine;
    /** Next write position, 0..line size - 1. */
    int writeIndex = 0;
    /** Modulation phase, 0..1; advances at 0.35 Hz. */
    float modPhase = 0.0f;
    /** Sample rate in Hz given to prepare. */
    float sampleRate = 48000.0f;
};
} // namespace tv::reference
