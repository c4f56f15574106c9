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

/** Floats the voice's block functions (NarrowLanes, WideLanes) take at a
    time: enough independent vectors to keep the processor busy through each
    series' chain of steps. */
constexpr int blockLength = 32;

/** Samples per filter-coefficient period. */
constexpr int filterPeriod = 16;

/** Longest stretch a voice renders stage by stage: four filter periods, so
    that each stage's loop has enough independent work to keep the processor
    busy. */
constexpr int chunkLength = 4 * filterPeriod;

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

// sinPrecise, expPrecise and saturate of a block of floats at once. Each lane
// performs the scalar function's double-precision operations in the same
// order, so every lane gives the scalar function's bits: the voice's output
// may not move by a single bit, since the effect chain's high-pass magnifies
// any change. They are written once for a vector of doubles D: two SSE2
// registers per four floats on every x86-64 processor, one AVX2 register where
// the processor has it (no fused multiply-add: AVX2 does not bring it in).
// The series are long chains of dependent steps, so several vectors go
// through each step together (a Pack): one vector at a time would leave the
// processor waiting on each step's result.
#if TV_FLOAT4_SSE2
 #if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  #define TV_VOICE_AVX2 1
 #else
  #define TV_VOICE_AVX2 0
 #endif

namespace lanes
{
inline __m128d splatLike (__m128d, double x) noexcept { return _mm_set1_pd (x); }
inline __m128d add (__m128d a, __m128d b) noexcept { return _mm_add_pd (a, b); }
inline __m128d sub (__m128d a, __m128d b) noexcept { return _mm_sub_pd (a, b); }
inline __m128d mul (__m128d a, __m128d b) noexcept { return _mm_mul_pd (a, b); }
inline __m128d div (__m128d a, __m128d b) noexcept { return _mm_div_pd (a, b); }
inline __m128d abs (__m128d a) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), a); }
// The maximum and minimum return their second operand when either is not a
// number, so a broken lane stays broken as in the scalar comparisons.
inline __m128d clampTo (__m128d a, double limit) noexcept
{
    return _mm_min_pd (_mm_set1_pd (limit), _mm_max_pd (_mm_set1_pd (-limit), a));
}
inline __m128d lessThan (__m128d a, __m128d b) noexcept { return _mm_cmplt_pd (a, b); }
inline bool noLane (__m128d mask) noexcept { return _mm_movemask_pd (mask) == 0; }
inline __m128d select (__m128d mask, __m128d yes, __m128d no) noexcept
{
    return _mm_or_pd (_mm_and_pd (mask, yes), _mm_andnot_pd (mask, no));
}
/** 2^k for whole k + 1023 + 2^52: shifting left by 52 keeps the same low
    bits the scalar mask does. */
inline __m128d powerOfTwo (__m128d biased) noexcept
{
    return _mm_castsi128_pd (_mm_slli_epi64 (_mm_castpd_si128 (biased), 52));
}

 #if TV_VOICE_AVX2
  #define TV_WIDE [[gnu::target ("avx2")]] inline
TV_WIDE __m256d splatLike (__m256d, double x) noexcept { return _mm256_set1_pd (x); }
TV_WIDE __m256d add (__m256d a, __m256d b) noexcept { return _mm256_add_pd (a, b); }
TV_WIDE __m256d sub (__m256d a, __m256d b) noexcept { return _mm256_sub_pd (a, b); }
TV_WIDE __m256d mul (__m256d a, __m256d b) noexcept { return _mm256_mul_pd (a, b); }
TV_WIDE __m256d div (__m256d a, __m256d b) noexcept { return _mm256_div_pd (a, b); }
TV_WIDE __m256d abs (__m256d a) noexcept { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), a); }
TV_WIDE __m256d clampTo (__m256d a, double limit) noexcept
{
    return _mm256_min_pd (_mm256_set1_pd (limit), _mm256_max_pd (_mm256_set1_pd (-limit), a));
}
TV_WIDE __m256d lessThan (__m256d a, __m256d b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LT_OS); }
TV_WIDE bool noLane (__m256d mask) noexcept { return _mm256_movemask_pd (mask) == 0; }
TV_WIDE __m256d select (__m256d mask, __m256d yes, __m256d no) noexcept { return _mm256_blendv_pd (no, yes, mask); }
TV_WIDE __m256d powerOfTwo (__m256d biased) noexcept
{
    return _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_castpd_si256 (biased), 52));
}
 #endif

