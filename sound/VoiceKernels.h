#pragma once

#include "sound/Float4.h"
#include "sound/SynthVoice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if TV_FLOAT4_SSE2 && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>
#endif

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

/** tanh for the drive stage, in double precision (a short series near 0):
    within 2 ulp of the float tanh over the whole float range. */
inline float saturate (float x) noexcept
{
    const double d = (double) x;
    const double clamped = d < -20.0 ? -20.0 : (d > 20.0 ? 20.0 : d);
    const double e = expPrecise (2.0 * clamped);
    const double series = d - d * d * d / 3.0;
    const double viaExp = (e - 1.0) / (e + 1.0);
    return (float) (std::fabs (d) < 0.0004 ? series : viaExp);
}

// sinPrecise and saturate of four floats at once. Each lane performs the
// scalar function's double-precision operations in the same order, so every
// lane gives the scalar function's bits: the voice's output may not move by
// a single bit, since the effect chain's high-pass magnifies any change.
#if TV_FLOAT4_SSE2
namespace lanes
{
/** Two doubles at a time: the low and the high half of four floats. */
inline __m128d lowHalf (float4::F4 x) noexcept { return _mm_cvtps_pd (x.v); }
inline __m128d highHalf (float4::F4 x) noexcept { return _mm_cvtps_pd (_mm_movehl_ps (x.v, x.v)); }
inline float4::F4 join (__m128d lo, __m128d hi) noexcept { return { _mm_movelh_ps (_mm_cvtpd_ps (lo), _mm_cvtpd_ps (hi)) }; }
inline __m128d splat (double x) noexcept { return _mm_set1_pd (x); }
inline __m128d add (__m128d a, __m128d b) noexcept { return _mm_add_pd (a, b); }
inline __m128d sub (__m128d a, __m128d b) noexcept { return _mm_sub_pd (a, b); }
inline __m128d mul (__m128d a, __m128d b) noexcept { return _mm_mul_pd (a, b); }
inline __m128d abs (__m128d a) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), a); }

inline __m128d nearestInteger (__m128d v) noexcept
{
    const __m128d shifter = splat (6755399441055744.0);
    return sub (add (v, shifter), shifter);
}

inline __m128d expPrecise (__m128d x) noexcept
{
    const __m128d k = nearestInteger (mul (x, splat (1.4426950408889634)));
    const __m128d r = sub (sub (x, mul (k, splat (0.6931471803691238))), mul (k, splat (1.9082149292705877e-10)));

    __m128d p = splat (1.0 / 479001600.0);
    p = add (mul (p, r), splat (1.0 / 39916800.0));
    p = add (mul (p, r), splat (1.0 / 3628800.0));
    p = add (mul (p, r), splat (1.0 / 362880.0));
    p = add (mul (p, r), splat (1.0 / 40320.0));
    p = add (mul (p, r), splat (1.0 / 5040.0));
    p = add (mul (p, r), splat (1.0 / 720.0));
    p = add (mul (p, r), splat (1.0 / 120.0));
    p = add (mul (p, r), splat (1.0 / 24.0));
    p = add (mul (p, r), splat (1.0 / 6.0));
    p = add (mul (p, r), splat (0.5));
    p = add (mul (p, r), splat (1.0));
    p = add (mul (p, r), splat (1.0));

    // Shifting left by 52 keeps the same low bits the scalar mask does.
    const __m128d biased = add (add (k, splat (1023.0)), splat (4503599627370496.0));
    const __m128d scale = _mm_castsi128_pd (_mm_slli_epi64 (_mm_castpd_si128 (biased), 52));
    return mul (p, scale);
}

