#pragma once

#include <array>
#include <cstdint>

namespace tv
{
class SynthEngine;
struct FxParams;

/** Knows when the synthesizer's effect chain is at rest, so that a render can
    skip it and still write exactly what running it would write.

    The chain is at rest once a render that started with every voice idle
    wrote nothing but +0.0 samples, left every filter, envelope, gain and
    compressor state bit for bit as it found it, and every unit that runs at
    the current amounts holds nothing but zeros: its filter and envelope
    memories are +0.0 and its delay lines, diffusers and pre-delay hold only
    +0.0. (A unit that does not run at these amounts, such as a reverb at mix
    0 with a tail inside, is left untouched by both paths, so its memory does
    not matter.) Zero input then gives zero memories and zero output again at
    every later sample, and the multiband's smoothed gains, which move
    monotonically toward targets that stay put, cannot cycle: rendering on
    would change only write positions, counters and modulation phases. skip()
    moves exactly those on, and the engine keeps its cleared buffers. Any
    sounding voice, other amounts or another tone set ends the rest; the next
    full render checks again.

    Under flush-to-zero some filters would never get there by themselves
    (they settle at constant states of about 1e-36) and long tails would take
    a minute; the engine's TailSnap zeroes them once they have died away.

    A member of SynthEngine, used only by its render (audio thread, no
    allocation, no lock) and reset by its prepare. */
class ChainRest
{
public:
    /** Forgets the rest (the states were just rebuilt). */
    void clear() noexcept;

    /** True when this render may be skipped: the chain is at rest for exactly
        these amounts and tone set, no voice sounds, and the pump's gain
        (tempo bpm, position ppq in beats) stays positive. */
    bool allowsSkip (const SynthEngine& engine, const FxParams& fx, double ppq, double bpm) const noexcept;

    /** Moves write positions, counters and modulation phases on by numSamples
        samples, as the effect units would while passing silence. */
    void skip (SynthEngine& engine, int numSamples) noexcept;

    /** Before a full render with the amounts fx: notes whether it may prove
        the chain at rest (it starts with every voice idle and, while the
        multiband runs, is long enough for its gain update) and, if so,
        records the states it must leave unchanged. */
    void beforeRender (const SynthEngine& engine, const FxParams& fx, int numSamples) noexcept;

    /** After that full render of left/right: the chain is at rest when the
        output is all +0.0, no recorded state moved and every running unit
        holds only zeros. */
    void afterRender (const SynthEngine& engine, const float* left, const float* right, int numSamples,
                      const FxParams& fx) noexcept;

    /** The modulation phase (0..1) after numSamples steps of `phase += step;
        if (phase >= 1) phase -= 1;` in float, bit for bit as the units step
        it, in a few operations per binade instead of one per sample. */
    static float advancePhase (float phase, float step, int numSamples) noexcept;

    /** The effect amounts of fx, bit for bit (a rest holds only for the very
        amounts it was reached at). */
    static std::array<uint32_t, 8> amountBits (const FxParams& fx) noexcept;

    /** True while renders are being skipped. */
    bool isAtRest() const noexcept { return atRest; }

private:
    static constexpr int maxStates = 96;
    using StateBits = std::array<uint32_t, maxStates>;

    /** Copies the bits of every state that must not move at rest into `into`;
        false when they do not fit. */
    static bool collectStates (const SynthEngine& engine, StateBits& into) noexcept;

    StateBits before {};
    std::array<uint32_t, 8> fxBits {}; ///< the effect amounts the rest holds for
    int32_t toneSet = -1;              ///< the tone set the rest holds for
    int32_t rescanDelay = 0;           ///< full renders to wait before the next look at the lines
    bool checking = false;             ///< the current full render may prove the rest
    bool atRest = false;
    bool widthOn = false, reverbOn = false, multibandOn = false; ///< units that run at these amounts
};
} // namespace tv
