// The accent texture drawn stretched with JUCE's own software-renderer
// arithmetic, spans and clip, but without recomputing per pixel what holds
// for a whole span.

#include "ui/look/TextureDraw.h"

#include "ui/look/PixelRuns.h"
#include "ui/look/RendererAccess.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define TV_TEXTURE_SSE2 1
#else
 #define TV_TEXTURE_SSE2 0
#endif

#if TV_TEXTURE_SSE2 && defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
 #define TV_TEXTURE_AVX2 1
#else
 #define TV_TEXTURE_AVX2 0
#endif

namespace tvui
{
namespace
{
using renderer::EdgeTableRegion;
using renderer::RectangleListRegion;
using renderer::State;

/** Steps from n1 to n2 in a number of whole steps, spreading the remainder
    as the renderer does along a span. */
struct SpanSteps
{
    void set (int n1, int n2, int steps, int offset) noexcept
    {
        numSteps = steps;
        step = (n2 - n1) / numSteps;
        remainder = modulo = (n2 - n1) % numSteps;
        n = n1 + offset;

        if (modulo <= 0)
        {
            modulo += numSteps;
            remainder += numSteps;
            --step;
        }

        modulo -= numSteps;
    }

    void next() noexcept
    {
        modulo += remainder;
        n += step;

        if (modulo > 0)
        {
            modulo -= numSteps;
            ++n;
        }
    }

    int n = 0;
    int numSteps = 1, step = 0, modulo = 0, remainder = 0;
};

#if TV_TEXTURE_AVX2
using pixelRuns::hasAvx2;

#define TV_AVX2_TARGET __attribute__ ((target ("avx2")))

/** Sixteen entries of the opaque blend of two kept rows' parts, in the
    16-bit lanes of an AVX2 register: the integer arithmetic of the SSE2
    loop in writeOpaque. */
TV_AVX2_TARGET inline __m256i blendSixteen (const juce::uint16* above, const juce::uint16* below, __m256i waV,
                                           __m256i fyV) noexcept
{
    const auto lowByte = _mm256_set1_epi16 (0xff), half = _mm256_set1_epi16 (128);
    const auto a = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (above));
    const auto b = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (below));
    const auto h = _mm256_add_epi16 (_mm256_mullo_epi16 (waV, _mm256_srli_epi16 (a, 8)),
                                     _mm256_mullo_epi16 (fyV, _mm256_srli_epi16 (b, 8)));
    const auto l = _mm256_add_epi16 (_mm256_mullo_epi16 (waV, _mm256_and_si256 (a, lowByte)),
                                     _mm256_mullo_epi16 (fyV, _mm256_and_si256 (b, lowByte)));
    return _mm256_srli_epi16 (_mm256_add_epi16 (_mm256_add_epi16 (h, _mm256_srli_epi16 (l, 8)), half), 8);
}

/** writeOpaque's blend of the n entries of two kept rows into bytes, 32
    at a time, as the SSE2 loop does it (the same bytes). Returns how many
    it wrote. */
TV_AVX2_TARGET size_t blendKeptRowsAvx2 (const juce::uint16* above, const juce::uint16* below, juce::uint8* bytes,
                                        size_t n, juce::uint32 fy) noexcept
{
    const auto waV = _mm256_set1_epi16 ((short) (256 - fy)), fyV = _mm256_set1_epi16 ((short) fy);
    const auto opaque = _mm256_set1_epi32 ((int) 0xff000000u);
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
    {
        // The pack works within each 128-bit half: its four quarters are
        // put back in order.
        const auto packed = _mm256_packus_epi16 (blendSixteen (above + i, below + i, waV, fyV),
                                                 blendSixteen (above + i + 16, below + i + 16, waV, fyV));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (bytes + i),
                             _mm256_or_si256 (_mm256_permute4x64_epi64 (packed, _MM_SHUFFLE (3, 1, 2, 0)), opaque));
    }
    return i;
}

/** A source row's parts for the columns from entry i (even) towards end,
    four columns at a time: each pair's left and right pixels taken from a
    16-byte window of the row by byte shuffles laid out for the pair,
    instead of a load for each pixel. The same products and sums as the
    SSE2 loop in computeRow, so the same parts. Returns the entry it stopped
    at, fewer than four before end. */