inline __m128d sinPrecise (__m128d xd) noexcept
{
    const __m128d k = nearestInteger (mul (xd, splat (0.3183098861837907)));
    const __m128d r = sub (xd, mul (k, splat (3.141592653589793)));
    const __m128d halfK = mul (k, splat (0.5));
    const __m128d odd = sub (halfK, nearestInteger (halfK));
    const __m128d sign = sub (splat (1.0), mul (splat (4.0), abs (odd)));
    const __m128d r2 = mul (r, r);

    __m128d p = splat (-1.0 / 121645100408832000.0);
    p = add (mul (p, r2), splat (1.0 / 355687428096000.0));
    p = sub (mul (p, r2), splat (1.0 / 1307674368000.0));
    p = add (mul (p, r2), splat (1.0 / 6227020800.0));
    p = sub (mul (p, r2), splat (1.0 / 39916800.0));
    p = add (mul (p, r2), splat (1.0 / 362880.0));
    p = sub (mul (p, r2), splat (1.0 / 5040.0));
    p = add (mul (p, r2), splat (1.0 / 120.0));
    p = sub (mul (p, r2), splat (1.0 / 6.0));
    p = add (mul (mul (p, r2), r), r);
    return mul (sign, p);
}

inline __m128d saturate (__m128d d) noexcept
{
    // The maximum and minimum return their second operand when either is not
    // a number, so a broken lane stays broken as in the scalar comparisons.
    const __m128d clamped = _mm_min_pd (splat (20.0), _mm_max_pd (splat (-20.0), d));
    const __m128d e = expPrecise (mul (splat (2.0), clamped));
    const __m128d viaExp = _mm_div_pd (sub (e, splat (1.0)), add (e, splat (1.0)));
    const __m128d small = _mm_cmplt_pd (abs (d), splat (0.0004));
    // The series is needed only next to 0, rarely in a signal's pair of lanes.
    if (_mm_movemask_pd (small) == 0)
        return viaExp;
    const __m128d series = sub (d, _mm_div_pd (mul (mul (d, d), d), splat (3.0)));
    return _mm_or_pd (_mm_and_pd (small, series), _mm_andnot_pd (small, viaExp));
}
} // namespace lanes

inline float4::F4 sinPrecise4 (float4::F4 x) noexcept
{
    return lanes::join (lanes::sinPrecise (lanes::lowHalf (x)), lanes::sinPrecise (lanes::highHalf (x)));
}

inline float4::F4 saturate4 (float4::F4 x) noexcept
{
    return lanes::join (lanes::saturate (lanes::lowHalf (x)), lanes::saturate (lanes::highHalf (x)));
}
#else
inline float4::F4 sinPrecise4 (float4::F4 x) noexcept
{
    return { { sinPrecise (x.v[0]), sinPrecise (x.v[1]), sinPrecise (x.v[2]), sinPrecise (x.v[3]) } };
}

inline float4::F4 saturate4 (float4::F4 x) noexcept
{
    return { { saturate (x.v[0]), saturate (x.v[1]), saturate (x.v[2]), saturate (x.v[3]) } };
}
#endif

/** The double-precision lane functions as the voice's render uses them: two
    SSE2 registers per four floats. */
struct NarrowLanes
{
    static float4::F4 sin4 (float4::F4 x) noexcept { return sinPrecise4 (x); }
    static float4::F4 saturate4 (float4::F4 x) noexcept { return voicekernels::saturate4 (x); }
};

// Processors with AVX2 work the four doubles of four floats in one register.
// The same operations in the same order as the functions above, and no fused
// multiply-add (AVX2 does not bring it in), so every lane keeps its bits; the
// render built around these is selected at run time, so the library still
// runs on any x86-64 processor.
#if TV_FLOAT4_SSE2 && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #define TV_VOICE_AVX2 1
namespace wide
{
#define TV_WIDE [[gnu::target ("avx2")]] inline
TV_WIDE __m256d splat (double x) noexcept { return _mm256_set1_pd (x); }
TV_WIDE __m256d add (__m256d a, __m256d b) noexcept { return _mm256_add_pd (a, b); }
TV_WIDE __m256d sub (__m256d a, __m256d b) noexcept { return _mm256_sub_pd (a, b); }
TV_WIDE __m256d mul (__m256d a, __m256d b) noexcept { return _mm256_mul_pd (a, b); }
TV_WIDE __m256d abs (__m256d a) noexcept { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), a); }

TV_WIDE __m256d nearestInteger (__m256d v) noexcept
{
    const __m256d shifter = splat (6755399441055744.0);
    return sub (add (v, shifter), shifter);
}

