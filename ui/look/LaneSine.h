#pragma once

#include <cstddef>

// glibc's float sine, several values at a time and bit for bit.
//
// On x86-64 with glibc, std::sin (float) is glibc's sinf, which picks one of
// two builds when the library loads: one with fused multiply-adds (CPUs with
// FMA and AVX2) and one without. Both evaluate the same double-precision
// polynomials after the same range reduction, so the steps can be redone on
// vector lanes and give the very same float. Where the library or the CPU is
// not one this was checked against, every value goes through std::sin.
//
// On 64-bit Windows (MinGW) std::sin (float) goes through the x87 unit's
// long-double sine, about ten times the cost of the lanes for each value,
// so the lanes are used there too: they give glibc's floats, the build the
// CPU would pick.

#if defined(__x86_64__) && (defined(__GLIBC__) || (defined(_WIN64) && defined(__GNUC__)))
#define TV_LANE_SINE 1
#else
#define TV_LANE_SINE 0
#endif

namespace tvui::laneSine
{
/** Ways of working out the sine of a lane. */
enum class Variant
{
    library, ///< std::sin per value
    plain,   ///< the library's build without fused multiply-adds, redone on SSE2 lanes
    fused,   ///< the library's build with fused multiply-adds, redone on AVX2 lanes
};

/** out[i] = std::sin (in[i]) for i < count, bit for bit, with the variant
    that reproduces this process's library (chosen and checked once); on
    Windows, glibc's sinf of the build this CPU would run, with std::sin for
    infinities, NaNs and values under 2^-12 (whose sine is themselves). in
    and out may be the same array but must not otherwise overlap. */
void sines (const float* in, float* out, size_t count);

/** The variant sines() uses in this process: the one the library picks on
    this CPU, if the library is the version it was checked against and agrees
    with it on a set of probe values; library otherwise. On Windows the one
    glibc would pick on this CPU. */
Variant active();

/** Whether this CPU can run the variant (library and plain always can). */
bool runs (Variant variant);

/** sines() with the given variant, which must run on this CPU: for tests,
    which compare each variant with std::sin. */
void sinesWith (Variant variant, const float* in, float* out, size_t count);

/** Whether near() runs on this CPU (AVX2 and FMA) and sines() is one of the
    library's builds redone on lanes, so that the two are within
    nearError of each other. */
bool nearRuns();

/** The largest magnitude near() reduces; it gives NaN beyond it. */
constexpr float nearLimit = 1.0e5f;

/** How far near()'s values may lie from sines()': the library's are
    within about 6e-8 of the true sine, near()'s within about 2e-7; this
    leaves room. */
constexpr float nearError = 6.0e-7f;

/** out[i] close to the sine of in[i] for |in[i]| <= nearLimit, NaN beyond
    it and for infinities and NaNs: a float reduction and Taylor
    polynomial on eight lanes, about a quarter of the cost of sines().
    Only where nearRuns(). For callers that need the library's exact floats
    only where a result lies close to a boundary, and redo those values
    with sines(). in and out may be the same array but must not otherwise
    overlap. */
void near (const float* in, float* out, size_t count);
} // namespace tvui::laneSine
