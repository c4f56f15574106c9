// The C library's float sine on vector lanes. The steps below follow what
// glibc 2.36's sinf does on x86-64 (its two builds, read from the machine
// code that runs): double-precision range reduction, then an odd polynomial
// for the sine or an even one for the cosine of the reduced argument, then a
// rounding to float. Every double operation is done in the same order, and
// fused exactly where the library fuses, so each lane gives the library's
// bits; values the lanes do not cover go through std::sin.

#include "ui/look/LaneSine.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>

#if TV_LANE_SINE
#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif
#include <immintrin.h>
#endif

namespace tvui::laneSine
{
namespace
{
void librarySines (const float* in, float* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = std::sin (in[i]);
}

#if TV_LANE_SINE
// The library's constants: 2/π × 2^24, π/2, the cosine polynomial c0..c4 and
// the sine polynomial s1..s3 (odd powers from x^3), π × 2^-62 and the bits of
// 4/π for the long reduction.
constexpr double hpiInv = 0x1.45f306dc9c883p+23, hpi = 0x1.921fb54442d18p+0;
constexpr double c0 = 1.0, c1 = -0x1.ffffffd0c621cp-2, c2 = 0x1.55553e1068f19p-5, c3 = -0x1.6c087e89a359dp-10,
                 c4 = 0x1.99343027bf8c3p-16;
constexpr double s1 = -0x1.555545995a603p-3, s2 = 0x1.1107605230bc4p-7, s3 = -0x1.994eb3774cf24p-13;
constexpr double pi63 = 0x1.921fb54442d18p-62;
constexpr uint32_t invPio4[24] = { 0xa2,       0xa2f9,     0xa2f983,   0xa2f9836e, 0xf9836e4e, 0x836e4e44,
                                   0x6e4e4415, 0x4e441529, 0x441529fc, 0x1529fc27, 0x29fc2757, 0xfc2757d1,
                                   0x2757d1f5, 0x57d1f534, 0xd1f534dd, 0xf534ddc0, 0x34ddc0db, 0xddc0db62,
                                   0xc0db6295, 0xdb629599, 0x6295993c, 0x95993c43, 0x993c4390, 0x3c439041 };

// The library sorts by the top eleven bits of the float's magnitude (its
// exponent and three mantissa bits): below 0x398
// (|y| < 2^-12) it returns y itself; up to 0x42e (|y| < 120) it reduces by
// rounding y × 2/π (below 0x3f4, |y| < 0.75, it does not reduce, which is
// the same as reducing by 0 quadrants); up to 0x7f7 it reduces with integer
// arithmetic; the rest are infinities and NaNs.
constexpr int shortLow = 0x398, shortEnd = 0x42f, finiteEnd = 0x7f8;

int topBits (uint32_t bits)
{
    return (int) ((bits >> 20) & 0x7ff);
}

/** Four lanes' reduced arguments, the quadrant that picks sine (even) or
    cosine (odd), and the one that picks the signs (the quadrant plus the sign
    of y for the long reduction, which works on |y|). */
struct Lanes
{
    alignas (32) double x[4];
    alignas (16) int32_t quadrant[4];
    alignas (16) int32_t signQuadrant[4];
};

/** The long reduction of |y| (y's bits) to x × π/2 quadrants plus a
    remainder, in integer arithmetic on 4/π's bits. */
double reduceLong (uint32_t bits, int32_t& quadrant)
{
    const uint32_t* arr = invPio4 + ((bits >> 26) & 15);
    const uint32_t mantissa = ((bits & 0x7fffff) | 0x800000) << ((bits >> 23) & 7);
    uint64_t res0 = (uint32_t) (mantissa * arr[0]);
    const uint64_t res1 = (uint64_t) mantissa * arr[4];
    const uint64_t res2 = (uint64_t) mantissa * arr[8];
    res0 = (res2 >> 32) | (res0 << 32);
    res0 += res1;
    const uint64_t n = (res0 + (1ULL << 61)) >> 62;
    res0 -= n << 62;
    quadrant = (int32_t) n;
    return (double) (int64_t) res0 * pi63;
}

/** Puts the lanes of y outside the short reduction's range into lanes:
    finite large ones reduced the long way, the others (tiny, infinite, NaN)
    zeroed. Returns a mask of those others, which std::sin must do. */
unsigned reduceOtherLanes (const float* y, Lanes& lanes)
{
    unsigned library = 0;
    for (int j = 0; j < 4; ++j)
    {
        uint32_t bits;
        std::memcpy (&bits, y + j, sizeof bits);
        const int top = topBits (bits);
        if (top >= shortLow && top < shortEnd)
            continue;
        if (top >= shortEnd && top < finiteEnd)
        {
            int32_t n = 0;
            lanes.x[j] = reduceLong (bits, n);
            lanes.quadrant[j] = n;
            lanes.signQuadrant[j] = n + (int32_t) (bits >> 31);
        }
        else
        {
            library |= 1u << j;
            lanes.x[j] = 0.0;
            lanes.quadrant[j] = lanes.signQuadrant[j] = 0;
        }
    }
    return library;
}

/** The four values from in + i on (fewer at the end, padded with 1, which
    takes the short way). */
struct Block
{
    alignas (16) float y[4];
    size_t n;
};

Block loadBlock (const float* in, size_t i, size_t count)
{
    Block block;
    block.n = count - i < 4 ? count - i : 4;
    if (block.n == 4)
    {
        _mm_store_ps (block.y, _mm_loadu_ps (in + i));
        return block;
    }
    for (size_t j = 0; j < 4; ++j)
        block.y[j] = j < block.n ? in[i + j] : 1.0f;
    return block;
}

/** Stores the block's results, with std::sin for the lanes in library. */
void storeBlock (const Block& block, float* result, unsigned library, float* out)
{
    for (int j = 0; library != 0 && j < 4; ++j)
        if ((library >> j) & 1u)
            result[j] = std::sin (block.y[j]);
    if (block.n == 4)
        _mm_storeu_ps (out, _mm_load_ps (result));
    else
        for (size_t j = 0; j < block.n; ++j)
            out[j] = result[j];
}

bool shortLanes (__m128i bits)
{
    const auto top = _mm_and_si128 (_mm_srli_epi32 (bits, 20), _mm_set1_epi32 (0x7ff));
    const auto inside = _mm_and_si128 (_mm_cmpgt_epi32 (top, _mm_set1_epi32 (shortLow - 1)),
                                       _mm_cmpgt_epi32 (_mm_set1_epi32 (shortEnd), top));
    return _mm_movemask_ps (_mm_castsi128_ps (inside)) == 0xf;
}

// The build without fused multiply-adds, two doubles per SSE2 register.
// Each polynomial step is a multiply then an add, as the library does them.

__m128d plainMulAdd (__m128d a, __m128d b, __m128d c)
{
    return _mm_add_pd (_mm_mul_pd (a, b), c);
}

/** Quadrants q0, q1 (low two int32 lanes) widened to 64-bit lane masks of
    the given bit. */
__m128i plainBitMask (__m128i quadrants, int bit)
{
    const auto wide = _mm_shuffle_epi32 (quadrants, _MM_SHUFFLE (1, 1, 0, 0));
    const auto b = _mm_set1_epi32 (bit);
    return _mm_cmpeq_epi32 (_mm_and_si128 (wide, b), b);
}

__m128d plainPolynomials (__m128d x, __m128i quadrant, __m128i signQuadrant)
{
    const auto signBit = _mm_set1_pd (-0.0);
    // The sine is negated in sign quadrants 1 and 2, the cosine in 2 and 3.
    const auto sineNegative = _mm_castsi128_pd (_mm_xor_si128 (plainBitMask (signQuadrant, 1), plainBitMask (signQuadrant, 2)));
    const auto cosineNegative = _mm_castsi128_pd (plainBitMask (signQuadrant, 2));
    const auto odd = _mm_castsi128_pd (plainBitMask (quadrant, 1));

    const auto x2 = _mm_mul_pd (x, x);
    const auto xs = _mm_xor_pd (x, _mm_and_pd (sineNegative, signBit));
    const auto x3 = _mm_mul_pd (xs, x2);
    const auto sTail = plainMulAdd (x2, _mm_set1_pd (s3), _mm_set1_pd (s2));
    const auto x7 = _mm_mul_pd (x3, x2);
    const auto sHead = plainMulAdd (x3, _mm_set1_pd (s1), xs);
    const auto sine = plainMulAdd (sTail, x7, sHead);

    const auto x4 = _mm_mul_pd (x2, x2);
    const auto cHead = plainMulAdd (x2, _mm_set1_pd (c1), _mm_set1_pd (c0));
    const auto cTail = plainMulAdd (x2, _mm_set1_pd (c4), _mm_set1_pd (c3));
    const auto x6 = _mm_mul_pd (x4, x2);
    const auto c = plainMulAdd (x4, _mm_set1_pd (c2), cHead);
    const auto cosine = _mm_xor_pd (plainMulAdd (cTail, x6, c), _mm_and_pd (cosineNegative, signBit));

    return _mm_or_pd (_mm_and_pd (odd, cosine), _mm_andnot_pd (odd, sine));
}

/** The short reduction of four lanes, in two halves. */
void plainReduce (__m128 y, __m128d (&x)[2], __m128i (&quadrant)[2])
{
    x[0] = _mm_cvtps_pd (y);
    x[1] = _mm_cvtps_pd (_mm_movehl_ps (y, y));
    for (int h = 0; h < 2; ++h)
    {
        const auto r = _mm_mul_pd (x[h], _mm_set1_pd (hpiInv));
        quadrant[h] = _mm_srai_epi32 (_mm_add_epi32 (_mm_cvttpd_epi32 (r), _mm_set1_epi32 (0x800000)), 24);
        x[h] = _mm_sub_pd (x[h], _mm_mul_pd (_mm_cvtepi32_pd (quadrant[h]), _mm_set1_pd (hpi)));
    }
}

__m128 plainFinish (const __m128d (&x)[2], const __m128i (&quadrant)[2], const __m128i (&signQuadrant)[2])
{
    const auto low = _mm_cvtpd_ps (plainPolynomials (x[0], quadrant[0], signQuadrant[0]));
    const auto high = _mm_cvtpd_ps (plainPolynomials (x[1], quadrant[1], signQuadrant[1]));
    return _mm_movelh_ps (low, high);
}

/** A block with lanes outside the short range, or fewer than four. */
void plainBlock (const Block& block, float* out)
{
    __m128d x[2];
    __m128i quadrant[2];
    plainReduce (_mm_load_ps (block.y), x, quadrant);

    Lanes lanes;
    _mm_store_pd (lanes.x, x[0]);
    _mm_store_pd (lanes.x + 2, x[1]);
    const auto q = _mm_unpacklo_epi64 (quadrant[0], quadrant[1]);
    _mm_store_si128 (reinterpret_cast<__m128i*> (lanes.quadrant), q);
    _mm_store_si128 (reinterpret_cast<__m128i*> (lanes.signQuadrant), q);
    const unsigned library = reduceOtherLanes (block.y, lanes);

    const auto qLoaded = _mm_load_si128 (reinterpret_cast<const __m128i*> (lanes.quadrant));
    const auto sLoaded = _mm_load_si128 (reinterpret_cast<const __m128i*> (lanes.signQuadrant));
    const __m128d xLoaded[2] = { _mm_load_pd (lanes.x), _mm_load_pd (lanes.x + 2) };
    const __m128i quadrants[2] = { qLoaded, _mm_srli_si128 (qLoaded, 8) };
    const __m128i signQuadrants[2] = { sLoaded, _mm_srli_si128 (sLoaded, 8) };

    alignas (16) float result[4];
    _mm_store_ps (result, plainFinish (xLoaded, quadrants, signQuadrants));
    storeBlock (block, result, library, out);
}

void plainSines (const float* in, float* out, size_t count)
{
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const auto y = _mm_loadu_ps (in + i);
        if (! shortLanes (_mm_castps_si128 (y)))
        {
            plainBlock (loadBlock (in, i, count), out + i);
            continue;
        }
        __m128d x[2];
        __m128i quadrant[2];
        plainReduce (y, x, quadrant);
        _mm_storeu_ps (out + i, plainFinish (x, quadrant, quadrant));
    }
    if (i < count)
        plainBlock (loadBlock (in, i, count), out + i);
}

// The build with fused multiply-adds, four doubles per AVX2 register. Every
// operation is an explicit intrinsic so that the compiler fuses nothing the
// library does not.

#define TV_FUSED_TARGET __attribute__ ((target ("avx2,fma")))

TV_FUSED_TARGET __m256i fusedBitMask (__m128i quadrants, int bit)
{
    const auto b = _mm256_set1_epi64x (bit);
    return _mm256_cmpeq_epi64 (_mm256_and_si256 (_mm256_cvtepi32_epi64 (quadrants), b), b);
}

/** plainPolynomials' steps, fused where the library's FMA build fuses them:
    written out again rather than shared, since each must be compiled for
    its own instruction set. */
TV_FUSED_TARGET __m256d fusedPolynomials (__m256d x, __m128i quadrant, __m128i signQuadrant)
{
    const auto signBit = _mm256_set1_pd (-0.0);
    const auto sineNegative = _mm256_castsi256_pd (_mm256_xor_si256 (fusedBitMask (signQuadrant, 1), fusedBitMask (signQuadrant, 2)));
    const auto cosineNegative = _mm256_castsi256_pd (fusedBitMask (signQuadrant, 2));
    const auto odd = _mm256_castsi256_pd (fusedBitMask (quadrant, 1));

    const auto x2 = _mm256_mul_pd (x, x);
    const auto xs = _mm256_xor_pd (x, _mm256_and_pd (sineNegative, signBit));
    const auto x3 = _mm256_mul_pd (xs, x2);
    const auto sTail = _mm256_fmadd_pd (x2, _mm256_set1_pd (s3), _mm256_set1_pd (s2));
    const auto x7 = _mm256_mul_pd (x3, x2);
    const auto sHead = _mm256_fmadd_pd (x3, _mm256_set1_pd (s1), xs);
    const auto sine = _mm256_fmadd_pd (sTail, x7, sHead);

    const auto x4 = _mm256_mul_pd (x2, x2);
    const auto cHead = _mm256_fmadd_pd (x2, _mm256_set1_pd (c1), _mm256_set1_pd (c0));
    const auto cTail = _mm256_fmadd_pd (x2, _mm256_set1_pd (c4), _mm256_set1_pd (c3));
    const auto x6 = _mm256_mul_pd (x4, x2);
    const auto c = _mm256_fmadd_pd (x4, _mm256_set1_pd (c2), cHead);
    const auto cosine = _mm256_xor_pd (_mm256_fmadd_pd (cTail, x6, c), _mm256_and_pd (cosineNegative, signBit));

    return _mm256_blendv_pd (sine, cosine, odd);
}

/** The short reduction of four lanes. */
TV_FUSED_TARGET __m256d fusedReduce (__m128 y, __m128i& quadrant)
{
    const auto x = _mm256_cvtps_pd (y);
    const auto r = _mm256_mul_pd (x, _mm256_set1_pd (hpiInv));
    quadrant = _mm_srai_epi32 (_mm_add_epi32 (_mm256_cvttpd_epi32 (r), _mm_set1_epi32 (0x800000)), 24);
    return _mm256_fnmadd_pd (_mm256_cvtepi32_pd (quadrant), _mm256_set1_pd (hpi), x);
}

TV_FUSED_TARGET inline __m256i fusedLoad (const uint32_t* words)
{
    return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (words));
}

