#pragma once

#include <array>
#include <cstdint>

namespace tv
{
class SynthEngine;
struct FxParams;

/** Brings the effect chain's dying tails to exact zero, so that the chain can
    come to rest (ChainRest) soon after the last note has ended.

    Left alone under the audio thread's flush-to-zero, some filters (the
    multiband's crossovers, the tone equaliser on some presets) settle at
    constant values around 1e-36 that never reach zero, and the delay, reverb
    and limiter take up to a minute to fall below the smallest normal float.
    So once the chain has no input (every voice idle) and, over a whole
    stretch, every unit's output and every filter, envelope and line value of
    every unit that runs at the current amounts are below snapLevel, those
    values are all set to exact zero at once. The output changes by less
    than the level, which is inaudible, and the chain writes exact zeros from
    then on. Everything is zeroed together, never one unit while another
    still carries a tail through it, so that nothing above the level moves
    by even a rounding step. Positions, counters, modulation phases and the
    multiband's smoothed gains and targets are not tails and are kept; a
    unit that does not run at the current amounts keeps its frozen memory.

    Once zeroed, with no input and the same amounts the tails stay exact
    zeros, so nothing is looked at again until a note or other amounts.

    A member of SynthEngine: its render calls begin, watch after every unit
    and end. Audio thread, no allocation, no lock; cleared by prepare. */
class TailSnap
{
public:
    /** The most that zeroing tails may change the output by: −200 dBFS, 56 dB
        under the last bit of 24-bit audio. */
    static constexpr float changeLimit = 1.0e-10f;

    /** Every output and value must be below this before tails are zeroed: a
        quarter of the limit, since on the way out what is zeroed can be
        raised by the reverb's mix, the glue's make-up (up to +9 dB) and the
        volume. */
    static constexpr float snapLevel = changeLimit / 4.0f;

    /** Forgets how long the lines have been quiet (prepare rebuilt them). */
    void clear() noexcept;

    /** Before a render: whether the chain has no input in it (snapping is on
        and every voice is idle). */
    void begin (bool noInput) noexcept;

    /** After each unit of the chain: that unit's output over the stretch. */
    void watch (const float* left, const float* right, int numSamples) noexcept;

    /** After the render with the amounts fx: notes which lines were written
        below the level and, when the rule holds, zeroes every tail. */
    void end (SynthEngine& engine, const FxParams& fx, int numSamples) noexcept;

private:
    bool watching = false;     ///< the current render has no input and looks at the tails
    bool outputsBelow = false; ///< every unit's output so far in it is below the level
    bool zeroed = false;       ///< the tails were zeroed, and no input came since
    std::array<uint32_t, 8> zeroedFor {}; ///< the amounts they were zeroed at, bit for bit
    int32_t zeroedForToneSet = -1;        ///< and the tone set

    /** Samples, in renders without input, for which the width, delay and
        reverb lines were written only below the level; a buffer every value
        of which was written in that time holds nothing at or above it. */
    int64_t widthQuietSamples = 0, delayQuietSamples = 0, reverbQuietSamples = 0;
};
} // namespace tv