TV_AVX2_TARGET size_t shuffledRowParts (const juce::uint8* bytes, const int* pairBase, const juce::uint8* leftMasks,
                                        const juce::uint8* rightMasks, const juce::uint16* leftWeights,
                                        const juce::uint16* rightWeights, juce::uint16* parts, size_t i,
                                        size_t end) noexcept
{
    for (; i + 4 <= end; i += 4)
    {
        const auto pair = i / 2;
        const auto window = _mm256_loadu2_m128i (reinterpret_cast<const __m128i*> (bytes + pairBase[pair + 1]),
                                                 reinterpret_cast<const __m128i*> (bytes + pairBase[pair]));
        const auto a = _mm256_shuffle_epi8 (window, _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (leftMasks + pair * 16)));
        const auto b = _mm256_shuffle_epi8 (window, _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (rightMasks + pair * 16)));
        const auto wa = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (leftWeights + i * 4));
        const auto wb = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (rightWeights + i * 4));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (parts + i * 4),
                             _mm256_add_epi16 (_mm256_mullo_epi16 (a, wa), _mm256_mullo_epi16 (b, wb)));
    }
    return i;
}
#endif

/** An edge-table filler for an RGB source onto an ARGB destination (or an
    RGB one of four-byte pixels) with bilinear smoothing: the renderer's
    transformed-image fill for that case, producing the same bytes. Pixels are 256ths of a source pixel apart, each
    taken half a pixel in and 128/256 back, averaged with 8-bit weights and
    rounded as the renderer rounds; outside the source the edge rows and
    columns are averaged along the edge, and corners repeat their pixel. */
class StretchedRgbFill : public renderer::RectanglesByLines<StretchedRgbFill>
{
public:
    /** columns is the range of destination columns the fill's spans lie
        in. */
    StretchedRgbFill (const juce::Image::BitmapData& destData, const juce::Image::BitmapData& srcData,
                      const juce::AffineTransform& transform, int alpha, juce::Range<int> columns)
        : dest (destData), src (srcData), inverse (transform.inverted()), extraAlpha (alpha + 1),
          maxX (srcData.width - 1), maxY (srcData.height - 1),
          wholeWidth (columns)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        currentY = y;
        line = dest.getLinePointer (y);
    }

    void handleEdgeTablePixel (int x, int alphaLevel) noexcept
    {
        juce::PixelRGB p;
        generate (&p, x, 1);
        blendPixel (x, p, (juce::uint32) (alphaLevel * extraAlpha) >> 8);
    }

    void handleEdgeTablePixelFull (int x) noexcept
    {
        juce::PixelRGB p;
        generate (&p, x, 1);
        blendPixel (x, p, (juce::uint32) extraAlpha);
    }

    void handleEdgeTableLine (int x, int width, int alphaLevel) noexcept
    {
        // The runs below work on ARGB pixels; on four-byte RGB ones they
        // give the colour bytes and leave the fourth as the renderer does.
        const auto level = (juce::uint32) ((alphaLevel * extraAlpha) >> 8);
        if (level >= 0xfe)
        {
            bool written = false;
            target.run (pixel (x), width, [&] { written = writeOpaque (pixel (x), x, width); });
            if (written)
                return;
        }
        else
        {
            // A see-through line of kept rows: the source as opaque ARGB
            // pixels, blended in runs, as the renderer blends them one at a
            // time.
            if ((size_t) width > opaqueSpan.size())
                opaqueSpan.resize ((size_t) width);
            if (writeOpaque (opaqueSpan.data(), x, width))
            {
                target.run (pixel (x), width,
                            [&] { pixelRuns::blendRunWithAlpha (pixel (x), opaqueSpan.data(), width, level); });
                return;
            }
        }

        if ((size_t) width > span.size())
            span.resize ((size_t) width);

        generate (span.data(), x, width);
        if (level < 0xfe)
            for (int i = 0; i < width; ++i)
                blendPixel (x + i, span[(size_t) i], level);
        else
            for (int i = 0; i < width; ++i)
                blendPixel (x + i, span[(size_t) i]);
    }

    void handleEdgeTableLineFull (int x, int width) noexcept { handleEdgeTableLine (x, width, 255); }