/** The words of an eight-word table at the lanes' indices modulo 8. */
TV_FUSED_TARGET inline __m128i fusedLookUp (__m256i table, __m128i index)
{
    return _mm256_castsi256_si128 (_mm256_permutevar8x32_epi32 (table, _mm256_castsi128_si256 (index)));
}

/** below where the lane's index is under from, above elsewhere. */
TV_FUSED_TARGET inline __m128i fusedPick (__m128i below, __m128i above, __m128i index, int from)
{
    return _mm_blendv_epi8 (below, above, _mm_cmpgt_epi32 (index, _mm_set1_epi32 (from - 1)));
}

/** reduceLong on four lanes' |y| (y's bits), with the same integer steps:
    a texture whose clock has run for some minutes asks for sines of
    arguments past 120 in most of its pixels. */
TV_FUSED_TARGET inline __attribute__ ((always_inline)) __m256d fusedReduceLong (__m128i bits, __m128i& quadrant)
{
    // The three words of 4/π each lane starts at, at, at + 4 and at + 8:
    // looked up in the table's three eight-word thirds, which costs less
    // than gathers.
    const auto at = _mm_and_si128 (_mm_srli_epi32 (bits, 26), _mm_set1_epi32 (15));
    const auto t0 = fusedLoad (invPio4), t1 = fusedLoad (invPio4 + 8), t2 = fusedLoad (invPio4 + 16);
    const auto at4 = _mm_add_epi32 (at, _mm_set1_epi32 (4));
    const auto p1 = fusedLookUp (t1, at);
    const auto arr0 = fusedPick (fusedLookUp (t0, at), p1, at, 8);
    const auto arr8 = fusedPick (p1, fusedLookUp (t2, at), at, 8);
    const auto arr4 = fusedPick (fusedPick (fusedLookUp (t0, at4), fusedLookUp (t1, at4), at4, 8), fusedLookUp (t2, at4), at4, 16);
    const auto mantissa = _mm_sllv_epi32 (_mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x7fffff)), _mm_set1_epi32 (0x800000)),
                                          _mm_and_si128 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (7)));

    const auto wide = _mm256_cvtepu32_epi64 (mantissa);
    const auto res1 = _mm256_mul_epu32 (wide, _mm256_cvtepu32_epi64 (arr4));
    const auto res2 = _mm256_mul_epu32 (wide, _mm256_cvtepu32_epi64 (arr8));
    auto res0 = _mm256_or_si256 (_mm256_srli_epi64 (res2, 32), _mm256_slli_epi64 (_mm256_cvtepu32_epi64 (_mm_mullo_epi32 (mantissa, arr0)), 32));
    res0 = _mm256_add_epi64 (res0, res1);
    const auto n = _mm256_srli_epi64 (_mm256_add_epi64 (res0, _mm256_set1_epi64x ((long long) (1ULL << 61))), 62);
    res0 = _mm256_sub_epi64 (res0, _mm256_slli_epi64 (n, 62));

    // The low halves of the 64-bit lanes, then the high ones.
    const auto halves = _mm256_setr_epi32 (0, 2, 4, 6, 1, 3, 5, 7);
    quadrant = _mm256_castsi256_si128 (_mm256_permutevar8x32_epi32 (n, halves));
    const auto parts = _mm256_permutevar8x32_epi32 (res0, halves);

    // (double) res0 as the library's one conversion rounds it: the signed
    // high half times 2^32 plus 2^31 is exact, and so is the low half less
    // 2^31, so their sum is the only rounding.
    const auto high = _mm256_add_pd (_mm256_mul_pd (_mm256_cvtepi32_pd (_mm256_extracti128_si256 (parts, 1)), _mm256_set1_pd (0x1p32)),
                                     _mm256_set1_pd (0x1p31));
    const auto low = _mm256_cvtepi32_pd (_mm_xor_si128 (_mm256_castsi256_si128 (parts), _mm_set1_epi32 (INT32_MIN)));
    return _mm256_mul_pd (_mm256_add_pd (high, low), _mm256_set1_pd (pi63));
}

