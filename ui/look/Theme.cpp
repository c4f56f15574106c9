// The accent colour ramp and texture, and the cached backdrop images: the
// background with its glows, the cards layer and the title logo.

#include "ui/look/Theme.h"

#include "ui/look/LaneSine.h"
#include "ui/look/LargeImage.h"
#include "ui/look/PaintHelpers.h"
#include "ui/look/RoundedRectShadow.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#if TV_LANE_SINE
#include <immintrin.h>
#endif

namespace tvui
{
namespace
{
struct RampStop
{
    float position;
    juce::Colour colour;
};

/** A cleared image of designSize × renderScale pixels (truncated). */
juce::Image scaledImage (juce::Image::PixelFormat format, juce::Rectangle<float> designSize, float renderScale)
{
    return largeImage (format, juce::jmax (1, (int) (designSize.getWidth() * renderScale)),
                       juce::jmax (1, (int) (designSize.getHeight() * renderScale)));
}

/** A soft glow: a radial fade of colour from alpha `strength` at the centre
    to 0 at radius r. */
void glow (juce::Graphics& g, float cx, float cy, float r, juce::Colour colour, float strength)
{
    g.setGradientFill (juce::ColourGradient (colour.withAlpha (strength), cx, cy, colour.withAlpha (0.0f), cx + r, cy, true));
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
}

uint8_t clampChannel (int v)
{
    return (uint8_t) juce::jlimit (0, 255, v);
}

#if TV_LANE_SINE
/** One row of the texture's field, before and between its sines: the
    column terms (o, p and q per column) as arrays, the row's p and q, the
    sines' arguments and the sines. The same float operations in the same
    order as the per-pixel form, so the same floats whatever the lanes. */
struct FieldRow
{
    const float *o, *columnP, *columnQ;
    float *ps, *qs, *arguments, *sines;
    size_t n;
    float gy, fy, hy, t;
};

/** ps and qs, and the first two sines' arguments. */
__attribute__ ((always_inline)) inline void firstArguments (const FieldRow& r) noexcept
{
    const float* o = r.o;
    const float* columnP = r.columnP;
    const float* columnQ = r.columnQ;
    float* ps = r.ps;
    float* qs = r.qs;
    float* first = r.arguments;
    float* second = r.arguments + r.n;
    const float gy = r.gy, fyhy = r.fy + r.hy, a = 0.6f * r.t, b = 0.8f * r.t;
    // The arrays do not overlap.
#pragma GCC ivdep
    for (size_t x = 0; x < r.n; ++x)
    {
        const float p = gy + o[x] + columnP[x];
        const float q = fyhy + columnQ[x];
        ps[x] = p;
        qs[x] = q;
        first[x] = 3.0f * q + a;
        second[x] = 1.7f * p - b;
    }
}

/** ps and qs become v and q2, and the third sine's argument. */
__attribute__ ((always_inline)) inline void thirdArgument (const FieldRow& r) noexcept
{
    float* ps = r.ps;
    float* qs = r.qs;
    float* arguments = r.arguments;
    const float* first = r.sines;
    const float* second = r.sines + r.n;
    // The arrays do not overlap.
#pragma GCC ivdep
    for (size_t x = 0; x < r.n; ++x)
    {
        const float v = ps[x] + 0.4f * first[x];
        const float q2 = qs[x] + 0.4f * second[x];
        ps[x] = v;
        qs[x] = q2;
        arguments[x] = 2.0f * q2 + 1.3f * v;
    }
}

/** The fields, into arguments. */
__attribute__ ((always_inline)) inline void fields (const FieldRow& r) noexcept
{
    const float* ps = r.ps;
    const float* qs = r.qs;
    const float* sines = r.sines;
    float* arguments = r.arguments;
    const float c = 0.05f * r.t;
    // The arrays do not overlap.
#pragma GCC ivdep
    for (size_t x = 0; x < r.n; ++x)
        arguments[x] = 0.42f * (0.35f * sines[x] + 0.55f * ps[x] + 1.25f * qs[x]) + c;
}

// The same loops in eight-float lanes where the processor has AVX2 (and
// no fused multiply-adds, which would round differently).
 #define TV_FIELD_AVX2_TARGET __attribute__ ((target ("avx2")))
TV_FIELD_AVX2_TARGET void firstArgumentsAvx2 (const FieldRow& r) noexcept { firstArguments (r); }
TV_FIELD_AVX2_TARGET void thirdArgumentAvx2 (const FieldRow& r) noexcept { thirdArgument (r); }
TV_FIELD_AVX2_TARGET void fieldsAvx2 (const FieldRow& r) noexcept { fields (r); }

/** The ramp indices of a row's fields as fieldIndex gives them, eight at a
    time with the same conversions; where checked, the pixels whose scaled
    fraction lies within margin of a whole index (or is NaN) are added to
    unclear. Returns where it stopped. */
TV_FIELD_AVX2_TARGET size_t indicesAvx2 (const float* fields, int* indices, size_t n, bool checked, float margin,
                                         std::vector<int>& unclear)
{
    const auto one = _mm256_set1_ps (1.0f), scale = _mm256_set1_ps (255.0f), sign = _mm256_set1_ps (-0.0f);
    const auto marginLanes = _mm256_set1_ps (margin);
    const auto top = _mm256_set1_epi32 (255), zero = _mm256_setzero_si256();
    size_t x = 0;
    for (; x + 8 <= n; x += 8)
    {
        const auto field = _mm256_loadu_ps (fields + x);
        auto whole = _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (field));
        whole = _mm256_sub_ps (whole, _mm256_and_ps (_mm256_cmp_ps (whole, field, _CMP_GT_OQ), one));
        const auto scaled = _mm256_mul_ps (_mm256_sub_ps (field, whole), scale);
        const auto index = _mm256_min_epi32 (_mm256_max_epi32 (_mm256_cvttps_epi32 (scaled), zero), top);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (indices + x), index);
        if (checked)
        {
            const auto nearest = _mm256_cvtepi32_ps (_mm256_cvtps_epi32 (scaled));
            const auto toIndex = _mm256_andnot_ps (sign, _mm256_sub_ps (scaled, nearest));
            if (const int near = ~_mm256_movemask_ps (_mm256_cmp_ps (toIndex, marginLanes, _CMP_GT_OQ)) & 0xff)
                for (int k = 0; k < 8; ++k)
                    if ((near >> k) & 1)
                        unclear.push_back ((int) x + k);
        }
    }
    return x;
}

