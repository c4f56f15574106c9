// The accent texture drawn stretched with JUCE's own software-renderer
// arithmetic, spans and clip, but without recomputing per pixel what holds
// for a whole span.

#include "ui/look/TextureDraw.h"

#include <array>
#include <vector>

namespace tvui
{
namespace
{
using State = juce::RenderingHelpers::SoftwareRendererSavedState;
using EdgeTableRegion = juce::RenderingHelpers::ClipRegions<State>::EdgeTableRegion;

/** The renderer's current state: its clip, transform, opacity, smoothing
    and the image it draws into. */
struct StateAccess : juce::RenderingHelpers::StackBasedLowLevelGraphicsContext<State>
{
    static State& current (juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        return *(renderer.*(&StateAccess::stack));
    }
};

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

/** An edge-table filler for an RGB source onto an ARGB destination with
    bilinear smoothing: the renderer's transformed-image fill for that case,
    producing the same bytes. Pixels are 256ths of a source pixel apart, each
    taken half a pixel in and 128/256 back, averaged with 8-bit weights and
    rounded as the renderer rounds; outside the source the edge rows and
    columns are averaged along the edge, and corners repeat their pixel. */
class StretchedRgbFill
{
public:
    StretchedRgbFill (const juce::Image::BitmapData& destData, const juce::Image::BitmapData& srcData,
                      const juce::AffineTransform& transform, int alpha)
        : dest (destData), src (srcData), inverse (transform.inverted()), extraAlpha (alpha + 1),
          maxX (srcData.width - 1), maxY (srcData.height - 1), span ((size_t) juce::jmax (1, destData.width))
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
        pixel (x)->blend (p, (juce::uint32) (alphaLevel * extraAlpha) >> 8);
    }

    void handleEdgeTablePixelFull (int x) noexcept
    {
        juce::PixelRGB p;
        generate (&p, x, 1);
        pixel (x)->blend (p, (juce::uint32) extraAlpha);
    }

    void handleEdgeTableLine (int x, int width, int alphaLevel) noexcept
    {
        if ((size_t) width > span.size())
            span.resize ((size_t) width);

        generate (span.data(), x, width);

        auto* to = pixel (x);
        const auto* from = span.data();
        alphaLevel = (alphaLevel * extraAlpha) >> 8;
        const int stride = dest.pixelStride;

        if (alphaLevel < 0xfe)
            for (int i = 0; i < width; ++i, to = juce::addBytesToPointer (to, stride))
                to->blend (*from++, (juce::uint32) alphaLevel);
        else
            for (int i = 0; i < width; ++i, to = juce::addBytesToPointer (to, stride))
                to->blend (*from++);
    }

    void handleEdgeTableLineFull (int x, int width) noexcept { handleEdgeTableLine (x, width, 255); }

    void handleEdgeTableRectangle (int x, int y, int width, int height, int alphaLevel) noexcept
    {
        while (--height >= 0)
        {
            setEdgeTableYPos (y++);
            handleEdgeTableLine (x, width, alphaLevel);
        }
    }

    void handleEdgeTableRectangleFull (int x, int y, int width, int height) noexcept
    {
        while (--height >= 0)
        {
            setEdgeTableYPos (y++);
            handleEdgeTableLineFull (x, width);
        }
    }

private:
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

    void generate (juce::PixelRGB* out, int x, int numPixels) noexcept
    {
        float sx = (float) x + 0.5f, sy = (float) currentY + 0.5f;
        auto x1 = sx, y1 = sy;
        sx += (float) numPixels;
        inverse.transformPoints (x1, y1, sx, sy);

        SpanSteps xs, ys;
        xs.set ((int) (x1 * 256.0f), (int) (sx * 256.0f), numPixels, -128);
        ys.set ((int) (y1 * 256.0f), (int) (sy * 256.0f), numPixels, -128);
        auto* bytes = reinterpret_cast<juce::uint8*> (out);

        if ((int) (y1 * 256.0f) != (int) (sy * 256.0f) || numPixels < minimumKeptSpan)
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

        // The span stays on one source row pair. Each pixel's four-way
        // average, w00 a + w10 b + w11 c + w01 d with the weights the
        // products of (256 - fx or fx) and (256 - fy or fy), is in integers
        // exactly (256 - fy) (row above) + fy (row below), each row's part
        // being (256 - fx) a + fx b. A row's parts depend on the span's
        // columns only, so they are kept and serve every line that reads
        // that source row. Outside the source's columns a pixel takes its
        // edge column alone (256 a); outside its rows the edge row stands
        // for both with fy 0. Rounded as the renderer rounds, this is its
        // two- and four-pixel averages and its corner copies, byte for byte.
        const int y = ys.n >> 8;
        const bool insideY = juce::isPositiveAndBelow (y, maxY);
        const int top = insideY ? y : (y < 0 ? 0 : maxY);
        const int bottom = insideY ? y + 1 : top;
        const auto fy = insideY ? (juce::uint32) (ys.n & 255) : 0u;

        prepareColumns (xs, numPixels);
        prepareRows (top, bottom);
        const auto* above = rows[0].data();
        const auto* below = rows[1].data();

        const auto n = (size_t) numPixels * 3;
        const auto wa = 256 - fy;
        for (size_t i = 0; i < n; ++i)
            bytes[i] = (juce::uint8) ((256 * 128 + wa * above[i] + fy * below[i]) >> 16);
    }

