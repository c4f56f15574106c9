#pragma once

// Runs of ARGB pixels blended with one colour, byte for byte as JUCE's
// PixelARGB::blend does it one pixel at a time.

#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define TV_PIXEL_RUNS_SSE2 1
#else
 #define TV_PIXEL_RUNS_SSE2 0
#endif

#if TV_PIXEL_RUNS_SSE2 && defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
 #define TV_PIXEL_RUNS_AVX2 1
#else
 #define TV_PIXEL_RUNS_AVX2 0
#endif

namespace tvui::pixelRuns
{
#if TV_PIXEL_RUNS_AVX2
inline bool hasAvx2() noexcept
{
    static const bool has = __builtin_cpu_supports ("avx2");
    return has;
}

/** blendRun's loop eight pixels at a time, as its SSE2 loop does four: the
    same lanes, unpacked and packed back within each 128-bit half. Returns
    how many pixels it blended. */
__attribute__ ((target ("avx2"))) inline int blendRunAvx2 (juce::PixelARGB* dest, juce::PixelARGB src, int n) noexcept
{
    const auto zero = _mm256_setzero_si256();
    const auto s16 = _mm256_unpacklo_epi8 (_mm256_set1_epi32 ((int) src.getNativeARGB()), zero);
    const auto inverse = _mm256_set1_epi16 ((short) (256 - src.getAlpha()));
    auto* bytes = reinterpret_cast<juce::uint8*> (dest);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const auto d = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (bytes + i * 4));
        const auto lo = _mm256_add_epi16 (s16, _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (d, zero), inverse), 8));
        const auto hi = _mm256_add_epi16 (s16, _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (d, zero), inverse), 8));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (bytes + i * 4), _mm256_packus_epi16 (lo, hi));
    }
    return i;
}
#endif

/** Blends the one colour src over n ARGB pixels as PixelARGB::blend (src)
    does: each channel becomes min (255, src + ((dest × (256 − src alpha)) >> 8)). */
inline void blendRun (juce::PixelARGB* dest, juce::PixelARGB src, int n) noexcept
{
    int i = 0;
#if TV_PIXEL_RUNS_AVX2
    if (n >= 8 && hasAvx2())
        i = blendRunAvx2 (dest, src, n);
#endif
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

#if TV_PIXEL_RUNS_SSE2
/** The SSE2 loop of the blends of a source pixel each, four pixels at a
    time in 16-bit lanes, two a register: each source's lanes through
    weigh, then s + ((d × (256 − a)) >> 8), a being the weighed alpha (its
    fourth lane) in all four of its lanes. Each product is at most
    255 × 256 and each sum at most 510, which packing saturates to 255.
    Returns where it stopped. */
template <typename Weigh>
inline int blendFourAtATime (juce::PixelARGB* dest, const juce::PixelARGB* src, int i, int n, Weigh&& weigh) noexcept
{
    const auto zero = _mm_setzero_si128();
    const auto full = _mm_set1_epi16 (256);
    auto* bytes = reinterpret_cast<juce::uint8*> (dest);
    const auto* from = reinterpret_cast<const juce::uint8*> (src);
    const auto two = [&] (__m128i s, __m128i d)
    {
        const auto weighed = weigh (s);
        const auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (weighed, 0xff), 0xff);
        return _mm_add_epi16 (weighed, _mm_srli_epi16 (_mm_mullo_epi16 (d, _mm_sub_epi16 (full, alpha)), 8));
    };
    for (; i + 4 <= n; i += 4)
    {
        const auto s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (from + i * 4));
        const auto d = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (bytes + i * 4));
        const auto lo = two (_mm_unpacklo_epi8 (s, zero), _mm_unpacklo_epi8 (d, zero));
        const auto hi = two (_mm_unpackhi_epi8 (s, zero), _mm_unpackhi_epi8 (d, zero));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (bytes + i * 4), _mm_packus_epi16 (lo, hi));
    }
    return i;
}
#endif

/** Blends src[i] over dest[i] with an extra opacity, as
    dest[i].blend (src[i], extraAlpha) does for an extraAlpha of at most
    255: each channel becomes min (255, s′ + ((d × (256 − a′)) >> 8)), with
    s′ = (extraAlpha × s) >> 8 and a′ the source alpha's s′. */
inline void blendRunWithAlpha (juce::PixelARGB* dest, const juce::PixelARGB* src, int n, juce::uint32 extraAlpha) noexcept
{
    jassert (extraAlpha <= 255);
    int i = 0;
#if TV_PIXEL_RUNS_SSE2
    // s′ = (extraAlpha × s) >> 8 in each lane.
    const auto extra = _mm_set1_epi16 ((short) extraAlpha);
    i = blendFourAtATime (dest, src, i, n, [extra] (__m128i s) { return _mm_srli_epi16 (_mm_mullo_epi16 (s, extra), 8); });
#endif
    for (; i < n; ++i)
        dest[i].blend (src[i], extraAlpha);
}

#if TV_PIXEL_RUNS_AVX2
/** Two pixels a 128-bit half in 16-bit lanes: s + ((d × (256 − a)) >> 8),
    each pixel's alpha (its fourth lane) taken to all four of its lanes. */