private:
    /** The renderer's blends of one source pixel at x, with an extra alpha
        of up to 256 or without. */
    void blendPixel (int x, juce::PixelRGB p, juce::uint32 extra) noexcept { target.blend (line + x * dest.pixelStride, p, extra); }
    void blendPixel (int x, juce::PixelRGB p) noexcept { target.blend (line + x * dest.pixelStride, p); }

    juce::PixelARGB* pixel (int x) const noexcept
    {
        return juce::addBytesToPointer (reinterpret_cast<juce::PixelARGB*> (line), x * dest.pixelStride);
    }

    const juce::uint8* at (int x, int y) const noexcept { return src.getPixelPointer (x, y); }

    static void average4 (juce::uint8* out, const juce::uint8* p, int pixelStride, int lineStride, juce::uint32 fx,
                          juce::uint32 fy) noexcept
    {
        const juce::uint8* q = p + pixelStride;
        const juce::uint8* r = q + lineStride;
        const juce::uint8* s = p + lineStride;
        const juce::uint32 w0 = (256 - fx) * (256 - fy), w1 = fx * (256 - fy), w2 = fx * fy, w3 = (256 - fx) * fy;
        for (int i = 0; i < 3; ++i)
            out[i] = (juce::uint8) ((256 * 128 + w0 * p[i] + w1 * q[i] + w2 * r[i] + w3 * s[i]) >> 16);
    }

    static void average2 (juce::uint8* out, const juce::uint8* p, int stride, juce::uint32 f) noexcept
    {
        const juce::uint8* q = p + stride;
        for (int i = 0; i < 3; ++i)
            out[i] = (juce::uint8) ((128 + (256 - f) * p[i] + f * q[i]) >> 8);
    }

    void copyPixel (juce::uint8* out, int x, int y) const noexcept
    {
        const auto* p = at (juce::jlimit (0, maxX, x), juce::jlimit (0, maxY, y));
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
    }

    /** One pixel at a source position in 256ths. */
    void sample (juce::uint8* out, int hiX, int hiY) const noexcept
    {
        const int x = hiX >> 8, y = hiY >> 8;
        const bool insideX = juce::isPositiveAndBelow (x, maxX), insideY = juce::isPositiveAndBelow (y, maxY);

        if (insideX && insideY)
            average4 (out, at (x, y), src.pixelStride, src.lineStride, (juce::uint32) (hiX & 255), (juce::uint32) (hiY & 255));
        else if (insideX)
            average2 (out, at (x, y < 0 ? 0 : maxY), src.pixelStride, (juce::uint32) (hiX & 255));
        else if (insideY)
            average2 (out, at (x < 0 ? 0 : maxX, y), src.lineStride, (juce::uint32) (hiY & 255));
        else
            copyPixel (out, x, y);
    }

    /** The source positions of a span's pixels, in 256ths, as the renderer
        steps them; true when the span keeps one vertical position. */
    bool spanSteps (int x, int numPixels, SpanSteps& xs, SpanSteps& ys) const noexcept
    {
        float sx = (float) x + 0.5f, sy = (float) currentY + 0.5f;
        auto x1 = sx, y1 = sy;
        sx += (float) numPixels;
        inverse.transformPoints (x1, y1, sx, sy);

        xs.set ((int) (x1 * 256.0f), (int) (sx * 256.0f), numPixels, -128);
        ys.set ((int) (y1 * 256.0f), (int) (sy * 256.0f), numPixels, -128);
        return (int) (y1 * 256.0f) == (int) (sy * 256.0f);
    }

    /** For a span that keeps one vertical position and is long enough to
        keep its rows' parts: makes them ready and gives the vertical
        weight. False for any other span. */
    bool prepareKeptSpan (bool level, const SpanSteps& xs, const SpanSteps& ys, int x, int numPixels, juce::uint32& fy)
    {
        if (! level || numPixels < minimumKeptSpan)
            return false;

        // The span's pixels share one source row pair. Each pixel's
        // four-way average, w00 a + w10 b + w11 c + w01 d with the weights
        // the products of (256 - fx or fx) and (256 - fy or fy), is in
        // integers exactly (256 - fy) (row above) + fy (row below), each
        // row's part being (256 - fx) a + fx b. A row's parts depend on the
        // span's columns only, so they are kept and serve every line that
        // reads that source row. Outside the source's columns a pixel takes
        // its edge column alone (256 a); outside its rows the edge row
        // stands for both with fy 0. Rounded as the renderer rounds, this is
        // its two- and four-pixel averages and its corner copies, byte for
        // byte.
        const int y = ys.n >> 8;
        const bool insideY = juce::isPositiveAndBelow (y, maxY);
        const int top = insideY ? y : (y < 0 ? 0 : maxY);
        const int bottom = insideY ? y + 1 : top;
        fy = insideY ? (juce::uint32) (ys.n & 255) : 0u;

        auto& set = columnSetFor (xs, x, numPixels, spanOffset);
        prepareRows (set, top, bottom, { spanOffset, spanOffset + numPixels });
        spanSet = &set;
        return true;
    }

    void generate (juce::PixelRGB* out, int x, int numPixels) noexcept
    {
        SpanSteps xs, ys;
        const bool level = spanSteps (x, numPixels, xs, ys);
        auto* bytes = reinterpret_cast<juce::uint8*> (out);

        juce::uint32 fy = 0;
        if (! prepareKeptSpan (level, xs, ys, x, numPixels, fy))
        {
            // A rotated or sheared draw, or the few pixels of a shape's
            // edge between its lines: every pixel on its own, leaving the
            // lines' kept columns and rows alone.
            for (int i = 0; i < numPixels; ++i, bytes += sizeof (juce::PixelRGB))
            {
                sample (bytes, xs.n, ys.n);
                xs.next();
                ys.next();
            }
            return;
        }

        const auto* above = spanSet->rows[0].data() + (size_t) spanOffset * 4;
        const auto* below = spanSet->rows[1].data() + (size_t) spanOffset * 4;
        const auto wa = 256 - fy;
        for (int i = 0; i < numPixels; ++i, bytes += 3, above += 4, below += 4)
            for (int k = 0; k < 3; ++k)
                bytes[k] = (juce::uint8) ((256 * 128 + wa * above[k] + fy * below[k]) >> 16);
    }

    /** Writes a span's pixels straight into the destination as the fill's
        full-coverage blend of an opaque source leaves them: the colour with
        alpha 255. False, writing nothing, when the span is not one whose
        rows are kept. */
    bool writeOpaque (juce::PixelARGB* to, int x, int numPixels) noexcept
    {
        static_assert (sizeof (juce::PixelRGB) == 3 && sizeof (juce::PixelARGB) == 4);
        static_assert ((int) juce::PixelRGB::indexR == (int) juce::PixelARGB::indexR
                           && (int) juce::PixelRGB::indexG == (int) juce::PixelARGB::indexG
                           && (int) juce::PixelRGB::indexB == (int) juce::PixelARGB::indexB && (int) juce::PixelARGB::indexA == 3,
                       "an RGB pixel's bytes are an ARGB pixel's first three");
        SpanSteps xs, ys;
        const bool level = spanSteps (x, numPixels, xs, ys);
        juce::uint32 fy = 0;
        if (! prepareKeptSpan (level, xs, ys, x, numPixels, fy))
            return false;

        // The kept parts have four entries a pixel, in the byte order of an
        // ARGB pixel's colour, the fourth 0.
        const auto* above = spanSet->rows[0].data() + (size_t) spanOffset * 4;
        const auto* below = spanSet->rows[1].data() + (size_t) spanOffset * 4;
        auto* bytes = reinterpret_cast<juce::uint8*> (to);
        const auto n = (size_t) numPixels * 4;
        size_t i = 0;
#if TV_TEXTURE_AVX2
        if (hasAvx2())
            i = blendKeptRowsAvx2 (above, below, bytes, n, fy);
#endif
#if TV_TEXTURE_SSE2
        // Eight entries at a time in 16-bit lanes. A part is at most
        // 256 × 255, so with A = 256 Ah + Al and B alike the two sums
        // H = wa Ah + fy Bh and L = wa Al + fy Bl (wa + fy = 256) stay below
        // 65536, and (32768 + wa A + fy B) >> 16 is exactly
        // (H + (L >> 8) + 128) >> 8, which stays below 65536 too.
        const auto waV = _mm_set1_epi16 ((short) (256 - fy)), fyV = _mm_set1_epi16 ((short) fy);
        const auto lowByte = _mm_set1_epi16 (0xff), half = _mm_set1_epi16 (128);
        const auto opaque = _mm_set1_epi32 ((int) 0xff000000u);
        const auto eight = [&] (size_t at)
        {
            const auto a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (above + at));
            const auto b = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (below + at));
            const auto h = _mm_add_epi16 (_mm_mullo_epi16 (waV, _mm_srli_epi16 (a, 8)),
                                          _mm_mullo_epi16 (fyV, _mm_srli_epi16 (b, 8)));
            const auto l = _mm_add_epi16 (_mm_mullo_epi16 (waV, _mm_and_si128 (a, lowByte)),
                                          _mm_mullo_epi16 (fyV, _mm_and_si128 (b, lowByte)));
            return _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (h, _mm_srli_epi16 (l, 8)), half), 8);
        };
        for (; i + 16 <= n; i += 16)
        {
            const auto packed = _mm_packus_epi16 (eight (i), eight (i + 8));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (bytes + i), _mm_or_si128 (packed, opaque));
        }