// The templates are only ever inlined into a function built for D's
// instruction set; GCC's note that passing a 32-byte vector to a function
// built without AVX would change the ABI does not apply to them. GCC gives
// it where the templates are instantiated, at the end of the including file,
// so it stays off from here on.
 #if defined(__GNUC__)
  #pragma GCC diagnostic ignored "-Wpsabi"
  // A Pack of vectors drops their may-alias attribute, which only matters
  // when memory is read through a vector pointer; it never is.
  #pragma GCC diagnostic ignored "-Wignored-attributes"
 #endif

/** N vectors taken through every step side by side. */
template <typename D, std::size_t N>
struct Pack
{
    D v[N];
};

template <typename D, std::size_t N, typename Op>
[[gnu::always_inline]] inline Pack<D, N> eachOf (Pack<D, N> a, Pack<D, N> b, Op op) noexcept
{
    Pack<D, N> r;
    for (std::size_t i = 0; i < N; ++i)
        r.v[i] = op (a.v[i], b.v[i]);
    return r;
}

template <typename D, std::size_t N>
[[gnu::always_inline]] inline Pack<D, N> splatLike (Pack<D, N> a, double x) noexcept
{
    const D one = splatLike (a.v[0], x);
    Pack<D, N> r;
    for (std::size_t i = 0; i < N; ++i)
        r.v[i] = one;
    return r;
}
template <typename D, std::size_t N>
[[gnu::always_inline]] inline Pack<D, N> add (Pack<D, N> a, Pack<D, N> b) noexcept
{
    return eachOf (a, b, [] (D x, D y) { return add (x, y); });
}
template <typename D, std::size_t N>
[[gnu::always_inline]] inline Pack<D, N> sub (Pack<D, N> a, Pack<D, N> b) noexcept
{
    return eachOf (a, b, [] (D x, D y) { return sub (x, y); });
}
template <typename D, std::size_t N>
[[gnu::always_inline]] inline Pack<D, N> mul (Pack<D, N> a, Pack<D, N> b) noexcept
{
    return eachOf (a, b, [] (D x, D y) { return mul (x, y); });
}
template <typename D, std::size_t N>
[[gnu::always_inline]] inline Pack<D, N> div (Pack<D, N> a, Pack<D, N> b) noexcept
{
    return eachOf (a, b, [] (D x, D y) { return div (x, y); });
}
template <typename D, std::size_t N>
[[gnu::always_inline]] inline Pack<D, N> lessThan (Pack<D, N> a, Pack<D, N> b) noexcept
{
    return eachOf (a, b, [] (D x, D y) { return lessThan (x, y); });
}
template <typename D, std::size_t N>
[[gnu::always_inline]] inline Pack<D, N> abs (Pack<D, N> a) noexcept
{
    return eachOf (a, a, [] (D x, D) { return abs (x); });
}
template <typename D, std::size_t N>
[[gnu::always_inline]] inline Pack<D, N> clampTo (Pack<D, N> a, double limit) noexcept
{
    return eachOf (a, a, [limit] (D x, D) { return clampTo (x, limit); });
}
template <typename D, std::size_t N>
[[gnu::always_inline]] inline Pack<D, N> powerOfTwo (Pack<D, N> a) noexcept
{
    return eachOf (a, a, [] (D x, D) { return powerOfTwo (x); });
}
template <typename D, std::size_t N>
[[gnu::always_inline]] inline Pack<D, N> select (Pack<D, N> mask, Pack<D, N> yes, Pack<D, N> no) noexcept
{
    Pack<D, N> r;
    for (std::size_t i = 0; i < N; ++i)
        r.v[i] = select (mask.v[i], yes.v[i], no.v[i]);
    return r;
}
template <typename D, std::size_t N>
[[gnu::always_inline]] inline bool noLane (Pack<D, N> mask) noexcept
{
    bool none = true;
    for (std::size_t i = 0; i < N; ++i)
        none = none && noLane (mask.v[i]);
    return none;
}

template <typename D>
[[gnu::always_inline]] inline D nearestInteger (D v) noexcept
{
    const D shifter = splatLike (v, 6755399441055744.0);
    return sub (add (v, shifter), shifter);
}

