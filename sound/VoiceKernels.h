#pragma once

#include "sound/Float4.h"
#include "sound/SynthVoice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

/** Nearest integer of v (|v| below 2^51) as a double: adding and removing
    1.5 × 2^52 drops the fraction with round-to-nearest. */
inline double nearestInteger (double v) noexcept
{
    constexpr double shifter = 6755399441055744.0;
    return (v + shifter) - shifter;
}

/** e^x for |x| up to about 700, in double precision (relative error about
    3e-16). Written without library calls or branches so that loops over
    samples vectorise; rounded to float it equals the float library's result
    but for a rare last-bit difference. */
inline double expPrecise (double x) noexcept
{
    constexpr double invLn2 = 1.4426950408889634;
    constexpr double ln2Hi = 0.6931471803691238;
    constexpr double ln2Lo = 1.9082149292705877e-10;
    const double k = nearestInteger (x * invLn2);
    const double r = (x - k * ln2Hi) - k * ln2Lo; // |r| <= ln 2 / 2

    double p = 1.0 / 479001600.0; // Taylor series to r^12
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;

    // 2^k: adding 2^52 leaves k + 1023 in the low mantissa bits.
    const double biased = (k + 1023.0) + 4503599627370496.0;
    uint64_t bits;
    std::memcpy (&bits, &biased, sizeof (bits));
    bits = (bits & 0xFFFFFFFFFFFFFull) << 52;
    double scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return p * scale;
}

/** 2^y of a float exponent through expPrecise. */
inline float exp2Precise (float y) noexcept
{
    return (float) expPrecise ((double) y * 0.6931471805599453);
}

/** sin(x) of a float argument, worked out in double precision and rounded:
    it matches the float library's sine but for a last-bit difference in about
    one value in a thousand, and vectorises. */
inline float sinPrecise (float x) noexcept
{
    constexpr double piD = 3.141592653589793;
    constexpr double invPi = 0.3183098861837907;
    const double xd = (double) x;
    const double k = nearestInteger (xd * invPi);
    const double r = xd - k * piD;                   // |r| <= pi / 2
    const double halfK = k * 0.5;
    const double odd = halfK - nearestInteger (halfK); // 0 for even k, ±0.5 for odd
    const double sign = 1.0 - 4.0 * std::fabs (odd);
    const double r2 = r * r;

    double p = -1.0 / 121645100408832000.0; // odd Taylor series to r^19
    p = p * r2 + 1.0 / 355687428096000.0;
    p = p * r2 - 1.0 / 1307674368000.0;
    p = p * r2 + 1.0 / 6227020800.0;
    p = p * r2 - 1.0 / 39916800.0;
    p = p * r2 + 1.0 / 362880.0;
    p = p * r2 - 1.0 / 5040.0;
    p = p * r2 + 1.0 / 120.0;
    p = p * r2 - 1.0 / 6.0;
    p = p * r2 * r + r;
    return (float) (sign * p);
}

/** tanh for the drive stage: float4::hyperbolicTangent of one value (within
    2e-7 of the true tanh). */
inline float saturate (float x) noexcept
{
    return float4::lane (float4::hyperbolicTangent (float4::splat (x)), 0);
}

inline float limit01 (float x) noexcept
{
    return std::min (std::max (x, 0.0f), 1.0f);
}

} // namespace tv::voicekernels