#endif
        const auto wa = 256 - fy;
        for (; i < n; i += 4)
        {
            for (size_t k = 0; k < 3; ++k)
                bytes[i + k] = (juce::uint8) ((256 * 128 + wa * above[i + k] + fy * below[i + k]) >> 16);
            bytes[i + 3] = 255;
        }
        return true;
    }

    struct Column
    {
        int left, right;
        juce::uint32 fx;
    };

    /** The source byte offsets and horizontal weights of a span's pixels,
        with the parts of the source rows read through them. */
    struct ColumnSet
    {
        int x = 0, count = -1, start = 0, step = 0, modulo = 0, remainder = 0;
        std::vector<Column> columns;
        std::vector<int> positions;                    ///< each column's source position in 256ths
        std::vector<juce::uint16> leftWeights, rightWeights;
        /** For each pair of columns, where in the row a 16-byte window
            holding all four of their pixels starts, and the shuffles that
            take each column's left and right pixel from it into 16-bit
            lanes; empty where some pair's pixels lie too far apart. */
        std::vector<int> pairBase;
        std::vector<juce::uint8> leftMasks, rightMasks;
        int rowsComputed = 0;
        // Each part is at most 256 × 255.
        std::array<std::vector<juce::uint16>, 2> rows;
        std::array<int, 2> cachedRows { -1, -1 };
        std::array<juce::Range<int>, 2> cachedColumns; ///< the columns each kept row has parts for

        bool startsAs (const SpanSteps& first, int numPixels) const noexcept
        {
            return first.n == start && numPixels == count && first.step == step && first.modulo == modulo
                && first.remainder == remainder;
        }
    };

    /** The columns a span at x reads, and where it starts in them. Spans of
        a shape's edge rows start and end inside the shape's whole width; so
        long as every one of their positions is the one the whole width's
        span has at that pixel, they read its columns and its rows' parts
        instead of working out their own. */
    ColumnSet& columnSetFor (const SpanSteps& first, int x, int numPixels, int& offset)
    {
        offset = 0;
        if (whole.startsAs (first, numPixels))
            return whole;
        if (own.startsAs (first, numPixels))
            return own;

        if (whole.count < 0 && wholeWidth.getLength() >= minimumKeptSpan)
        {
            SpanSteps xs, ys;
            spanSteps (wholeWidth.getStart(), wholeWidth.getLength(), xs, ys);
            setColumns (whole, xs, wholeWidth.getStart(), wholeWidth.getLength());
            if (whole.startsAs (first, numPixels))
                return whole;
        }

        const int k = x - whole.x;
        if (whole.count > 0 && k >= 0 && k + numPixels <= whole.count && alignsWithWhole (first, k, numPixels))
        {
            offset = k;
            return whole;
        }

        setColumns (own, first, x, numPixels);
        return own;
    }

    /** True when the span's every position is the whole width's k pixels
        on. A shape's edge spans are the same on every frame, so what was
        found is kept, in a small table of the thread's own, for the next
        draw. */
    bool alignsWithWhole (const SpanSteps& first, int k, int numPixels) const noexcept
    {
        const AlignmentKey key { first.n, numPixels, first.step, first.modulo, first.remainder,
                                 whole.start, whole.count, whole.step, whole.modulo, whole.remainder, k };
        auto& slot = alignments()[key.hash() % alignmentSlots];
        if (slot.known && slot.key == key)
            return slot.aligned;

        auto xs = first;
        const auto* positions = whole.positions.data() + k;
        int i = 0;
        for (; i < numPixels && xs.n == positions[i]; ++i)
            xs.next();

        slot = { key, true, i == numPixels };
        return slot.aligned;
    }

    struct AlignmentKey
    {
        int values[11];

        bool operator== (const AlignmentKey& other) const noexcept
        {
            return std::equal (std::begin (values), std::end (values), std::begin (other.values));
        }

        size_t hash() const noexcept
        {
            size_t h = 1469598103934665603ull;
            for (const int v : values)
                h = (h ^ (size_t) (juce::uint32) v) * 1099511628211ull;
            return h;
        }
    };

    struct Alignment
    {
        AlignmentKey key {};
        bool known = false, aligned = false;
    };

    static constexpr size_t alignmentSlots = 256;

    static std::array<Alignment, alignmentSlots>& alignments() noexcept
    {
        static thread_local std::array<Alignment, alignmentSlots> table {};
        return table;
    }

    void setColumns (ColumnSet& set, const SpanSteps& first, int x, int numPixels)
    {
        set.x = x;
        set.start = first.n;
        set.count = numPixels;
        set.step = first.step;
        set.modulo = first.modulo;
        set.remainder = first.remainder;
        set.cachedRows = { -1, -1 };
        set.cachedColumns = {};

        const auto count = (size_t) numPixels;
        set.columns.resize (count);
        set.positions.resize (count);

        auto xs = first;
        const int ps = src.pixelStride;
        for (size_t i = 0; i < count; ++i)
        {
            const int hiX = xs.n, px = hiX >> 8;
            xs.next();
            set.positions[i] = hiX;
            if (juce::isPositiveAndBelow (px, maxX))
                set.columns[i] = { px * ps, px * ps + ps, (juce::uint32) (hiX & 255) };
            else
            {
                const int edge = (px < 0 ? 0 : maxX) * ps;
                set.columns[i] = { edge, edge, 0 };
            }
        }

        // The weights once more, four lanes a column, for the vector rows:
        // the weight in the three colour lanes and 0 in the fourth, written
        // as one 64-bit word a column (lane 0 in its low bits, as the lanes
        // lie in memory on this little-endian processor).
        set.leftWeights.resize (count * 4);
        set.rightWeights.resize (count * 4);
        static_assert (JUCE_LITTLE_ENDIAN, "the lanes' order in a word");
        constexpr juce::uint64 colourLanes = 0x0000000100010001ull;
        auto* left = set.leftWeights.data();
        auto* right = set.rightWeights.data();
        for (size_t i = 0; i < count; ++i)
        {
            const auto fx = (juce::uint64) set.columns[i].fx;
            const juce::uint64 l = (256 - fx) * colourLanes, r = fx * colourLanes;
            std::memcpy (left + i * 4, &l, sizeof (l));
            std::memcpy (right + i * 4, &r, sizeof (r));
        }

        // Shuffles pay for laying them out only over several rows: a span's
        // own columns often serve its one line's two rows.
        set.rowsComputed = 0;
        set.pairBase.clear();
        set.leftMasks.clear();
        set.rightMasks.clear();
    }

    /** The windows and shuffles of the set's column pairs: each pixel's
        three bytes into the low bytes of three 16-bit lanes, the lanes'
        high bytes and the fourth lane zero (a shuffle index with its top
        bit set). */
    static void setPairShuffles (ColumnSet& set)
    {
        const auto pairs = set.columns.size() / 2;
        set.pairBase.resize (pairs);
        set.leftMasks.assign (pairs * 16, 0x80);
        set.rightMasks.assign (pairs * 16, 0x80);
        for (size_t pair = 0; pair < pairs; ++pair)
        {
            const auto& c0 = set.columns[pair * 2];
            const auto& c1 = set.columns[pair * 2 + 1];
            const int base = std::min ({ c0.left, c0.right, c1.left, c1.right });
            const int last = std::max ({ c0.left, c0.right, c1.left, c1.right }) + 2;
            if (last - base > 15)
            {
                set.pairBase.clear();
                set.leftMasks.clear();
                set.rightMasks.clear();
                return;
            }
            set.pairBase[pair] = base;
            auto* left = set.leftMasks.data() + pair * 16;
            auto* right = set.rightMasks.data() + pair * 16;
            for (int k = 0; k < 3; ++k)
            {
                left[2 * k] = (juce::uint8) (c0.left - base + k);
                left[8 + 2 * k] = (juce::uint8) (c1.left - base + k);
                right[2 * k] = (juce::uint8) (c0.right - base + k);
                right[8 + 2 * k] = (juce::uint8) (c1.right - base + k);
            }
        }
    }

    /** Makes slot 0 hold the parts of source row top and slot 1 those of
        row bottom over the given columns; what a row kept from the line
        before has already is not worked out again. */
    void prepareRows (ColumnSet& set, int top, int bottom, juce::Range<int> columns)
    {
        if (set.cachedRows[1] == top && set.cachedRows[0] != top)
        {
            // The row below became the row above.
            std::swap (set.rows[0], set.rows[1]);
            std::swap (set.cachedRows[0], set.cachedRows[1]);
            std::swap (set.cachedColumns[0], set.cachedColumns[1]);
        }
        prepareRow (set, top, 0, columns);
        prepareRow (set, bottom, 1, columns);
    }

    void prepareRow (ColumnSet& set, int y, int slot, juce::Range<int> columns)
    {
        auto& kept = set.cachedColumns[(size_t) slot];
        if (set.cachedRows[(size_t) slot] != y || kept.isEmpty())
        {
            computeRow (set, y, slot, columns);
            set.cachedRows[(size_t) slot] = y;
            kept = columns;
            return;
        }

        // The same row over other columns: only the missing ones.
        if (columns.getStart() < kept.getStart())
            computeRow (set, y, slot, { columns.getStart(), kept.getStart() });
        if (columns.getEnd() > kept.getEnd())
            computeRow (set, y, slot, { kept.getEnd(), columns.getEnd() });
        kept = kept.getUnionWith (columns);
    }

    /** (256 - fx) a + fx b for every byte of the given columns' pixels on
        source row y, four entries a pixel: the three colour bytes in the
        source's order and a 0. */
    void computeRow (ColumnSet& set, int y, int slot, juce::Range<int> range)
    {
        auto& parts = set.rows[(size_t) slot];
        const auto& columns = set.columns;
        if (parts.size() < (size_t) set.count * 4)
            parts.resize ((size_t) set.count * 4);
        if (++set.rowsComputed == 3)
            setPairShuffles (set);

        const auto* row = at (0, y);
        auto i = (size_t) range.getStart();
        const auto end = (size_t) range.getEnd();
#if TV_TEXTURE_SSE2
        // Two pixels at a time in 16-bit lanes: each pixel's four bytes
        // from a copy of the row with room after its last pixel, times the
        // column's weights, whose fourth lane is 0. A part is at most
        // 256 × 255, so the lanes hold it exactly.
        const auto rowBytes = (size_t) (maxX + 1) * (size_t) src.pixelStride;
        // Room after the last pixel for a 16-byte window that starts on it.
        rowCopy.resize (rowBytes + 16);
        std::memcpy (rowCopy.data(), row, rowBytes);
        const auto* bytes = rowCopy.data();
 #if TV_TEXTURE_AVX2
        if (! set.pairBase.empty() && hasAvx2())
        {
            if (i % 2 != 0 && i < end)
            {
                computeColumn (set, row, parts, i);
                ++i;
            }
            i = shuffledRowParts (bytes, set.pairBase.data(), set.leftMasks.data(), set.rightMasks.data(),
                                  set.leftWeights.data(), set.rightWeights.data(), parts.data(), i, end);
        }
 #endif
        const auto zero = _mm_setzero_si128();
        const auto four = [bytes] (int offset)
        {
            juce::uint32 v;
            std::memcpy (&v, bytes + offset, 4);
            return v;
        };
        for (; i + 2 <= end; i += 2)
        {
            const auto& c0 = columns[i];
            const auto& c1 = columns[i + 1];
            const auto a = _mm_unpacklo_epi8 (_mm_set_epi32 (0, 0, (int) four (c1.left), (int) four (c0.left)), zero);
            const auto b = _mm_unpacklo_epi8 (_mm_set_epi32 (0, 0, (int) four (c1.right), (int) four (c0.right)), zero);
            const auto wa = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (set.leftWeights.data() + i * 4));
            const auto wb = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (set.rightWeights.data() + i * 4));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (parts.data() + i * 4),
                              _mm_add_epi16 (_mm_mullo_epi16 (a, wa), _mm_mullo_epi16 (b, wb)));
        }