/** A row of RGB pixels (three bytes each) from their ramp indices: each
    ramp entry, a word holding an RGB pixel's bytes, plus the pixel's
    dither in each byte with saturation, eight pixels at a time. Each eight
    are stored as 28 bytes, the last four overwritten by the next pixels;
    returns where it stopped, two pixels short of the row's end at most. */
TV_FIELD_AVX2_TARGET int rampRowAvx2 (const int* indices, const uint32_t* ramp, const int8_t* dither, uint8_t* line, int w)
{
    const auto zero = _mm256_setzero_si256();
    // Each pixel's dither byte into its four bytes, the first four pixels'
    // in the lower half and the next four's in the upper.
    const auto spread = _mm256_setr_epi8 (0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7,
                                          7, 7);
    // Four pixels' first three bytes in each half, one after the other.
    const auto compact = _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10,
                                           12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 10 <= w; x += 8)
    {
        const auto index = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (indices + x));
        const auto entries = _mm256_i32gather_epi32 (reinterpret_cast<const int*> (ramp), index, 4);
        int64_t eight;
        std::memcpy (&eight, dither + x, sizeof eight);
        const auto d = _mm256_shuffle_epi8 (_mm256_set1_epi64x (eight), spread);
        const auto negative = _mm256_cmpgt_epi8 (zero, d);
        const auto up = _mm256_andnot_si256 (negative, d);
        const auto down = _mm256_and_si256 (negative, _mm256_sub_epi8 (zero, d));
        const auto packed = _mm256_shuffle_epi8 (_mm256_subs_epu8 (_mm256_adds_epu8 (entries, up), down), compact);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (line + x * 3), _mm256_castsi256_si128 (packed));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (line + x * 3 + 12), _mm256_extracti128_si256 (packed, 1));
    }
    return x;
}

bool fieldLanesAvx2() noexcept
{
    static const bool has = __builtin_cpu_supports ("avx2");
    return has;
}
#endif
} // namespace

