#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tv
{
/** ADSR envelope of a synth voice (used twice per voice: amplitude and filter).
    Decay and release are exponential and cover 99% of their distance in the
    stated time. A note is released through startRelease (state 4, releasing),
    as the processor's note-off and the engine's soft all-notes-off do.
    Audio thread only; allocation-free. */
struct Envelope
{
    enum : int32_t { idle = 0, attacking = 1, decaying = 2, sustaining = 3, releasing = 4 };

    int32_t state = idle;     ///< 0 idle, 1 attack, 2 decay, 3 sustain, 4 release
    float level = 0.0f;       ///< current output 0..1
    float attack = 0.01f;     ///< seconds
    float decay = 0.3f;       ///< seconds
    float sustain = 1.0f;     ///< level 0..1
    float release = 0.3f;     ///< seconds
    float sampleRate = 48000.0f;
    float attackInc = 0.0f;   ///< level added per sample while attacking
    float decayCoef = 0.0f;   ///< per-sample factor of the decay
    float releaseCoef = 0.0f; ///< per-sample factor of the release

    /** Stores the times (seconds), sustain level (0..1) and sample rate (Hz) and
        derives the per-sample coefficients; `state` and `level` stay as they are,
        so a retrigger continues from the current level. */
    void setup (float a, float d, float s, float r, float sr) noexcept
    {
        attack = a;
        decay = d;
        sustain = s;
        release = r;
        sampleRate = sr;
        attackInc = 1.0f / std::fmax (a * sr, 1.0f);
        decayCoef = std::exp (-4.6f / std::fmax (d * sr, 1.0f));
        releaseCoef = std::exp (-4.6f / std::fmax (r * sr, 1.0f));
    }

    /** Moves the envelope on by one sample. */
    void advance() noexcept { advance (1, nullptr); }

    /** Moves the envelope on by up to n samples, as n calls of advance()
        would, writing the level after each sample to levels (unless null).
        Stops after the sample in which it went idle, or at once when idle;
        returns the samples moved. The stage is looked at once per stretch
        of the same stage, not once per sample. */
    int advance (int n, float* levels) noexcept
    {
        int k = 0;

        while (k < n)
        {
            switch (state)
            {
                case attacking:
                    for (bool full = false; k < n && ! full; ++k)
                    {
                        level += attackInc;
                        full = level >= 1.0f;
                        if (full)
                        {
                            level = 1.0f;
                            state = decaying;
                        }
                        if (levels != nullptr)
                            levels[k] = level;
                    }
                    break;

                case decaying:
                    for (bool reached = false; k < n && ! reached; ++k)
                    {
                        const float previous = level;
                        level = (level - sustain) * decayCoef + sustain;
                        reached = std::fabs (level - sustain) < 0.0001f;
                        if (reached)
                        {
                            level = sustain;
                            state = sustaining;
                        }
                        else if (level == previous)
                        {
                            // Rounding can hold the level short of the sustain
                            // level for good: a step that leaves it where it
                            // was gives it again at every later sample.
                            if (levels != nullptr)
                                std::fill (levels + k, levels + n, level);
                            return n;
                        }
                        if (levels != nullptr)
                            levels[k] = level;
                    }
                    break;

                case sustaining:
                    level = sustain;
                    for (; k < n; ++k)
                        if (levels != nullptr)
                            levels[k] = level;
                    break;

                case releasing:
                    for (; k < n; )
                    {
                        level *= releaseCoef;
                        const bool ended = level < 0.00001f;
                        if (ended)
                        {
                            state = idle;
                            level = 0.0f;
                        }
                        if (levels != nullptr)
                            levels[k] = level;
                        ++k;
                        if (ended)
                            return k;
                    }
                    break;

                default:
                    return k;
            }
        }

        return k;
    }

    /** Puts a sounding envelope into release; an idle one stays idle. */
    void startRelease() noexcept
    {
        if (state != idle)
            state = releasing;
    }
};
} // namespace tv