#endif
        for (; i < end; ++i)
            computeColumn (set, row, parts, i);
    }

    static void computeColumn (const ColumnSet& set, const juce::uint8* row, std::vector<juce::uint16>& parts,
                               size_t i) noexcept
    {
        const auto& c = set.columns[i];
        const auto* a = row + c.left;
        const auto* b = row + c.right;
        const auto wb = c.fx, wa = 256 - c.fx;
        parts[i * 4] = (juce::uint16) (wa * a[0] + wb * b[0]);
        parts[i * 4 + 1] = (juce::uint16) (wa * a[1] + wb * b[1]);
        parts[i * 4 + 2] = (juce::uint16) (wa * a[2] + wb * b[2]);
        parts[i * 4 + 3] = 0;
    }

    const juce::Image::BitmapData& dest;
    const juce::Image::BitmapData& src;
    const juce::AffineTransform inverse;
    const int extraAlpha, maxX, maxY;
    int currentY = 0;
    juce::uint8* line = nullptr;
    std::vector<juce::PixelRGB> span;
    std::vector<juce::PixelARGB> opaqueSpan;

    static constexpr int minimumKeptSpan = 8;
    const juce::Range<int> wholeWidth;
    pixelRuns::FourByteTarget target { dest };
    ColumnSet whole, own;
    ColumnSet* spanSet = &own;
    int spanOffset = 0;
    std::vector<juce::uint8> rowCopy;
};
} // namespace