/** Reduces four lanes, those in the short range and the finite ones past
    it, into x and the quadrants; the others (tiny, infinite, NaN) are left
    zero there and returned as a mask, for std::sin. */
TV_FUSED_TARGET inline __attribute__ ((always_inline)) unsigned fusedReduceLanes (__m128 y, __m256d& x, __m128i& quadrant,
                                                                                 __m128i& signQuadrant)
{
    const auto bits = _mm_castps_si128 (y);
    const auto top = _mm_and_si128 (_mm_srli_epi32 (bits, 20), _mm_set1_epi32 (0x7ff));
    const auto isLong = _mm_and_si128 (_mm_cmpgt_epi32 (top, _mm_set1_epi32 (shortEnd - 1)), _mm_cmpgt_epi32 (_mm_set1_epi32 (finiteEnd), top));
    const auto longLanes = _mm_movemask_ps (_mm_castsi128_ps (isLong));
    if (longLanes == 0xf)
    {
        x = fusedReduceLong (bits, quadrant);
        signQuadrant = _mm_add_epi32 (quadrant, _mm_srli_epi32 (bits, 31));
        return 0;
    }

    x = fusedReduce (y, quadrant);
    signQuadrant = quadrant;
    const auto isShort = _mm_and_si128 (_mm_cmpgt_epi32 (top, _mm_set1_epi32 (shortLow - 1)), _mm_cmpgt_epi32 (_mm_set1_epi32 (shortEnd), top));
    if (longLanes != 0)
    {
        __m128i longQuadrant;
        const auto longX = fusedReduceLong (bits, longQuadrant);
        x = _mm256_blendv_pd (x, longX, _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (isLong)));
        quadrant = _mm_blendv_epi8 (quadrant, longQuadrant, isLong);
        signQuadrant = _mm_blendv_epi8 (signQuadrant, _mm_add_epi32 (longQuadrant, _mm_srli_epi32 (bits, 31)), isLong);
    }

    const auto covered = _mm_or_si128 (isShort, isLong);
    const auto library = (unsigned) _mm_movemask_ps (_mm_castsi128_ps (covered)) ^ 0xfu;
    if (library != 0)
    {
        x = _mm256_and_pd (x, _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (covered)));
        quadrant = _mm_and_si128 (quadrant, covered);
        signQuadrant = _mm_and_si128 (signQuadrant, covered);
    }
    return library;
}

