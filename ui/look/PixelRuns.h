#pragma once

// Runs of ARGB pixels blended with one colour, byte for byte as JUCE's
// PixelARGB::blend does it one pixel at a time.

#include <juce_graphics/juce_graphics.h>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define TV_PIXEL_RUNS_SSE2 1
#else
 #define TV_PIXEL_RUNS_SSE2 0
#endif

namespace tvui::pixelRuns
{
/** Blends the one colour src over n ARGB pixels as PixelARGB::blend (src)
    does: each channel becomes min (255, src + ((dest × (256 − src alpha)) >> 8)). */
inline void blendRun (juce::PixelARGB* dest, juce::PixelARGB src, int n) noexcept
{
    int i = 0;
#if TV_PIXEL_RUNS_SSE2
    // 16-bit lanes, two pixels a register: dest × (256 − alpha) is at most
    // 255 × 256, and the sum at most 510, which packing saturates to 255.
    const auto srcWord = _mm_set1_epi32 ((int) src.getNativeARGB());
    const auto zero = _mm_setzero_si128();
    const auto s16 = _mm_unpacklo_epi8 (srcWord, zero);
    const auto inverse = _mm_set1_epi16 ((short) (256 - src.getAlpha()));
    auto* bytes = reinterpret_cast<juce::uint8*> (dest);
    for (; i + 4 <= n; i += 4)
    {
        const auto d = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (bytes + i * 4));
        const auto lo = _mm_add_epi16 (s16, _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (d, zero), inverse), 8));
        const auto hi = _mm_add_epi16 (s16, _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (d, zero), inverse), 8));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (bytes + i * 4), _mm_packus_epi16 (lo, hi));
    }
#endif
    for (; i < n; ++i)
        dest[i].blend (src);
}

/** Sets n ARGB pixels to src, as PixelARGB::set (src) does each. */
inline void setRun (juce::PixelARGB* dest, juce::PixelARGB src, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dest[i].set (src);
}
} // namespace tvui::pixelRuns