    /** The source byte offsets and horizontal weights of a span's pixels,
        kept while spans start at the same place and take the same steps. */
    void prepareColumns (const SpanSteps& first, int numPixels)
    {
        if (first.n == columnsStart && numPixels == columnsCount && first.step == columnsStep
            && first.modulo == columnsModulo && first.remainder == columnsRemainder)
            return;

        columnsStart = first.n;
        columnsCount = numPixels;
        columnsStep = first.step;
        columnsModulo = first.modulo;
        columnsRemainder = first.remainder;
        cachedRows = { -1, -1 };

        const auto count = (size_t) numPixels;
        if (columns.size() < count)
            columns.resize (count);

        auto xs = first;
        const int ps = src.pixelStride;
        for (size_t i = 0; i < count; ++i)
        {
            const int hiX = xs.n, px = hiX >> 8;
            xs.next();
            if (juce::isPositiveAndBelow (px, maxX))
                columns[i] = { px * ps, px * ps + ps, (juce::uint32) (hiX & 255) };
            else
            {
                const int edge = (px < 0 ? 0 : maxX) * ps;
                columns[i] = { edge, edge, 0 };
            }
        }
    }

    /** Makes slot 0 hold the parts of source row top and slot 1 those of
        row bottom; a row kept from the line before is not worked out again. */
    void prepareRows (int top, int bottom)
    {
        if (cachedRows[1] == top && cachedRows[0] != top)
        {
            // The row below became the row above.
            std::swap (rows[0], rows[1]);
            std::swap (cachedRows[0], cachedRows[1]);
        }
        if (cachedRows[0] != top)
            computeRow (top, 0);
        if (cachedRows[1] != bottom)
            computeRow (bottom, 1);
    }

    /** (256 - fx) a + fx b for every byte of a span's pixels on source row y. */
    void computeRow (int y, int slot)
    {
        auto& parts = rows[(size_t) slot];
        const auto count = (size_t) columnsCount;
        if (parts.size() < count * 3)
            parts.resize (count * 3);

        const auto* row = at (0, y);
        for (size_t i = 0; i < count; ++i)
        {
            const auto& c = columns[i];
            const auto* a = row + c.left;
            const auto* b = row + c.right;
            const auto wb = c.fx, wa = 256 - c.fx;
            parts[i * 3] = wa * a[0] + wb * b[0];
            parts[i * 3 + 1] = wa * a[1] + wb * b[1];
            parts[i * 3 + 2] = wa * a[2] + wb * b[2];
        }
        cachedRows[(size_t) slot] = y;
    }

    struct Column
    {
        int left, right;
        juce::uint32 fx;
    };

    const juce::Image::BitmapData& dest;
    const juce::Image::BitmapData& src;
    const juce::AffineTransform inverse;
    const int extraAlpha, maxX, maxY;
    int currentY = 0;
    juce::uint8* line = nullptr;
    std::vector<juce::PixelRGB> span;

    static constexpr int minimumKeptSpan = 8;
    std::vector<Column> columns;
    int columnsStart = 0, columnsCount = -1, columnsStep = 0, columnsModulo = 0, columnsRemainder = 0;
    std::array<std::vector<juce::uint32>, 2> rows;
    std::array<int, 2> cachedRows { -1, -1 };
};
} // namespace

void drawImageStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    auto& context = g.getInternalContext();
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context);
    if (renderer == nullptr || ! image.isValid() || image.getFormat() != juce::Image::RGB)
    {
        g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
        return;
    }

    if (context.isClipEmpty())
        return;

    auto& state = StateAccess::current (*renderer);
    if (state.clip == nullptr || state.fillType.colour.isTransparent())
        return;

    const auto placed = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                            .getTransformToFit (image.getBounds().toFloat(), area);
    const auto t = state.transform.getTransformWith (placed);

    if (state.interpolationQuality == juce::Graphics::lowResamplingQuality
        || state.image.getFormat() != juce::Image::ARGB || State::isOnlyTranslationAllowingError (t, 0.002f))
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
    StretchedRgbFill fill (destData, srcData, t, state.fillType.colour.getAlpha());
    region->edgeTable.iterate (fill);
}
} // namespace tvui