/** A block with lanes that std::sin must do, or fewer than four. */
TV_FUSED_TARGET void fusedBlock (const Block& block, float* out)
{
    __m256d x;
    __m128i quadrant, signQuadrant;
    const auto library = fusedReduceLanes (_mm_load_ps (block.y), x, quadrant, signQuadrant);
    alignas (16) float result[4];
    _mm_store_ps (result, _mm256_cvtpd_ps (fusedPolynomials (x, quadrant, signQuadrant)));
    storeBlock (block, result, library, out);
}

/** Whole blocks from i on while they hold a lane outside the short range;
    returns where a block of short lanes only starts, or the last whole
    block's end. A texture whose clock has run for some minutes asks for
    whole rows of sines past 120. */
TV_FUSED_TARGET size_t fusedOtherBlocks (const float* in, float* out, size_t i, size_t count)
{
    for (; i + 4 <= count; i += 4)
    {
        const auto y = _mm_loadu_ps (in + i);
        if (shortLanes (_mm_castps_si128 (y)))
            break;
        __m256d x;
        __m128i quadrant, signQuadrant;
        if (fusedReduceLanes (y, x, quadrant, signQuadrant) != 0)
        {
            fusedBlock (loadBlock (in, i, count), out + i);
            continue;
        }
        _mm_storeu_ps (out + i, _mm256_cvtpd_ps (fusedPolynomials (x, quadrant, signQuadrant)));
    }
    return i;
}