namespace
{
enum class Route
{
    juce,    ///< JUCE draws it: another renderer or another source format
    nothing, ///< the draw leaves every pixel as it is
    ours     ///< the software renderer's state is at hand
};

/** Where a draw of image, a source of the given format, goes; for ours,
    state is the software renderer's current state. */
Route routeFor (juce::Graphics& g, const juce::Image& image, juce::Image::PixelFormat format, State*& state)
{
    state = renderer::softwareState (g);
    if (state == nullptr || ! image.isValid() || image.getFormat() != format)
        return Route::juce;

    if (g.getInternalContext().isClipEmpty() || state->clip == nullptr || state->fillType.colour.isTransparent())
        return Route::nothing;
    return Route::ours;
}
} // namespace

void drawImageStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    State* current = nullptr;
    const auto route = routeFor (g, image, juce::Image::RGB, current);
    if (route == Route::juce)
        g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
    if (route != Route::ours)
        return;
    auto& state = *current;

    const auto placed = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                            .getTransformToFit (image.getBounds().toFloat(), area);
    const auto t = state.transform.getTransformWith (placed);

    if (state.interpolationQuality == juce::Graphics::lowResamplingQuality || ! pixelRuns::fourBytePixels (state.image)
        || State::isOnlyTranslationAllowingError (t, 0.002f))
    {
        g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
        return;
    }

    if (t.isSingularity())
        return;

    juce::Path bounds;
    bounds.addRectangle (image.getBounds());
    const auto clip = state.clip->clone()->clipToPath (bounds, t);
    if (clip == nullptr)
        return;

    auto* region = dynamic_cast<EdgeTableRegion*> (clip.get());
    if (region == nullptr)
    {
        g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
        return;
    }

    const juce::Image::BitmapData destData (state.image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData srcData (image, juce::Image::BitmapData::readOnly);
    const auto spans = region->edgeTable.getMaximumBounds();
    StretchedRgbFill fill (destData, srcData, t, state.fillType.colour.getAlpha(),
                           { spans.getX(), spans.getRight() });
    region->edgeTable.iterate (fill);
}

