#pragma once

#include <cstddef>

// The C library's float sine, several values at a time and bit for bit.
//
// On x86-64 with glibc, std::sin (float) is glibc's sinf, which picks one of
// two builds when the library loads: one with fused multiply-adds (CPUs with
// FMA and AVX2) and one without. Both evaluate the same double-precision
// polynomials after the same range reduction, so the steps can be redone on
// vector lanes and give the very same float. Where the library or the CPU is
// not one this was checked against, every value goes through std::sin.

#if defined(__GLIBC__) && defined(__x86_64__)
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
    that reproduces this process's library (chosen and checked once). in and
    out may be the same array but must not otherwise overlap. */
void sines (const float* in, float* out, size_t count);

/** The variant sines() uses in this process: the one the library picks on
    this CPU, if the library is the version it was checked against and agrees
    with it on a set of probe values; library otherwise. */
Variant active();

/** Whether this CPU can run the variant (library and plain always can). */
bool runs (Variant variant);

/** sines() with the given variant, which must run on this CPU: for tests,
    which compare each variant with std::sin. */
void sinesWith (Variant variant, const float* in, float* out, size_t count);
} // namespace tvui::laneSine