TV_FUSED_TARGET void fusedSines (const float* in, float* out, size_t count)
{
    size_t i = 0;
    while (i + 4 <= count)
    {
        const auto y = _mm_loadu_ps (in + i);
        if (! shortLanes (_mm_castps_si128 (y)))
        {
            i = fusedOtherBlocks (in, out, i, count);
            continue;
        }
        __m128i quadrant;
        const auto x = fusedReduce (y, quadrant);
        _mm_storeu_ps (out + i, _mm256_cvtpd_ps (fusedPolynomials (x, quadrant, quadrant)));
        i += 4;
    }
    if (i < count)
        fusedBlock (loadBlock (in, i, count), out + i);
}

// A sine that need not be the library's: within nearError of it, eight
// floats at a time. x = k π + r with k = round (x / π) and |r| about π/2 at
// most, and sin x = ±sin r. The reduction subtracts k π in three float
// parts with fused multiply-adds: the first leaves a multiple of x's own
// step, which a float holds exactly, so only the later two round, each by
// at most half of r's step. The polynomial is the Taylor series to r^13,
// whose first term left out is under 7e-10 at π/2; its float roundings,
// the largest part of the distance, stay under 2e-7 there.

#define TV_NEAR_TARGET __attribute__ ((target ("avx2,fma")))