template <typename D>
[[gnu::always_inline]] inline D expPrecise (D x) noexcept
{
    const auto c = [x] (double value) { return splatLike (x, value); };
    const D k = nearestInteger (mul (x, c (1.4426950408889634)));
    const D r = sub (sub (x, mul (k, c (0.6931471803691238))), mul (k, c (1.9082149292705877e-10)));

    D p = c (1.0 / 479001600.0);
    p = add (mul (p, r), c (1.0 / 39916800.0));
    p = add (mul (p, r), c (1.0 / 3628800.0));
    p = add (mul (p, r), c (1.0 / 362880.0));
    p = add (mul (p, r), c (1.0 / 40320.0));
    p = add (mul (p, r), c (1.0 / 5040.0));
    p = add (mul (p, r), c (1.0 / 720.0));
    p = add (mul (p, r), c (1.0 / 120.0));
    p = add (mul (p, r), c (1.0 / 24.0));
    p = add (mul (p, r), c (1.0 / 6.0));
    p = add (mul (p, r), c (0.5));
    p = add (mul (p, r), c (1.0));
    p = add (mul (p, r), c (1.0));

    return mul (p, powerOfTwo (add (add (k, c (1023.0)), c (4503599627370496.0))));
}

template <typename D>
[[gnu::always_inline]] inline D sinPrecise (D xd) noexcept
{
    const auto c = [xd] (double value) { return splatLike (xd, value); };
    const D k = nearestInteger (mul (xd, c (0.3183098861837907)));
    const D r = sub (xd, mul (k, c (3.141592653589793)));
    const D halfK = mul (k, c (0.5));
    const D odd = sub (halfK, nearestInteger (halfK));
    const D sign = sub (c (1.0), mul (c (4.0), abs (odd)));
    const D r2 = mul (r, r);

    D p = c (-1.0 / 121645100408832000.0);
    p = add (mul (p, r2), c (1.0 / 355687428096000.0));
    p = sub (mul (p, r2), c (1.0 / 1307674368000.0));
    p = add (mul (p, r2), c (1.0 / 6227020800.0));
    p = sub (mul (p, r2), c (1.0 / 39916800.0));
    p = add (mul (p, r2), c (1.0 / 362880.0));
    p = sub (mul (p, r2), c (1.0 / 5040.0));
    p = add (mul (p, r2), c (1.0 / 120.0));
    p = sub (mul (p, r2), c (1.0 / 6.0));
    p = add (mul (mul (p, r2), r), r);
    return mul (sign, p);
}

template <typename D>
[[gnu::always_inline]] inline D saturate (D d) noexcept
{
    const auto c = [d] (double value) { return splatLike (d, value); };
    const D e = expPrecise (mul (c (2.0), clampTo (d, 20.0)));
    const D viaExp = div (sub (e, c (1.0)), add (e, c (1.0)));
    const D small = lessThan (abs (d), c (0.0004));
    // The series is needed only next to 0, rarely in any of the lanes.
    if (noLane (small))
        return viaExp;
    const D series = sub (d, div (mul (mul (d, d), d), c (3.0)));
    return select (small, series, viaExp);
}

/** The value of each of N floats as a pack of doubles, and back. */
template <std::size_t N>
[[gnu::always_inline]] inline Pack<__m128d, N / 2> widen (const float* x) noexcept
{
    Pack<__m128d, N / 2> d;
    for (std::size_t i = 0; i < N / 4; ++i)
    {
        const __m128 f = _mm_loadu_ps (x + 4 * i);
        d.v[2 * i] = _mm_cvtps_pd (f);
        d.v[2 * i + 1] = _mm_cvtps_pd (_mm_movehl_ps (f, f));
    }
    return d;
}

template <std::size_t M>
[[gnu::always_inline]] inline void narrow (Pack<__m128d, M> d, float* out) noexcept
{
    for (std::size_t i = 0; i < M / 2; ++i)
        _mm_storeu_ps (out + 4 * i, _mm_movelh_ps (_mm_cvtpd_ps (d.v[2 * i]), _mm_cvtpd_ps (d.v[2 * i + 1])));
}

 #if TV_VOICE_AVX2
