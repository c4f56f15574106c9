#pragma once

// Test reference: the effect unit exactly as it sounded before its render was
// made faster, frozen so that the chain's tolerance test compares today's
// output with it. Never change it to follow the unit.

#include <array>
#include <limits>
#include <vector>

namespace tv::reference
{
/** Eight-line feedback delay network with a Householder mixing matrix, fed by
    a high-passed mono sum through a 22 ms pre-delay and four all-pass
    diffusers. The size (0..1) sets delay lengths, decay time and damping
    together. A plain member of SynthEngine; prepare runs from prepareToPlay,
    process on the audio thread. */
class ReverbUnit
{
public:
    static constexpr int numLines = 8;
    static constexpr int numDiffusers = 4;

    /** Rebuilds and zeroes every buffer and the input high-pass for the
        sample rate (Hz, > 0), which empties the tail; the modulation phase
        keeps its value. Allocates: call only while not rendering. */
    void prepare (double sampleRate);

    /** Adds the reverb to left/right in place over numSamples samples. mix is
        0..1 (at 0.001 or less the signal passes bit-exactly and the tail
        freezes until the mix rises again); size is 0..1. A tail that is no
        longer finite starts afresh. Audio thread, no allocation. Before
        prepare the signal passes unchanged. */
    void process (float* left, float* right, int numSamples, float mix, float size) noexcept;

    /** True when process changes anything at this mix: above 0.001 (or not a
        number) once prepared. */
    bool runsAt (float mix) const noexcept { return ! (mix <= 0.001f) && ! preDelay.empty(); }

    /** Zeroes every buffer and memory of the tail (keeping the sizes). Audio
        thread, no allocation. */
    void clearTail() noexcept;

    /** Delay lines, each 2 * base delay + 64 samples long. */
    std::array<std::vector<float>, numLines> lines;
    /** Line delays at size scaling 1, in samples. */
    std::array<int, numLines> baseDelays {};
    /** Write position of each line. */
    std::array<int, numLines> writeIndices {};
    /** One-pole low-pass memory of each line's read value. */
    std::array<float, numLines> dampStates {};
    /** All-pass diffuser buffers, in processing order. */
    std::array<std::vector<float>, numDiffusers> diffusers;
    /** Diffuser lengths in samples. */
    std::array<int, numDiffusers> diffuserLengths {};
    /** Read/write position of each diffuser. */
    std::array<int, numDiffusers> diffuserIndices {};
    /** Pre-delay buffer (22 ms). */
    std::vector<float> preDelay;
    /** Read/write position in the pre-delay. */
    int preDelayIndex = 0;
    /** Pre-delay length in samples; 1 before prepare. */
    int preDelayLength = 1;
    /** Sample rate in Hz given to prepare. */
    float sampleRate = 48000.0f;
    /** Phase of the 0.27 Hz modulation of lines 0 and 1, 0..1. */
    float modPhase = 0.0f;
    /** Input high-pass (220 Hz): last output and last input. */
    float inputHighPass = 0.0f, inputPrevious = 0.0f;
    /** Input high-pass factor for the sample rate; set by prepare. */
    float inputCoeff = 0.0f;
    /** Size the tuning below was worked out for; NaN until the first process
        after a prepare. */
    float tunedSize = std::numeric_limits<float>::quiet_NaN();
    /** Effective line delays (samples) and per-pass gains for tunedSize. */
    std::array<int, numLines> tunedDelays {};
    std::array<float, numLines> tunedGains {};
    /** Damping low-pass factor for tunedSize. */
    float tunedDamp = 0.0f;
};
} // namespace tv::reference