constexpr float nearPi1 = 0x1.921fb6p+1f, nearPi2 = -0x1.777a5cp-24f, nearPi3 = -0x1.ee59dap-49f; // π in three parts
constexpr float nearInvPi = 0x1.45f306p-2f;

TV_NEAR_TARGET inline __m256 nearEight (__m256 x)
{
    const auto k = _mm256_round_ps (_mm256_mul_ps (x, _mm256_set1_ps (nearInvPi)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    auto r = _mm256_fnmadd_ps (k, _mm256_set1_ps (nearPi1), x);
    r = _mm256_fnmadd_ps (k, _mm256_set1_ps (nearPi2), r);
    r = _mm256_fnmadd_ps (k, _mm256_set1_ps (nearPi3), r);
    const auto z = _mm256_mul_ps (r, r);

    auto p = _mm256_fmadd_ps (z, _mm256_set1_ps (1.0f / 6227020800.0f), _mm256_set1_ps (-1.0f / 39916800.0f));
    p = _mm256_fmadd_ps (z, p, _mm256_set1_ps (1.0f / 362880.0f));
    p = _mm256_fmadd_ps (z, p, _mm256_set1_ps (-1.0f / 5040.0f));
    p = _mm256_fmadd_ps (z, p, _mm256_set1_ps (1.0f / 120.0f));
    p = _mm256_fmadd_ps (z, p, _mm256_set1_ps (-1.0f / 6.0f));
    const auto sine = _mm256_fmadd_ps (_mm256_mul_ps (r, z), p, r);

    // Odd k negates: its lowest bit into the sign.
    const auto sign = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_cvtps_epi32 (k), 31));

    // Beyond the limit, and for infinities and NaNs, NaN.
    const auto inside = _mm256_cmp_ps (_mm256_andnot_ps (_mm256_set1_ps (-0.0f), x), _mm256_set1_ps (nearLimit), _CMP_LE_OQ);
    return _mm256_or_ps (_mm256_xor_ps (sine, sign), _mm256_andnot_ps (inside, _mm256_set1_ps (std::nanf (""))));
}

