#pragma once

// Test reference: the effect unit exactly as it sounded before its render was
// made faster, frozen so that the chain's tolerance test compares today's
// output with it. Never change it to follow the unit.

#include <vector>

namespace tv::reference
{
/** Tempo-synced stereo echo whose repeats alternate left and right, each
    repeat band-limited between 280 Hz and 5200 Hz. The mono sum enters the
    left line; each echo feeds the opposite line at 0.42. A plain member of
    SynthEngine; prepare runs from prepareToPlay, process on the audio thread. */
class PingPongDelay
{
public:
    /** Sizes both lines to 2.5 s at the sample rate (Hz, > 0) and clears them
        and the filter states; the position goes to 0. Allocates: call only
        while not rendering. */
    void prepare (double sampleRate);

    /** Adds the echoes to left/right in place over numSamples samples. mix is
        the wet amount (0..0.7 from the engine), delaySeconds the echo time (clamped
        to 1 sample .. line length - 1). Runs at every mix, so echoes keep
        circulating while the mix is 0. Echoes and filters that are no longer
        finite start afresh. Audio thread, no allocation. Before prepare the
        signal passes unchanged. */
    void process (float* left, float* right, int numSamples, float mix, double delaySeconds) noexcept;

    /** The two echo lines, length samples each after prepare. */
    std::vector<float> leftLine, rightLine;
    /** Shared read/write index, 0..length - 1. */
    int position = 0;
    /** Line length in samples: trunc(sampleRate * 2.5); 1 before prepare. */
    int length = 1;
    /** Sample rate in Hz given to prepare. */
    float sampleRate = 48000.0f;
    /** One-pole factors of the 5200 Hz and 280 Hz low-passes at that rate;
        set by prepare. */
    float lowCoeff = 0.0f, highCoeff = 0.0f;
    /** One-pole low-pass memories at 5200 Hz. */
    float lowPassLeft = 0.0f, lowPassRight = 0.0f;
    /** One-pole low-pass memories at 280 Hz, subtracted to form the high-pass. */
    float highPassLeft = 0.0f, highPassRight = 0.0f;
};
} // namespace tv::reference
