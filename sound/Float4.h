#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

// TV_FLOAT4_SSE2 may be set to 0 from outside to build the lane-by-lane path
// on an x86 machine too.
#ifndef TV_FLOAT4_SSE2
 #if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
  #define TV_FLOAT4_SSE2 1
 #else
  #define TV_FLOAT4_SSE2 0
 #endif
#endif

#if TV_FLOAT4_SSE2
 #include <emmintrin.h>
#endif

// Four floats worked on together: the synth voice's unison copies, its
// oscillator phases and its filter stages run side by side in one of these.
// SSE2 is part of every x86-64 processor, so no CPU check is needed; other
// processors get the same arithmetic one lane at a time. Every operation is
// the plain IEEE single-precision one, lane by lane, so a lane gives the same
// bits as the scalar expression written in the same order.
namespace tv::float4
{
#if TV_FLOAT4_SSE2
struct F4
{
    __m128 v;
};

inline F4 load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
inline void store (float* p, F4 a) noexcept { _mm_storeu_ps (p, a.v); }
inline F4 splat (float x) noexcept { return { _mm_set1_ps (x) }; }
inline F4 make (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
inline F4 operator+ (F4 a, F4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
inline F4 operator- (F4 a, F4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
inline F4 operator* (F4 a, F4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
inline F4 operator/ (F4 a, F4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }

/** Lane masks: all bits set where the comparison holds. */
inline F4 lessThan (F4 a, F4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
inline F4 atLeast (F4 a, F4 b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }
inline F4 greaterThan (F4 a, F4 b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }
inline F4 select (F4 mask, F4 yes, F4 no) noexcept
{
    return { _mm_or_ps (_mm_and_ps (mask.v, yes.v), _mm_andnot_ps (mask.v, no.v)) };
}
inline F4 keepWhere (F4 mask, F4 a) noexcept { return { _mm_and_ps (mask.v, a.v) }; }
inline F4 abs (F4 a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
inline bool allLanes (F4 mask) noexcept { return _mm_movemask_ps (mask.v) == 15; }
inline bool anyLane (F4 mask) noexcept { return _mm_movemask_ps (mask.v) != 0; }
inline F4 orMask (F4 a, F4 b) noexcept { return { _mm_or_ps (a.v, b.v) }; }

/** Lane masks from flags. */
inline F4 laneMask (bool a, bool b, bool c, bool d) noexcept
{
    return { _mm_castsi128_ps (_mm_setr_epi32 (a ? -1 : 0, b ? -1 : 0, c ? -1 : 0, d ? -1 : 0)) };
}

/** Four-lane vectors a0..a3 turned so that lane i of the result j is lane j
    of vector i. */
inline void transpose (F4& a0, F4& a1, F4& a2, F4& a3) noexcept { _MM_TRANSPOSE4_PS (a0.v, a1.v, a2.v, a3.v); }

/** [a0, a1, b0, b1]. */
inline F4 lowHalves (F4 a, F4 b) noexcept { return { _mm_movelh_ps (a.v, b.v) }; }
/** [a2, a3, a2, a3]. */
inline F4 highHalf (F4 a) noexcept { return { _mm_movehl_ps (a.v, a.v) }; }
#else
struct F4
{
    float v[4];
};

template <typename Op>
inline F4 lanewise (F4 a, F4 b, Op op) noexcept
{
    F4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = op (a.v[i], b.v[i]);
    return r;
}

inline float maskValue (bool on) noexcept
{
    const uint32_t bits = on ? 0xFFFFFFFFu : 0u;
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

inline uint32_t bitsOf (float f) noexcept
{
    uint32_t b;
    std::memcpy (&b, &f, sizeof (b));
    return b;
}

inline float floatOf (uint32_t b) noexcept
{
    float f;
    std::memcpy (&f, &b, sizeof (f));
    return f;
}

inline F4 load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
inline void store (float* p, F4 a) noexcept { std::memcpy (p, a.v, sizeof (a.v)); }
inline F4 splat (float x) noexcept { return { { x, x, x, x } }; }
inline F4 make (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
inline F4 operator+ (F4 a, F4 b) noexcept { return lanewise (a, b, [] (float x, float y) { return x + y; }); }
inline F4 operator- (F4 a, F4 b) noexcept { return lanewise (a, b, [] (float x, float y) { return x - y; }); }
inline F4 operator* (F4 a, F4 b) noexcept { return lanewise (a, b, [] (float x, float y) { return x * y; }); }
inline F4 operator/ (F4 a, F4 b) noexcept { return lanewise (a, b, [] (float x, float y) { return x / y; }); }
inline F4 lessThan (F4 a, F4 b) noexcept { return lanewise (a, b, [] (float x, float y) { return maskValue (x < y); }); }
inline F4 atLeast (F4 a, F4 b) noexcept { return lanewise (a, b, [] (float x, float y) { return maskValue (x >= y); }); }
inline F4 greaterThan (F4 a, F4 b) noexcept { return lanewise (a, b, [] (float x, float y) { return maskValue (x > y); }); }
inline F4 select (F4 mask, F4 yes, F4 no) noexcept
{
    F4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = floatOf ((bitsOf (mask.v[i]) & bitsOf (yes.v[i])) | (~bitsOf (mask.v[i]) & bitsOf (no.v[i])));
    return r;
}
inline F4 keepWhere (F4 mask, F4 a) noexcept { return select (mask, a, splat (0.0f)); }
inline F4 abs (F4 a) noexcept { return { { std::fabs (a.v[0]), std::fabs (a.v[1]), std::fabs (a.v[2]), std::fabs (a.v[3]) } }; }
inline bool allLanes (F4 mask) noexcept
{
    return bitsOf (mask.v[0]) != 0 && bitsOf (mask.v[1]) != 0 && bitsOf (mask.v[2]) != 0 && bitsOf (mask.v[3]) != 0;
}
inline bool anyLane (F4 mask) noexcept
{
    return (bitsOf (mask.v[0]) | bitsOf (mask.v[1]) | bitsOf (mask.v[2]) | bitsOf (mask.v[3])) != 0;
}
inline F4 orMask (F4 a, F4 b) noexcept
{
    F4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = floatOf (bitsOf (a.v[i]) | bitsOf (b.v[i]));
    return r;
}
inline F4 laneMask (bool a, bool b, bool c, bool d) noexcept
{
    return { { maskValue (a), maskValue (b), maskValue (c), maskValue (d) } };
}
inline void transpose (F4& a0, F4& a1, F4& a2, F4& a3) noexcept
{
    F4* rows[4] = { &a0, &a1, &a2, &a3 };
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            std::swap (rows[i]->v[j], rows[j]->v[i]);
}
inline F4 lowHalves (F4 a, F4 b) noexcept { return { { a.v[0], a.v[1], b.v[0], b.v[1] } }; }
inline F4 highHalf (F4 a) noexcept { return { { a.v[2], a.v[3], a.v[2], a.v[3] } }; }
#endif

inline float lane (F4 a, int i) noexcept
{
    float x[4];
    store (x, a);
    return x[i];
}

} // namespace tv::float4