TV_NEAR_TARGET void nearSines (const float* in, float* out, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps (out + i, nearEight (_mm256_loadu_ps (in + i)));
    if (i < count)
    {
        float block[8] = {};
        std::memcpy (block, in + i, (count - i) * sizeof (float));
        _mm256_storeu_ps (block, nearEight (_mm256_loadu_ps (block)));
        std::memcpy (out + i, block, (count - i) * sizeof (float));
    }
}

bool cpuRunsFused()
{
    // What the library's own choice asks for: FMA and AVX2 both usable.
    return __builtin_cpu_supports ("fma") && __builtin_cpu_supports ("avx2");
}

#if defined(__GLIBC__)
/** Whether the variant gives std::sin's bits on probe values: the only
    floats whose sines the library's two builds round differently (all 2^32
    were tried), so that the probes tell which build runs, and values spread
    over both reductions and on quadrant boundaries. */
bool agreesWithLibrary (Variant variant)
{
    constexpr uint32_t buildsDisagree[] = { 0x4255b0a9u, 0x42a35c07u, 0x42a35d44u, 0x42a97360u, 0x42cf5854u, 0x42e87a55u };
    constexpr size_t spread = 1024, count = spread + 2 * std::size (buildsDisagree);
    float probes[count], ours[count];
    uint32_t state = 0x9e3779b9u;
    for (size_t i = 0; i < spread; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const float unit = (float) (state >> 8) * 0x1p-24f;
        const float spans[4] = { 1.0f, 8.0f, 120.0f, 40000.0f };
        probes[i] = i % 16 == 5 ? (float) ((double) (i / 16) * hpi * 0.5) : (unit - 0.5f) * 2.0f * spans[i % 4];
    }
    for (size_t i = 0; i < std::size (buildsDisagree); ++i)
    {
        std::memcpy (probes + spread + 2 * i, buildsDisagree + i, sizeof (float));
        probes[spread + 2 * i + 1] = -probes[spread + 2 * i];
    }

    sinesWith (variant, probes, ours, count);
    for (size_t i = 0; i < count; ++i)
    {
        const float expected = std::sin (probes[i]);
        if (std::memcmp (&expected, ours + i, sizeof (float)) != 0)
            return false;
    }
    return true;
}
#endif

