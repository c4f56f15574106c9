#pragma once

#include "sound/SynthVoice.h"

#include <algorithm>
#include <cmath>

// Inner loops of SynthVoice::render, shared by its oscillators. Internal to
// the sound library; audio thread, allocation-free.
namespace tv::voicekernels
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

/** Longest stretch a voice renders stage by stage; one filter-coefficient period. */
constexpr int chunkLength = 16;

/** Keeps a phase in 0..1 after an increment. Taking the fractional part (not
    subtracting 1 once) keeps the phase bounded even when the increment reaches
    a whole cycle per sample, as a very high note with its pitch envelope up
    can; below one cycle per sample it is the same single subtraction. */
inline float wrapPhase (float phase) noexcept
{
    return phase >= 1.0f ? phase - std::floor (phase) : phase;
}

/** tanh through one double-precision exponential (a short series near 0):
    rounded to float it stays within 2 ulp of the float tanh over the whole
    float range, at a fraction of the cost of the float library's version,
    which the drive stage calls twice per sample. */
inline float saturate (float x) noexcept
{
    const double d = (double) x;

    if (std::fabs (d) < 0.0004)
        return (float) (d - d * d * d / 3.0);

    const double clamped = std::min (std::max (d, -20.0), 20.0);
    const double e = std::exp (2.0 * clamped);
    return (float) ((e - 1.0) / (e + 1.0));
}

inline float limit01 (float x) noexcept
{
    return std::min (std::max (x, 0.0f), 1.0f);
}

/** One oscillator sample of wave code `code` at phase p, increment dt and
    phase modulation m (radians). */
inline float oscillatorValue (int code, float p, float dt, float m) noexcept
{
    switch (code)
    {
        case 0: return 2.0f * p - 1.0f - polyBlep (p, dt);
        case 1:
        {
            const float half = p + 0.5f;
            const float shifted = half >= 1.0f ? half - 1.0f : half;
            return 0.8f * (polyBlep (p, dt) + (p < 0.5f ? 1.0f : -1.0f) - polyBlep (shifted, dt));
        }
        case 2: return std::sin (twoPi * p);
        case 3: return 1.0f - 4.0f * std::fabs (p - 0.5f);
        case 4: return std::sin (twoPi * p + m);
        default: return 0.0f;
    }
}

/** Writes the phase at each sample of a chunk (before its increment) and
    leaves `phase` after the last one. The only serial part of an oscillator. */
inline void walkPhases (float& phase, const float* dt, float* phases, int len) noexcept
{
    float p = phase;

    for (int k = 0; k < len; ++k)
    {
        phases[k] = p;
        p = wrapPhase (p + dt[k]);
    }

    phase = p;
}

template <int Code>
void waveValuesOf (const float* phases, const float* dt, const float* fmMod, float* out, int len) noexcept
{
    for (int k = 0; k < len; ++k)
        out[k] = oscillatorValue (Code, phases[k], dt[k], fmMod[k]);
}

/** Oscillator values of wave code `code` over a chunk; no dependency between
    samples, so the loop for a fixed code can vectorise. */
inline void waveValues (int code, const float* phases, const float* dt, const float* fmMod, float* out, int len) noexcept
{
    switch (code)
    {
        case 0: waveValuesOf<0> (phases, dt, fmMod, out, len); break;
        case 1: waveValuesOf<1> (phases, dt, fmMod, out, len); break;
        case 2: waveValuesOf<2> (phases, dt, fmMod, out, len); break;
        case 3: waveValuesOf<3> (phases, dt, fmMod, out, len); break;
        case 4: waveValuesOf<4> (phases, dt, fmMod, out, len); break;
        default: waveValuesOf<-1> (phases, dt, fmMod, out, len); break;
    }
}
} // namespace tv::voicekernels