void blendTiled (juce::Image& image, const juce::Image& tile)
{
    const juce::Image::BitmapData dst (image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (tile, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < dst.height; ++y)
    {
        auto* to = dst.getLinePointer (y);
        const auto* from = src.getLinePointer (y % src.height);
        for (int x = 0; x < dst.width; ++x)
            reinterpret_cast<juce::PixelARGB*> (to + x * dst.pixelStride)
                ->blend (*reinterpret_cast<const juce::PixelARGB*> (from + (x % src.width) * src.pixelStride));
    }
}

ColourLut buildColourLut (const std::array<juce::Colour, 3>& accent)
{
    const auto white = juce::Colours::white;
    const auto light = accent[2].interpolatedWith (white, 0.6f);
    const std::array<RampStop, 8> stops { {
        { 0.0f,  accent[0] },
        { 0.16f, accent[2] },
        { 0.30f, light },
        { 0.42f, accent[0].withRotatedHue (0.09f) },
        { 0.58f, accent[1].interpolatedWith (accent[0], 0.55f) },
        { 0.70f, accent[2].withRotatedHue (-0.07f) },
        { 0.84f, accent[0].interpolatedWith (white, 0.25f) },
        { 1.0f,  accent[0] },
    } };

    ColourLut lut;
    for (size_t i = 0; i < lut.size(); ++i)
    {
        const float t = (float) i / 255.0f;

        // A value exactly on a stop belongs to the segment below it; the
        // first entry has no segment below stop 0 and is stop 0's colour.
        size_t upper = 0;
        while (upper + 1 < stops.size() && stops[upper].position < t)
            ++upper;

        auto colour = stops[0].colour;
        if (upper > 0)
        {
            const auto& lo = stops[upper - 1];
            const auto& hi = stops[upper];
            colour = lo.colour.interpolatedWith (hi.colour, (t - lo.position) / (hi.position - lo.position));
        }

        const float brightness = colour.getPerceivedBrightness();
        if (brightness < 0.52f)
            colour = colour.interpolatedWith (light, (0.52f - brightness) * 1.3f);

        lut[i] = colour;
    }
    return lut;
}

std::vector<int8_t> makeDitherTable (int width, int height)
{
    juce::Random random (5);
    std::vector<int8_t> table ((size_t) juce::jmax (0, width) * (size_t) juce::jmax (0, height));
    for (auto& d : table)
        d = (int8_t) (random.nextInt (49) - 24);
    return table;
}

void paintAccentTexture (juce::Image& texture, const ColourLut& lut, const std::vector<int8_t>& dither, float time)
{
#if TV_LANE_SINE
    paintAccentTextureInLanes (texture, lut, dither, time, fieldLanesAvx2(), laneSine::nearRuns());
#else
    paintAccentTextureInLanes (texture, lut, dither, time, false);
#endif
}

void paintAccentTextureInLanes (juce::Image& texture, const ColourLut& lut, const std::vector<int8_t>& dither, float time,
                                bool eightWide, bool nearFirst)
{
#if ! TV_LANE_SINE
    juce::ignoreUnused (eightWide, nearFirst); // every pixel on its own here
#endif
    const int w = texture.getWidth(), h = texture.getHeight();
    if (w < 2 || h < 2 || dither.size() != (size_t) w * (size_t) h)
        return;

    const float t = time * 0.32f;

    // Three of the field's terms depend on the column only.
    struct Column
    {
        float o, p, q;
    };
    std::vector<Column> columns ((size_t) w);
    for (int x = 0; x < w; ++x)
    {
        const float o = 5.5f * (float) x / (float) (w - 1);
        columns[(size_t) x] = { o, 0.35f * std::sin (0.9f * o - 0.7f * t), 0.45f * std::sin (1.4f * o - 0.9f * t) };
    }

    // The ramp's channels, and every channel value plus dither clamped to
    // 0..255, as tables: per pixel only look-ups remain besides the field.
    std::array<uint8_t, 256> red {}, green {}, blue {};
    for (size_t i = 0; i < 256; ++i)
    {
        red[i] = lut[i].getRed();
        green[i] = lut[i].getGreen();
        blue[i] = lut[i].getBlue();
    }
    std::array<uint8_t, 256 + 48> clamped {};
    for (size_t i = 0; i < clamped.size(); ++i)
        clamped[i] = clampChannel ((int) i - 24);

    const auto scaledFraction = [] (float field)
    {
        // field − floor (field), without the library call, times 255.
        auto whole = (float) (int) field;
        if (whole > field)
            whole -= 1.0f;
        return (field - whole) * 255.0f;
    };
    const auto fieldIndex = [&] (float field) { return juce::jlimit (0, 255, (int) scaledFraction (field)); };

    juce::Image::BitmapData data (texture, juce::Image::BitmapData::writeOnly);
    const bool rgb = texture.getFormat() == juce::Image::RGB;

#if TV_LANE_SINE
    // A row at a time, so that the sines can be worked out in lanes: the
    // first two per pixel need only p and q, the third needs those two. Each
    // float operation is the one the per-pixel form below does, in the same
    // order, so every byte is the same.
    const auto n = (size_t) w;
    std::vector<float> scratch (6 * n);
    float* const ps = scratch.data();
    float* const qs = ps + n;
    float* const arguments = qs + n;
    float* const sines = arguments + 2 * n;
    std::vector<int> indices (n);

    // Near sines first, where they run and the arguments stay inside their
    // range (the largest, 1.7 p - 0.8 t, is under 12 + 0.8 |t|). The field
    // worked out from them lies within fieldMargin of the library's: the
    // sines' own distance (nearError) grows to about 2e-6 through the
    // operations up to the field, plus the field's own rounding, which grows
    // with c = 0.05 t; the margin is several times that. A pixel whose
    // scaled fraction lies that close (times 255, and a rounding) to a whole
    // index is worked out again with the library's sines; every other keeps
    // the index it has.
    nearFirst = nearFirst && laneSine::nearRuns() && 0.8f * std::abs (t) + 12.0f < 0.5f * laneSine::nearLimit;
    const float fieldTop = 4.0f + 0.05f * std::abs (t);
    const float fieldStep = std::nextafter (fieldTop, 2.0f * fieldTop) - fieldTop;
    const float fieldMargin = 1.0e-5f + 4.0f * fieldStep;
    const float indexMargin = 255.0f * fieldMargin + 3.1e-5f;
    const auto indexMarginLanes = _mm_set1_ps (indexMargin);
    std::vector<int> redo;
    redo.reserve (n);
    std::vector<float> redoScratch;

    // The column terms as arrays of their own, for the lanes.
    std::vector<float> columnO (n), columnP (n), columnQ (n);
    for (size_t x = 0; x < n; ++x)
    {
        columnO[x] = columns[x].o;
        columnP[x] = columns[x].p;
        columnQ[x] = columns[x].q;
    }

    // The ramp's entries as the bytes of an RGB pixel, in a word each.
    std::array<uint32_t, 256> rampPixels {};
    for (size_t i = 0; i < 256; ++i)
    {
        juce::PixelRGB entry;
        entry.setARGB (255, red[i], green[i], blue[i]);
        std::memcpy (&rampPixels[i], &entry, sizeof entry);
    }

    // One pixel: its ramp entry plus dither. isRgb is std::true_type for an
    // RGB texture, so that a loop over a row can test the format once.
    const auto put = [&] (auto isRgb, uint8_t* line, int x, int y, const int8_t* ditherRow, int fieldValue)
    {
        const auto index = (size_t) fieldValue;
        const auto d = (size_t) (ditherRow[(size_t) x] + 24);
        const auto r = clamped[red[index] + d], g = clamped[green[index] + d], b = clamped[blue[index] + d];

        if constexpr (decltype (isRgb)::value)
            reinterpret_cast<juce::PixelRGB*> (line + x * data.pixelStride)->setARGB (255, r, g, b);
        else
            data.setPixelColour (x, y, juce::Colour (r, g, b));
    };
#endif

    for (int y = 0; y < h; ++y)
    {
        const float fy = (float) y / (float) (h - 1);
        const float gy = 0.55f * std::sin (2.3f * fy + 1.1f * t);
        const float hy = 0.25f * std::cos (3.1f * fy + 0.5f * t);
        const auto* ditherRow = dither.data() + (size_t) y * (size_t) w;
        auto* line = data.getLinePointer (y);

#if TV_LANE_SINE
        const FieldRow row { columnO.data(), columnP.data(), columnQ.data(), ps, qs, arguments, sines, n, gy, fy, hy, t };
        const bool avx2 = eightWide && fieldLanesAvx2();
        avx2 ? firstArgumentsAvx2 (row) : firstArguments (row);
        nearFirst ? laneSine::near (arguments, sines, 2 * n) : laneSine::sines (arguments, sines, 2 * n);
        avx2 ? thirdArgumentAvx2 (row) : thirdArgument (row);
        nearFirst ? laneSine::near (arguments, sines, n) : laneSine::sines (arguments, sines, n);

        // The fields go into arguments, then their ramp indices into
        // indices: fieldIndex eight or four at a time, with the same
        // conversions.
        avx2 ? fieldsAvx2 (row) : fields (row);
        size_t x4 = avx2 ? indicesAvx2 (arguments, indices.data(), n, nearFirst, indexMargin, redo) : 0;
        for (; x4 + 4 <= n; x4 += 4)
        {
            const auto field = _mm_loadu_ps (arguments + x4);
            auto whole = _mm_cvtepi32_ps (_mm_cvttps_epi32 (field));
            whole = _mm_sub_ps (whole, _mm_and_ps (_mm_cmpgt_ps (whole, field), _mm_set1_ps (1.0f)));
            const auto fraction = _mm_sub_ps (field, whole);
            const auto scaled = _mm_mul_ps (fraction, _mm_set1_ps (255.0f));
            auto index = _mm_cvttps_epi32 (scaled);
            index = _mm_andnot_si128 (_mm_cmplt_epi32 (index, _mm_setzero_si128()), index);
            const auto over = _mm_cmpgt_epi32 (index, _mm_set1_epi32 (255));
            index = _mm_or_si128 (_mm_andnot_si128 (over, index), _mm_and_si128 (over, _mm_set1_epi32 (255)));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (indices.data() + x4), index);

            if (nearFirst)
            {
                // The scaled fraction far enough from a whole index; a NaN
                // is near everything. (A field close to a whole number has
                // its scaled fraction close to 0 or 255, inside the margin.)
                const auto nearestIndex = _mm_cvtepi32_ps (_mm_cvtps_epi32 (scaled));
                const auto toIndex = _mm_andnot_ps (_mm_set1_ps (-0.0f), _mm_sub_ps (scaled, nearestIndex));
                if (const int unclear = ~_mm_movemask_ps (_mm_cmpgt_ps (toIndex, indexMarginLanes)) & 0xf)
                    for (int k = 0; k < 4; ++k)
                        if ((unclear >> k) & 1)
                            redo.push_back ((int) x4 + k);
            }
        }
        for (; x4 < n; ++x4)
        {
            indices[x4] = fieldIndex (arguments[x4]);
            if (nearFirst)
            {
                const float scaled = scaledFraction (arguments[x4]);
                if (! (std::abs (scaled - std::nearbyint (scaled)) > indexMargin))
                    redo.push_back ((int) x4);
            }
        }

        if (! redo.empty())
        {
            // The unclear pixels again with the library's sines: the row's
            // steps over just their columns.
            const auto m = redo.size();
            redoScratch.resize (10 * m);
            float* const o = redoScratch.data();
            float* const p = o + m;
            float* const q = p + m;
            for (size_t i = 0; i < m; ++i)
            {
                const auto x = (size_t) redo[i];
                o[i] = columnO[x];
                p[i] = columnP[x];
                q[i] = columnQ[x];
            }
            const FieldRow some { o, p, q, q + m, q + 2 * m, q + 3 * m, q + 5 * m, m, gy, fy, hy, t };
            firstArguments (some);
            laneSine::sines (some.arguments, some.sines, 2 * m);
            thirdArgument (some);
            laneSine::sines (some.arguments, some.sines, m);
            fields (some);
            for (size_t i = 0; i < m; ++i)
                indices[(size_t) redo[i]] = fieldIndex (some.arguments[i]);
            redo.clear();
        }

        if (rgb && data.pixelStride == 3)
        {
            // Eight or four pixels at a time: their ramp entries plus
            // dither with saturation, which is the clamped table's clamp to
            // 0..255. Each pixel is stored as four bytes, the fourth
            // overwritten by the next pixel; the row's last pixels go one at
            // a time.
            int x = avx2 ? rampRowAvx2 (indices.data(), rampPixels.data(), ditherRow, line, w) : 0;
            const auto zero = _mm_setzero_si128();
            for (; x + 4 < w; x += 4)
            {
                const auto* at = indices.data() + x;
                const auto entries = _mm_setr_epi32 ((int) rampPixels[(size_t) at[0]], (int) rampPixels[(size_t) at[1]],
                                                     (int) rampPixels[(size_t) at[2]], (int) rampPixels[(size_t) at[3]]);
                int32_t fourDither;
                std::memcpy (&fourDither, ditherRow + x, sizeof fourDither);
                auto d = _mm_cvtsi32_si128 (fourDither);
                d = _mm_unpacklo_epi8 (d, d);
                d = _mm_unpacklo_epi16 (d, d);
                const auto negative = _mm_cmpgt_epi8 (zero, d);
                const auto up = _mm_andnot_si128 (negative, d);
                const auto down = _mm_and_si128 (negative, _mm_sub_epi8 (zero, d));
                alignas (16) uint32_t pixels[4];
                _mm_store_si128 (reinterpret_cast<__m128i*> (pixels), _mm_subs_epu8 (_mm_adds_epu8 (entries, up), down));
                for (int k = 0; k < 4; ++k)
                    std::memcpy (line + (x + k) * 3, pixels + k, sizeof (uint32_t));
            }
            for (; x < w; ++x)
                put (std::true_type(), line, x, y, ditherRow, indices[(size_t) x]);
        }
        else if (rgb)
            for (int x = 0; x < w; ++x)
                put (std::true_type(), line, x, y, ditherRow, indices[(size_t) x]);
        else
            for (int x = 0; x < w; ++x)
                put (std::false_type(), line, x, y, ditherRow, indices[(size_t) x]);
#else
        for (int x = 0; x < w; ++x)
        {
            const auto xi = (size_t) x;
            const auto& column = columns[xi];
            const float p = gy + column.o + column.p;
            const float q = fy + hy + column.q;
            const float v = p + 0.4f * std::sin (3.0f * q + 0.6f * t);
            const float q2 = q + 0.4f * std::sin (1.7f * p - 0.8f * t);
            const float field = 0.42f * (0.35f * std::sin (2.0f * q2 + 1.3f * v) + 0.55f * v + 1.25f * q2) + 0.05f * t;

            const auto index = (size_t) fieldIndex (field);
            const auto d = (size_t) (ditherRow[xi] + 24);
            const auto r = clamped[red[index] + d], g = clamped[green[index] + d], b = clamped[blue[index] + d];

            if (rgb)
                reinterpret_cast<juce::PixelRGB*> (line + x * data.pixelStride)->setARGB (255, r, g, b);
            else
                data.setPixelColour (x, y, juce::Colour (r, g, b));
        }
#endif
    }
}