Variant choose()
{
#if ! defined(__GLIBC__)
    // No glibc to agree with: the build it would pick on this CPU.
    return runs (Variant::fused) ? Variant::fused : Variant::plain;
#else
    // Only this version's steps and constants are known here.
    if (std::strcmp (gnu_get_libc_version(), "2.36") != 0)
        return Variant::library;
    // The library picks the fused build on CPUs with FMA and AVX2, unless
    // told otherwise (e.g. by its tunables): the probes tell which it took.
    for (const auto candidate : { Variant::fused, Variant::plain })
        if (runs (candidate) && agreesWithLibrary (candidate))
            return candidate;
    return Variant::library;
#endif
}
#endif
} // namespace

bool runs (Variant variant)
{
#if TV_LANE_SINE
    if (variant == Variant::fused)
        return cpuRunsFused();
    return true;
#else
    return variant == Variant::library;
#endif
}

Variant active()
{
#if TV_LANE_SINE
    static const Variant variant = choose();
    return variant;
#else
    return Variant::library;
#endif
}

void sinesWith (Variant variant, const float* in, float* out, size_t count)
{
#if TV_LANE_SINE
    if (variant == Variant::fused)
        return fusedSines (in, out, count);
    if (variant == Variant::plain)
        return plainSines (in, out, count);
#endif
    (void) variant;
    librarySines (in, out, count);
}

void sines (const float* in, float* out, size_t count)
{
    sinesWith (active(), in, out, count);
}

bool nearRuns()
{
#if TV_LANE_SINE
    static const bool yes = cpuRunsFused() && active() != Variant::library;
    return yes;
#else
    return false;
#endif
}

void near (const float* in, float* out, size_t count)
{
#if TV_LANE_SINE
    nearSines (in, out, count);
#else
    (void) in;
    (void) out;
    (void) count;
#endif
}
} // namespace tvui::laneSine