TV_WIDE __m256d expPrecise (__m256d x) noexcept
{
    const __m256d k = nearestInteger (mul (x, splat (1.4426950408889634)));
    const __m256d r = sub (sub (x, mul (k, splat (0.6931471803691238))), mul (k, splat (1.9082149292705877e-10)));

    __m256d p = splat (1.0 / 479001600.0);
    p = add (mul (p, r), splat (1.0 / 39916800.0));
    p = add (mul (p, r), splat (1.0 / 3628800.0));
    p = add (mul (p, r), splat (1.0 / 362880.0));
    p = add (mul (p, r), splat (1.0 / 40320.0));
    p = add (mul (p, r), splat (1.0 / 5040.0));
    p = add (mul (p, r), splat (1.0 / 720.0));
    p = add (mul (p, r), splat (1.0 / 120.0));
    p = add (mul (p, r), splat (1.0 / 24.0));
    p = add (mul (p, r), splat (1.0 / 6.0));
    p = add (mul (p, r), splat (0.5));
    p = add (mul (p, r), splat (1.0));
    p = add (mul (p, r), splat (1.0));

    const __m256d biased = add (add (k, splat (1023.0)), splat (4503599627370496.0));
    const __m256d scale = _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_castpd_si256 (biased), 52));
    return mul (p, scale);
}

TV_WIDE __m256d sinPrecise (__m256d xd) noexcept
{
    const __m256d k = nearestInteger (mul (xd, splat (0.3183098861837907)));
    const __m256d r = sub (xd, mul (k, splat (3.141592653589793)));
    const __m256d halfK = mul (k, splat (0.5));
    const __m256d odd = sub (halfK, nearestInteger (halfK));
    const __m256d sign = sub (splat (1.0), mul (splat (4.0), abs (odd)));
    const __m256d r2 = mul (r, r);

    __m256d p = splat (-1.0 / 121645100408832000.0);
    p = add (mul (p, r2), splat (1.0 / 355687428096000.0));
    p = sub (mul (p, r2), splat (1.0 / 1307674368000.0));
    p = add (mul (p, r2), splat (1.0 / 6227020800.0));
    p = sub (mul (p, r2), splat (1.0 / 39916800.0));
    p = add (mul (p, r2), splat (1.0 / 362880.0));
    p = sub (mul (p, r2), splat (1.0 / 5040.0));
    p = add (mul (p, r2), splat (1.0 / 120.0));
    p = sub (mul (p, r2), splat (1.0 / 6.0));
    p = add (mul (mul (p, r2), r), r);
    return mul (sign, p);
}

TV_WIDE __m256d saturate (__m256d d) noexcept
{
    // As the SSE2 version: a lane that is not a number stays one.
    const __m256d clamped = _mm256_min_pd (splat (20.0), _mm256_max_pd (splat (-20.0), d));
    const __m256d e = expPrecise (mul (splat (2.0), clamped));
    const __m256d viaExp = _mm256_div_pd (sub (e, splat (1.0)), add (e, splat (1.0)));
    const __m256d small = _mm256_cmp_pd (abs (d), splat (0.0004), _CMP_LT_OS);
    if (_mm256_movemask_pd (small) == 0)
        return viaExp;
    const __m256d series = sub (d, _mm256_div_pd (mul (mul (d, d), d), splat (3.0)));
    return _mm256_blendv_pd (viaExp, series, small);
}
} // namespace wide

struct WideLanes
{
    TV_WIDE static float4::F4 sin4 (float4::F4 x) noexcept
    {
        return { _mm256_cvtpd_ps (wide::sinPrecise (_mm256_cvtps_pd (x.v))) };
    }

    TV_WIDE static float4::F4 saturate4 (float4::F4 x) noexcept
    {
        return { _mm256_cvtpd_ps (wide::saturate (_mm256_cvtps_pd (x.v))) };
    }
};
#undef TV_WIDE

/** True where the processor runs the AVX2 render; tests turn it off to
    compare the two. Message or test thread; the render reads it. */
bool wideLanesAvailable() noexcept;
void setWideLanesAllowed (bool allowed) noexcept;
bool wideLanesInUse() noexcept;
#else
 #define TV_VOICE_AVX2 0
#endif

inline float limit01 (float x) noexcept
{
    return std::min (std::max (x, 0.0f), 1.0f);
}

} // namespace tv::voicekernels