__attribute__ ((target ("avx2"))) inline __m256i blendLanesAvx2 (__m256i s, __m256i d) noexcept
{
    const auto alpha = _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (s, 0xff), 0xff);
    return _mm256_add_epi16 (s, _mm256_srli_epi16 (_mm256_mullo_epi16 (d, _mm256_sub_epi16 (_mm256_set1_epi16 (256), alpha)), 8));
}

/** blendPixels' loop eight pixels at a time. Returns how many it blended. */
__attribute__ ((target ("avx2"))) inline int blendPixelsAvx2 (juce::PixelARGB* dest, const juce::PixelARGB* src, int n) noexcept
{
    const auto zero = _mm256_setzero_si256();
    auto* bytes = reinterpret_cast<juce::uint8*> (dest);
    const auto* from = reinterpret_cast<const juce::uint8*> (src);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const auto s = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (from + i * 4));
        const auto d = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (bytes + i * 4));
        const auto lo = blendLanesAvx2 (_mm256_unpacklo_epi8 (s, zero), _mm256_unpacklo_epi8 (d, zero));
        const auto hi = blendLanesAvx2 (_mm256_unpackhi_epi8 (s, zero), _mm256_unpackhi_epi8 (d, zero));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (bytes + i * 4), _mm256_packus_epi16 (lo, hi));
    }
    return i;
}
#endif

/** Blends src[i] over dest[i], as dest[i].blend (src[i]) does: each channel
    becomes min (255, s + ((d × (256 − a)) >> 8)), a being src[i]'s alpha. */
inline void blendPixels (juce::PixelARGB* dest, const juce::PixelARGB* src, int n) noexcept
{
    int i = 0;
#if TV_PIXEL_RUNS_AVX2
    if (n >= 8 && hasAvx2())
        i = blendPixelsAvx2 (dest, src, n);
#endif
#if TV_PIXEL_RUNS_SSE2
    i = blendFourAtATime (dest, src, i, n, [] (__m128i s) { return s; });
#endif
    for (; i < n; ++i)
        dest[i].blend (src[i]);
}

/** Sets n ARGB pixels to src, as PixelARGB::set (src) does each. */
inline void setRun (juce::PixelARGB* dest, juce::PixelARGB src, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dest[i].set (src);
}
/** True for an image's pixels that the runs here can work on: ARGB, or RGB
    with pixels four bytes apart, as JUCE lays out the picture a Windows
    window paints into. On such an RGB pixel an ARGB blend gives the colour
    bytes PixelRGB's blend gives (the channels are worked out alike and
    apart; the destination's alpha only ever makes its own); only the fourth
    byte, which JUCE leaves alone there, would change. */
inline bool fourBytePixels (const juce::Image::BitmapData& data) noexcept
{
    return data.pixelStride == 4 && (data.pixelFormat == juce::Image::ARGB || data.pixelFormat == juce::Image::RGB);
}

/** The same for an image. */
inline bool fourBytePixels (const juce::Image& image)
{
    if (image.getFormat() == juce::Image::ARGB)
        return true;
    if (image.getFormat() != juce::Image::RGB)
        return false;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return fourBytePixels (data);
}

/** A destination of four-byte pixels as a fill writes it: single pixels
    blended as JUCE blends that format, and ARGB runs whose spans, on RGB
    pixels, get their fourth bytes back afterwards, so that they end as
    JUCE's RGB blends leave them. */
class FourByteTarget
{
public:
    explicit FourByteTarget (const juce::Image::BitmapData& data) noexcept : rgb (data.pixelFormat == juce::Image::RGB) {}

    template <typename Source>
    void blend (juce::uint8* at, const Source& src, juce::uint32 extraAlpha) const noexcept
    {
        if (rgb)
            reinterpret_cast<juce::PixelRGB*> (at)->blend (src, extraAlpha);
        else
            reinterpret_cast<juce::PixelARGB*> (at)->blend (src, extraAlpha);
    }

    template <typename Source>
    void blend (juce::uint8* at, const Source& src) const noexcept
    {
        if (rgb)
            reinterpret_cast<juce::PixelRGB*> (at)->blend (src);
        else
            reinterpret_cast<juce::PixelARGB*> (at)->blend (src);
    }

    /** Calls work (), which runs ARGB code over the n pixels from pixels. */
    template <typename Work>
    void run (juce::PixelARGB* pixels, int n, Work&& work)
    {
        if (! rgb)
        {
            work();
            return;
        }
        if ((size_t) n > saved.size())
            saved.resize ((size_t) n);
        std::memcpy (saved.data(), pixels, (size_t) n * sizeof (juce::uint32));
        work();
        auto* words = reinterpret_cast<juce::uint8*> (pixels);
        const auto* kept = saved.data();
        for (int i = 0; i < n; ++i)
        {
            juce::uint32 w;
            std::memcpy (&w, words + i * 4, sizeof (w));
            w = (w & 0x00ffffffu) | (kept[i] & 0xff000000u);
            std::memcpy (words + i * 4, &w, sizeof (w));
        }
    }

private:
    const bool rgb;
    std::vector<juce::uint32> saved;
};
} // namespace tvui::pixelRuns