juce::Image makeGrainTile()
{
    juce::Image tile (juce::Image::ARGB, 256, 256, true);
    juce::Image::BitmapData data (tile, juce::Image::BitmapData::writeOnly);
    juce::Random random (7);
    for (int y = 0; y < 256; ++y)
    {
        for (int x = 0; x < 256; ++x)
        {
            const auto alpha = (uint8_t) random.nextInt (14);
            const bool bright = random.nextBool();
            data.setPixelColour (x, y, (bright ? juce::Colour (255, 250, 235) : juce::Colours::black).withAlpha (alpha));
        }
    }
    return tile;
}

juce::Image renderCardsImage (juce::Rectangle<int> designSize, float renderScale, const Palette& palette,
                              juce::Rectangle<float> timelineCard, juce::Rectangle<float> soundCard,
                              juce::Rectangle<float> moodRect, const juce::Image& grainTile)
{
    auto image = scaledImage (juce::Image::ARGB, designSize.toFloat(), renderScale);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (renderScale));

    for (const auto& card : { timelineCard, soundCard })
    {
        juce::Path p;
        p.addRoundedRectangle (card, 18.0f);
        drawRoundedRectShadow (image, renderScale, card, 18.0f, juce::Colours::black.withAlpha (0.5f), 24, { 0, 8 });

        g.setColour (palette.panelDark.withAlpha (0.94f));
        g.fillPath (p);
        g.setColour (palette.text.withAlpha (0.1f));
        g.strokePath (p, juce::PathStrokeType (1.0f));

        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.035f), 0.0f, card.getY(),
                                                 juce::Colour (0x00ffffff), 0.0f, card.getY() + 40.0f, false));
        g.fillRoundedRectangle (card.getX() + 1.0f, card.getY() + 1.0f, juce::jmax (0.0f, card.getWidth() - 2.0f),
                                40.0f, 17.0f);
    }

    drawRoundedRectShadow (image, renderScale, moodRect, 18.0f, juce::Colours::black.withAlpha (0.55f), 26, { 0, 10 });

    // The grain tiles in design pixels. The one tile is scaled first and
    // then blended untransformed: the picture a tiled fill through the
    // scaled context gives (but for the resampling along the tile seams),
    // at a fraction of the cost.
    const auto& tile = grainTile;
    const int tileSize = juce::jmax (1, (int) std::lround (256.0 * (double) renderScale));
    juce::Image scaledTile (juce::Image::ARGB, tileSize, tileSize, true);
    {
        juce::Graphics tg (scaledTile);
        tg.drawImageTransformed (tile, juce::AffineTransform::scale ((float) tileSize / 256.0f));
    }
    blendTiled (image, scaledTile);
    return image;
}