template <std::size_t N>
TV_WIDE Pack<__m256d, N / 4> widenWide (const float* x) noexcept
{
    Pack<__m256d, N / 4> d;
    for (std::size_t i = 0; i < N / 4; ++i)
        d.v[i] = _mm256_cvtps_pd (_mm_loadu_ps (x + 4 * i));
    return d;
}

template <std::size_t M>
TV_WIDE void narrow (Pack<__m256d, M> d, float* out) noexcept
{
    for (std::size_t i = 0; i < M; ++i)
        _mm_storeu_ps (out + 4 * i, _mm256_cvtpd_ps (d.v[i]));
}
 #endif

/** The lane functions on blockLength floats at a time (in and out may be
    the same), for a way of widening floats to doubles. */
template <typename Widen>
struct BlockFunctions
{
    /** sinPrecise of each. */
    [[gnu::always_inline]] static void sin (const float* x, float* out) noexcept { narrow (sinPrecise (Widen::of (x)), out); }
    /** saturate of each. */
    [[gnu::always_inline]] static void saturate (const float* x, float* out) noexcept { narrow (lanes::saturate (Widen::of (x)), out); }
    /** (float) expPrecise ((double) x) of each. */
    [[gnu::always_inline]] static void exp (const float* x, float* out) noexcept { narrow (expPrecise (Widen::of (x)), out); }
    /** exp2Precise of each. */
    [[gnu::always_inline]] static void exp2 (const float* y, float* out) noexcept
    {
        const auto d = Widen::of (y);
        narrow (expPrecise (mul (d, splatLike (d, 0.6931471805599453))), out);
    }
};
} // namespace lanes

/** The double-precision lane functions as the voice's render uses them: two
    SSE2 registers per four floats. */
struct NarrowLanes
{
    struct Widen
    {
        [[gnu::always_inline]] static auto of (const float* x) noexcept { return lanes::widen<blockLength> (x); }
    };
    using Block = lanes::BlockFunctions<Widen>;
    static void sin (const float* x, float* out) noexcept { Block::sin (x, out); }
    static void saturate (const float* x, float* out) noexcept { Block::saturate (x, out); }
    static void exp (const float* x, float* out) noexcept { Block::exp (x, out); }
    static void exp2 (const float* y, float* out) noexcept { Block::exp2 (y, out); }
};

 #if TV_VOICE_AVX2
/** The same with the four doubles of four floats in one AVX2 register. The
    render built around these is selected at run time, so the library still
    runs on any x86-64 processor. */
struct WideLanes
{
    struct Widen
    {
        TV_WIDE static auto of (const float* x) noexcept { return lanes::widenWide<blockLength> (x); }
    };
    using Block = lanes::BlockFunctions<Widen>;
    TV_WIDE static void sin (const float* x, float* out) noexcept { Block::sin (x, out); }
    TV_WIDE static void saturate (const float* x, float* out) noexcept { Block::saturate (x, out); }
    TV_WIDE static void exp (const float* x, float* out) noexcept { Block::exp (x, out); }
    TV_WIDE static void exp2 (const float* y, float* out) noexcept { Block::exp2 (y, out); }
};
  #undef TV_WIDE

/** True where the processor runs the AVX2 render; tests turn it off to
    compare the two. Message or test thread; the render reads it. */
bool wideLanesAvailable() noexcept;
void setWideLanesAllowed (bool allowed) noexcept;
bool wideLanesInUse() noexcept;
 #endif
#else
 #define TV_VOICE_AVX2 0

/** The lane functions one value at a time, where there are no SSE2 lanes. */
struct NarrowLanes
{
    template <typename Fn>
    static void each (const float* x, float* out, Fn fn) noexcept
    {
        for (int i = 0; i < blockLength; ++i)
            out[i] = fn (x[i]);
    }

    static void sin (const float* x, float* out) noexcept { each (x, out, [] (float v) { return sinPrecise (v); }); }
    static void saturate (const float* x, float* out) noexcept
    {
        each (x, out, [] (float v) { return voicekernels::saturate (v); });
    }
    static void exp (const float* x, float* out) noexcept
    {
        each (x, out, [] (float v) { return (float) expPrecise ((double) v); });
    }
    static void exp2 (const float* y, float* out) noexcept { each (y, out, [] (float v) { return exp2Precise (v); }); }
};
#endif

inline float limit01 (float x) noexcept
{
    return std::min (std::max (x, 0.0f), 1.0f);
}

} // namespace tv::voicekernels