namespace
{
/** dest[i].blend (src[i]) along a row. An opaque source pixel's blend is the
    source pixel itself (what it leaves of the destination rounds to
    nothing), so runs of four opaque pixels, as the backdrop is made of,
    are stored as they are. */
void blendRow (juce::PixelARGB* dest, const juce::PixelARGB* src, int n) noexcept
{
    int i = 0;
#if TV_TEXTURE_SSE2
    static_assert (sizeof (juce::PixelARGB) == 4, "four bytes a pixel");
    const auto notAlpha = _mm_set1_epi32 ((int) 0x00ffffff);
    const auto allOnes = _mm_set1_epi32 (-1);
    for (; i + 4 <= n; i += 4)
    {
        const auto four = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + i));
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (_mm_or_si128 (four, notAlpha), allOnes)) == 0xffff)
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (dest + i), four);
        else
            for (int k = i; k < i + 4; ++k)
                dest[k].blend (src[k]);
    }
#endif
    for (; i < n; ++i)
        dest[i].blend (src[i]);
}
} // namespace

void drawImageTransformed (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    State* current = nullptr;
    const auto route = routeFor (g, image, juce::Image::ARGB, current);
    if (route == Route::juce)
        g.drawImageTransformed (image, transform);
    if (route != Route::ours)
        return;
    auto& state = *current;

    const auto t = state.transform.getTransformWith (transform);
    auto* list = dynamic_cast<RectangleListRegion*> (state.clip.get());
    // Below full opacity the fill blends a run's first pixel unlike the
    // rest, which an edge table's runs decide: such draws go to JUCE.
    if (list == nullptr || state.interpolationQuality != juce::Graphics::lowResamplingQuality
        || state.fillType.colour.getAlpha() != 255 || ! pixelRuns::fourBytePixels (state.image)
        || ! State::isOnlyTranslationAllowingError (t, 0.002f))
    {
        g.drawImageTransformed (image, transform);
        return;
    }

    // The renderer's rounding of the offset to whole pixels, and its area.
    const int tx = ((int) (t.getTranslationX() * 256.0f) + 128) >> 8;
    const int ty = ((int) (t.getTranslationY() * 256.0f) + 128) >> 8;
    const auto area = juce::Rectangle<int> (tx, ty, image.getWidth(), image.getHeight())
                          .getIntersection (state.image.getBounds());
    if (area.isEmpty())
        return;

    const juce::Image::BitmapData destData (state.image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData srcData (image, juce::Image::BitmapData::readOnly);
    if (destData.pixelStride != (int) sizeof (juce::PixelARGB) || srcData.pixelStride != (int) sizeof (juce::PixelARGB))
    {
        g.drawImageTransformed (image, transform);
        return;
    }

    // On RGB pixels an ARGB blend gives the renderer's colour bytes; their
    // fourth bytes are put back as it leaves them.
    pixelRuns::FourByteTarget target (destData);
    for (auto r : list->clip)
    {
        r = r.getIntersection (area);
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            auto* dest = reinterpret_cast<juce::PixelARGB*> (destData.getPixelPointer (r.getX(), y));
            const auto* src = reinterpret_cast<const juce::PixelARGB*> (srcData.getPixelPointer (r.getX() - tx, y - ty));
            // A clip of whole rectangles covers its pixels fully: each
            // takes the fill's plain blend.
            target.run (dest, r.getWidth(), [&] { blendRow (dest, src, r.getWidth()); });
        }
    }
}
} // namespace tvui