juce::Image renderBackdropImage (juce::Rectangle<int> designSize, float renderScale, const Palette& palette,
                                 const juce::Image& cards)
{
    auto image = renderBackdropGlows (designSize, renderScale, palette);
    layCardsOver (image, cards);
    return image;
}

juce::Image renderBackdropGlows (juce::Rectangle<int> designSize, float renderScale, const Palette& palette)
{
    const auto area = designSize.toFloat();
    auto image = scaledImage (juce::Image::RGB, area, renderScale);
    juce::Graphics g (image);

    // The glows are placed in pixels rather than through a scaled context:
    // the same picture, with JUCE's cheaper untransformed gradient fill.
    const float k = renderScale;
    g.fillAll (palette.bg);
    const auto& a = palette.accent;
    glow (g, 120.0f * k, 40.0f * k, 520.0f * k, a[0], 0.16f);
    glow (g, (area.getWidth() - 80.0f) * k, 120.0f * k, 480.0f * k, a[2], 0.12f);
    glow (g, area.getWidth() * 0.5f * k, (area.getHeight() + 80.0f) * k, 600.0f * k,
          a[1].interpolatedWith (a[0], 0.4f), 0.14f);
    return image;
}

void layCardsOver (juce::Image& backdrop, const juce::Image& cards)
{
    juce::Graphics g (backdrop);
    if (cards.getBounds() == backdrop.getBounds())
        g.drawImageAt (cards, 0, 0);
    else
        g.drawImage (cards, backdrop.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

TitleRender renderTitleImage (juce::Rectangle<float> titleRect, float renderScale, const juce::Font& font)
{
    TitleRender result;
    result.image = scaledImage (juce::Image::ARGB, titleRect, renderScale);

    const float aw = juce::jmax (0.0f, titleRect.getWidth() - 4.0f);
    const float ah = juce::jmax (0.0f, titleRect.getHeight() - 12.0f);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font.withExtraKerningFactor (0.05f), "TALVEREN", 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    const auto bounds = path.getBounds();

    // Without usable outlines (no fonts at all) the fit would divide by zero:
    // leave the image transparent and show no gem.
    const auto usable = [] (juce::Rectangle<float> r)
    {
        return std::isfinite (r.getX()) && std::isfinite (r.getY()) && std::isfinite (r.getWidth())
            && std::isfinite (r.getHeight()) && r.getWidth() > 0.0f && r.getHeight() > 0.0f;
    };
    if (! usable (bounds))
        return result;

    const float k = juce::jmin (ah / bounds.getHeight(), aw / bounds.getWidth());
    const auto fit = juce::AffineTransform::translation (-bounds.getX(), -(bounds.getY() + bounds.getHeight() / 2.0f))
                         .scaled (k)
                         .translated (2.0f, ah / 2.0f + 6.0f);
    path.applyTransform (fit);

    if (glyphs.getNumGlyphs() > 1)
    {
        juce::Path second;
        glyphs.getGlyph (1).createPath (second);
        second.applyTransform (fit);
        const auto gb = second.getBounds();
        if (usable (gb))
        {
            result.glyphCentre = { titleRect.getX() + gb.getCentreX(), titleRect.getY() + gb.getCentreY() };
            result.glyphHalfWidth = gb.getWidth() / 2.0f;
            result.hasGem = true;
        }
    }

    juce::Graphics g (result.image);
    g.addTransform (juce::AffineTransform::scale (renderScale));
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 6, { 0, 2 }).drawForPath (g, path);
    drawChrome (g, path, path.getBounds());
    return result;
}

namespace
{
/** The centre of the gem's star for a glyph centre and half width. */
juce::Point<float> gemStarCentre (juce::Point<float> glyphCentre, float glyphHalfWidth)
{
    const float a = glyphHalfWidth * 0.5f;
    return { glyphCentre.x - a + 2.2f * a, glyphCentre.y - 1.15f * a + 0.1f * a };
}
} // namespace

void paintTitleGem (juce::Graphics& g, juce::Point<float> glyphCentre, float glyphHalfWidth, const Palette& palette)
{
    const float a = glyphHalfWidth * 0.5f;
    const float ex = glyphCentre.x - a, ey = glyphCentre.y - 1.15f * a;
    const auto& accent = palette.accent;

    // The gem is drawn under the whole window's repaint region; its small
    // shapes are rasterised over the region's bounds unless the clip is
    // first brought down to what they cover.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (juce::Rectangle<float> (ex, ey, 2.0f * a, 2.3f * a)
                            .getUnion (titleGemTwinkleArea (glyphCentre, glyphHalfWidth))
                            .getSmallestIntegerContainer()
                            .expanded (2));

    g.setGradientFill (juce::ColourGradient (accent[2].interpolatedWith (juce::Colours::white, 0.4f), ex + 0.5f * a,
                                             ey + 0.4f * a, accent[1], ex + 2.0f * a, ey + 2.3f * a, true));
    g.fillEllipse (ex, ey, 2.0f * a, 2.3f * a);

    g.setColour (juce::Colours::white.withAlpha (0.85f));
    g.fillEllipse (ex + 0.45f * a, ey + 0.35f * a, 0.5f * a, 0.35f * a);
    const float twinkle = 0.45f + 0.2f * std::sin (2.0f * palette.seconds());
    g.fillPath (starPath (gemStarCentre (glyphCentre, glyphHalfWidth), twinkle * a, 0.18f));
}

juce::Rectangle<float> titleGemTwinkleArea (juce::Point<float> glyphCentre, float glyphHalfWidth)
{
    // The star's radius is at most 0.65 a; a pixel more for antialiasing.
    const float reach = 0.65f * glyphHalfWidth * 0.5f + 1.0f;
    return juce::Rectangle<float> (2.0f * reach, 2.0f * reach).withCentre (gemStarCentre (glyphCentre, glyphHalfWidth));
}

juce::String keyLine (const juce::String& keyName)
{
    const int space = keyName.indexOfChar (' ');
    if (space < 0)
        return keyName + " ";
    return keyName.substring (0, space) + " " + keyName.substring (space + 1).toUpperCase();
}

namespace
{
/** Rounded half away from zero. */
long roundHalfAway (double v)
{
    return std::lround (v);
}
} // namespace

juce::String barsTempoLine (double totalBeats, double bpm)
{
    if (! std::isfinite (bpm))
        bpm = 120.0;
    return juce::String (roundHalfAway (totalBeats * 0.25)) + " BARS"
         + juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  ")) + juce::String (roundHalfAway (bpm)) + " BPM";
}

juce::String scaleLabel (float uiScale)
{
    return juce::String (roundHalfAway ((double) uiScale * 100.0)) + juce::String (juce::CharPointer_UTF8 ("%  \xe2\x96\xbe"));
}
} // namespace tvui
