#include "ui/look/KeptFill.h"

#include "ui/look/PixelRuns.h"
#include "ui/look/RendererAccess.h"

#include <algorithm>
#include <cmath>

namespace tvui
{
namespace
{
/** The renderer's solid-colour filler for ARGB images that it uses to
    blend (not replace), pixel for pixel, with its runs set or blended by
    the run functions; and its filler for RGB images with four-byte pixels,
    whose runs are worked on alike with their fourth bytes kept. */
struct SolidRunFill
{
    SolidRunFill (const juce::Image::BitmapData& dest, juce::PixelARGB colour) : destData (dest), sourceColour (colour) {}

    void setEdgeTableYPos (int y) noexcept
    {
        linePixels = reinterpret_cast<juce::PixelARGB*> (destData.getLinePointer (y));
    }

    void handleEdgeTablePixel (int x, int alphaLevel) const noexcept
    {
        target.blend (reinterpret_cast<juce::uint8*> (linePixels + x), sourceColour, (juce::uint32) alphaLevel);
    }

    void handleEdgeTablePixelFull (int x) const noexcept
    {
        target.blend (reinterpret_cast<juce::uint8*> (linePixels + x), sourceColour);
    }

    void handleEdgeTableLine (int x, int width, int alphaLevel) noexcept
    {
        auto p = sourceColour;
        p.multiplyAlpha (alphaLevel);
        run (linePixels + x, p, width);
    }

    void handleEdgeTableLineFull (int x, int width) noexcept { run (linePixels + x, sourceColour, width); }

    void handleEdgeTableRectangle (int x, int y, int width, int height, int alphaLevel) noexcept
    {
        auto p = sourceColour;
        p.multiplyAlpha (alphaLevel);
        setEdgeTableYPos (y);
        auto* dest = linePixels + x;
        while (--height >= 0)
        {
            run (dest, p, width);
            dest = juce::addBytesToPointer (dest, destData.lineStride);
        }
    }

    void handleEdgeTableRectangleFull (int x, int y, int width, int height) noexcept
    {
        handleEdgeTableRectangle (x, y, width, height, 255);
    }

    juce::PixelARGB colour() const noexcept { return sourceColour; }

    /** Fills table from kept's runs, once the table has been filled in
        this colour before; through the table otherwise. */
    void fillKept (const juce::EdgeTable& table, KeptPixels& kept)
    {
        const auto argb = sourceColour.getNativeARGB();
        if (kept.colour != argb || kept.fills == 0)
        {
            kept.forget();
            kept.colour = argb;
        }
        if (++kept.fills == 1)
        {
            table.iterate (*this);
            return;
        }
        if (! kept.made)
        {
            PixelRecorder recorder (sourceColour, kept);
            table.iterate (recorder);
            kept.made = true;
        }
        for (const auto& r : kept.runs)
        {
            setEdgeTableYPos (r.y);
            if (r.solid)
                run (linePixels + r.x, r.colour, r.width);
            else
                target.run (linePixels + r.x, r.width,
                            [&] { pixelRuns::blendPixels (linePixels + r.x, kept.pixels.data() + r.at, r.width); });
        }
    }

private:
    /** Takes down what a fill through the table blends where: each pixel's
        weighted colour (as blend (colour, level) weighs it for a pixel and
        multiplyAlpha (level) for a run), runs of at least a few pixels of
        one level as they are, the rest as pixels, with gaps of a few
        untouched pixels blended as transparent black, which leaves them as
        they are. */
    struct PixelRecorder
    {
        PixelRecorder (juce::PixelARGB c, KeptPixels& k) : colour (c), kept (k) {}

        void setEdgeTableYPos (int newY) noexcept { y = newY; }

        void handleEdgeTablePixel (int x, int alphaLevel) noexcept { put (x, weighted ((juce::uint32) alphaLevel)); }
        void handleEdgeTablePixelFull (int x) noexcept { put (x, colour); }

        void handleEdgeTableLine (int x, int width, int alphaLevel) noexcept
        {
            auto p = colour;
            p.multiplyAlpha (alphaLevel);
            line (x, width, p);
        }
        void handleEdgeTableLineFull (int x, int width) noexcept { line (x, width, colour); }

    private:
        static constexpr int longRun = 16, gap = 3;

        static juce::PixelARGB native (juce::uint32 argb) noexcept
        {
            return { (juce::uint8) (argb >> 24), (juce::uint8) (argb >> 16), (juce::uint8) (argb >> 8), (juce::uint8) argb };
        }

        /** What blend (colour, extraAlpha) blends. */
        juce::PixelARGB weighted (juce::uint32 extraAlpha) const noexcept
        {
            const auto even = ((extraAlpha * colour.getEvenBytes()) >> 8) & 0x00ff00ffu;
            const auto odd = ((extraAlpha * colour.getOddBytes()) >> 8) & 0x00ff00ffu;
            return native (even | (odd << 8));
        }

        void line (int x, int width, juce::PixelARGB p)
        {
            if (width >= longRun)
            {
                kept.runs.push_back ({ x, y, width, 0, true, p });
                return;
            }
            for (int i = 0; i < width; ++i)
                put (x + i, p);
        }

        void put (int x, juce::PixelARGB p)
        {
            auto* last = kept.runs.empty() ? nullptr : &kept.runs.back();
            if (last == nullptr || last->solid || last->y != y || x < last->x + last->width
                || x > last->x + last->width + gap)
            {
                kept.runs.push_back ({ x, y, 0, kept.pixels.size(), false, {} });
                last = &kept.runs.back();
            }
            while (last->x + last->width < x)
            {
                kept.pixels.push_back (native (0));
                ++last->width;
            }
            kept.pixels.push_back (p);
            ++last->width;
        }

        juce::PixelARGB colour;
        KeptPixels& kept;
        int y = 0;
    };

    void run (juce::PixelARGB* dest, juce::PixelARGB colour, int width) noexcept
    {
        target.run (dest, width, [&]
        {
            if (colour.getAlpha() >= 0xff)
                pixelRuns::setRun (dest, colour, width);
            else
                pixelRuns::blendRun (dest, colour, width);
        });
    }

    const juce::Image::BitmapData& destData;
    juce::PixelARGB* linePixels = nullptr;
    juce::PixelARGB sourceColour;
    pixelRuns::FourByteTarget target { destData };
};

/** Fills through iterate (a SolidRunFill of the renderer's colour) where the
    renderer fills a plain colour into an image of four-byte pixels (ARGB,
    or RGB as on Windows), and returns true; false, having drawn nothing,
    anywhere else. */
template <typename Iterate>
bool fillInRuns (renderer::State& state, Iterate&& iterate)
{
    if (! state.fillType.isColour())
        return false;
    const juce::Image::BitmapData destData (state.image, juce::Image::BitmapData::readWrite);
    if (! pixelRuns::fourBytePixels (destData))
        return false;
    SolidRunFill fill (destData, state.fillType.colour.getPixelARGB());
    iterate (fill);
    return true;
}

/** True when the renderer's clip leaves a table over area as it is: a list
    of rectangles that holds all of area, from which JUCE's clip would
    exclude nothing. */
bool clipLeavesWhole (const renderer::State& state, juce::Rectangle<int> area)
{
    const auto* rectangles = dynamic_cast<const renderer::RectangleListRegion*> (state.clip.get());
    if (rectangles == nullptr)
        return false;
    juce::RectangleList<int> outside (area);
    return ! outside.subtract (rectangles->clip);
}

/** Where a table the clip leaves whole is made: the path's own pixels, with
    one to spare on each side, and the clip's bounds where they cut the
    path. Its lines are those of the renderer's table over the whole clip
    bounds; only the empty rows and columns are left out. */
juce::Rectangle<int> ownPixels (juce::Rectangle<int> clipBounds, juce::Rectangle<int> pathPixels)
{
    return clipBounds.getIntersection (pathPixels.expanded (1));
}

bool sameList (const juce::RectangleList<int>& a, const juce::RectangleList<int>& b)
{
    return a.getNumRectangles() == b.getNumRectangles() && std::equal (a.begin(), a.end(), b.begin());
}

/** What the renderer's clip to a list of rectangles does with an edge
    table: everything of it outside the list excluded. */
void cutByList (juce::EdgeTable& table, const juce::RectangleList<int>& list)
{
    juce::RectangleList<int> inverse (table.getMaximumBounds());
    if (inverse.subtract (list))
        for (const auto& r : inverse)
            table.excludeRectangle (r);
}

/** Records the glyphs a Graphics draws, each with its font and its
    placement, and draws nothing: drawText's own layout, whose glyphs'
    fonts and numbers JUCE keeps to itself. */
struct GlyphRecorder : juce::LowLevelGraphicsContext
{
    struct Glyph
    {
        juce::Font font;
        int number;
        juce::AffineTransform transform;
    };
    std::vector<Glyph> glyphs;
    std::vector<juce::Font> fonts { juce::Font() };

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int>) override {}
    void addTransform (const juce::AffineTransform&) override {}
    float getPhysicalPixelScaleFactor() override { return 1.0f; }
    bool clipToRectangle (const juce::Rectangle<int>&) override { return true; }
    bool clipToRectangleList (const juce::RectangleList<int>&) override { return true; }
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override {}
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override {}
    bool clipRegionIntersects (const juce::Rectangle<int>&) override { return true; }
    juce::Rectangle<int> getClipBounds() const override { return { -100000, -100000, 200000, 200000 }; }
    bool isClipEmpty() const override { return false; }
    void saveState() override { fonts.push_back (fonts.back()); }
    void restoreState() override
    {
        if (fonts.size() > 1)
            fonts.pop_back();
    }
    void beginTransparencyLayer (float) override {}
    void endTransparencyLayer() override {}
    void setFill (const juce::FillType&) override {}
    void setOpacity (float) override {}
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}
    void fillRect (const juce::Rectangle<int>&, bool) override {}
    void fillRect (const juce::Rectangle<float>&) override {}
    void fillRectList (const juce::RectangleList<float>&) override {}
    void fillPath (const juce::Path&, const juce::AffineTransform&) override {}
    void drawImage (const juce::Image&, const juce::AffineTransform&) override {}
    void drawLine (const juce::Line<float>&) override {}
    void setFont (const juce::Font& font) override { fonts.back() = font; }
    const juce::Font& getFont() override { return fonts.back(); }
    void drawGlyph (int number, const juce::AffineTransform& transform) override
    {
        glyphs.push_back ({ fonts.back(), number, transform });
    }
};
} // namespace

void fillPathKept (juce::Graphics& g, const juce::Path& path, KeptEdgeTable& kept)
{
    auto* state = renderer::softwareState (g);
    if (state == nullptr)
    {
        g.fillPath (path);
        return;
    }

    // What the renderer's fillPath does, with the edge table it would make
    // taken from kept when it was made from the same things.
    juce::AffineTransform trans;
    juce::Rectangle<int> clipRect, pathPixels;
    if (! renderer::pathFillPlace (g, *state, path, trans, clipRect, &pathPixels))
        return;

    // The renderer makes the table over the clip's whole bounds and cuts it
    // with the clip. Where the clip holds all of those bounds it cuts
    // nothing, and a table over the path's own pixels has the very same
    // lines: running through it skips the empty rows of a small shape in a
    // large component.
    const bool whole = clipLeavesWhole (*state, clipRect);
    const auto& table = keptEdgeTable (kept, path, trans, whole ? ownPixels (clipRect, pathPixels) : clipRect);

    // A solid colour on an ARGB image that the clip does not cut: the
    // table itself, without the copy the renderer would clip.
    auto& made = kept.made[kept.current];
    if (whole && fillInRuns (*state, [&] (SolidRunFill& fill) { fill.fillKept (table, made.tablePixels); }))
        return;

    // A solid colour under a list of rectangles that cuts the table: the
    // table as the renderer's clip cuts it, kept while the list stays the
    // same.
    const auto* rectangles = dynamic_cast<const renderer::RectangleListRegion*> (state->clip.get());
    const auto cutInRuns = [&] (SolidRunFill& fill)
    {
        const auto& list = rectangles->clip;
        if (made.cut == nullptr || ! sameList (made.cutBy, list))
        {
            made.cut = std::make_unique<juce::EdgeTable> (table);
            cutByList (*made.cut, list);
            made.cutBy = list;
            made.cutPixels.forget();
        }
        fill.fillKept (*made.cut, made.cutPixels);
    };
    if (rectangles != nullptr && ! whole && fillInRuns (*state, cutInRuns))
        return;

    state->fillShape (*new renderer::EdgeTableRegion (table), false);
}

void fillPathOnce (juce::Graphics& g, const juce::Path& path)
{
    auto* state = renderer::softwareState (g);
    juce::AffineTransform trans;
    juce::Rectangle<int> clipRect, pathPixels;
    if (state == nullptr || ! renderer::pathFillPlace (g, *state, path, trans, clipRect, &pathPixels))
    {
        g.fillPath (path);
        return;
    }
    const bool whole = clipLeavesWhole (*state, clipRect);
    const auto* rectangles = dynamic_cast<const renderer::RectangleListRegion*> (state->clip.get());
    if (! whole && rectangles == nullptr)
    {
        g.fillPath (path);
        return;
    }

    // A list of rectangles that cuts the path (the band's clip while the
    // About card hides part of it) cuts a table over the path's own pixels
    // as the renderer's cuts its table over the whole clip: the same lines
    // where the path is, without the rest of the clip's rows.
    juce::EdgeTable table (ownPixels (clipRect, pathPixels), path, trans);
    if (! whole)
    {
        cutByList (table, rectangles->clip);
        if (table.isEmpty())
            return;
    }
    if (fillInRuns (*state, [&] (SolidRunFill& fill) { table.iterate (fill); }))
        return;
    state->fillShape (*new renderer::EdgeTableRegion (table), false);
}

void fillRectInRuns (juce::Graphics& g, juce::Rectangle<int> area)
{
    auto* state = renderer::softwareState (g);
    const auto* rectangles = state != nullptr ? dynamic_cast<const renderer::RectangleListRegion*> (state->clip.get()) : nullptr;

    // What the renderer's rectangle-list clip does with a colour: each of
    // its rectangles' part of the translated area filled whole, in order.
    const auto inRuns = [&] (SolidRunFill& fill)
    {
        const auto target = state->transform.translated (area);
        for (const auto& r : rectangles->clip)
            if (const auto part = r.getIntersection (target); ! part.isEmpty())
                fill.handleEdgeTableRectangleFull (part.getX(), part.getY(), part.getWidth(), part.getHeight());
    };
    if (rectangles == nullptr || ! state->transform.isOnlyTranslated || ! fillInRuns (*state, inRuns))
        g.fillRect (area);
}

void drawTextKept (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, KeptText& kept)
{
    auto* state = renderer::softwareState (g);
    const auto& font = g.getCurrentFont();
    const auto* rectangles = state != nullptr ? dynamic_cast<const renderer::RectangleListRegion*> (state->clip.get()) : nullptr;
    if (rectangles == nullptr || ! state->fillType.isColour() || state->transform.isRotated || font.isUnderlined())
    {
        g.drawText (text, area, justification, true);
        return;
    }
    // What drawText itself skips.
    if (text.isEmpty() || ! g.getInternalContext().clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    const auto colour = state->fillType.colour;
    const auto& transform = state->transform;
    const KeptText::Key key { text, font, area, justification, colour, transform.complexTransform, transform.offset,
                              transform.isOnlyTranslated };
    if (! kept.made || ! (kept.key == key) || ! sameList (kept.clip, rectangles->clip))
    {
        // drawText's layout, and for each glyph what the renderer's
        // drawGlyph and fillEdgeTable do with the glyph cache's table:
        // placed, its levels raised for a bright colour, cut by the clip.
        GlyphRecorder recorder;
        {
            juce::Graphics layout (recorder);
            layout.setFont (font);
            layout.drawText (text, area, justification, true);
        }

        using Cache = juce::RenderingHelpers::GlyphCache<juce::RenderingHelpers::CachedGlyphEdgeTable<renderer::State>,
                                                         renderer::State>;
        kept.glyphs.clear();
        const auto brightness = colour.getBrightness() - 0.5f;
        for (const auto& glyph : recorder.glyphs)
        {
            if (! glyph.transform.isOnlyTranslation())
            {
                // Not one drawText lays out: drawn as JUCE draws it.
                kept.made = false;
                g.drawText (text, area, justification, true);
                return;
            }
            juce::Point<float> pos (glyph.transform.getTranslationX(), glyph.transform.getTranslationY());
            auto placedFont = glyph.font;
            if (transform.isOnlyTranslated)
            {
                pos += transform.offset.toFloat();
            }
            else
            {
                pos = transform.transformed (pos);
                placedFont.setHeight (glyph.font.getHeight() * transform.complexTransform.mat11);
                const auto xScale = transform.complexTransform.mat00 / transform.complexTransform.mat11;
                if (std::abs (xScale - 1.0f) > 0.01f)
                    placedFont.setHorizontalScale (xScale);
            }
            const auto cached = Cache::getInstance().findOrCreateGlyph (placedFont, glyph.number);
            if (cached == nullptr || cached->edgeTable == nullptr)
                continue;
            if (cached->snapToIntegerCoordinate)
                pos.x = std::floor (pos.x + 0.5f);

            juce::EdgeTable table (*cached->edgeTable);
            table.translate (pos.x, juce::roundToInt (pos.y));
            if (brightness > 0.0f)
                table.multiplyLevels (1.0f + 1.6f * brightness);
            cutByList (table, rectangles->clip);
            if (! table.isEmpty())
                kept.glyphs.push_back (std::move (table));
        }

        kept.key = key;
        kept.clip = rectangles->clip;
        kept.made = true;
        kept.glyphPixels = std::vector<KeptPixels> (kept.glyphs.size());
    }

    const auto inRuns = [&] (SolidRunFill& fill)
    {
        for (size_t i = 0; i < kept.glyphs.size(); ++i)
            fill.fillKept (kept.glyphs[i], kept.glyphPixels[i]);
    };
    if (! fillInRuns (*state, inRuns))
        for (const auto& table : kept.glyphs)
            state->fillShape (*new renderer::EdgeTableRegion (table), false);
}

void reduceClipRegionKept (juce::Graphics& g, const juce::Path& path, KeptEdgeTable& kept)
{
    if (renderer::softwareState (g) == nullptr)
    {
        g.reduceClipRegion (path);
        return;
    }

    // A Graphics saves its state only when something first changes it; a
    // move by nothing makes it save, as reduceClipRegion would.
    g.setOrigin ({ 0, 0 });
    auto* state = renderer::softwareState (g);
    if (state->clip == nullptr)
        return;

    // What the renderer's clipToPath does: the clip as an edge table, cut
    // by the path's table made over that one's bounds.
    state->cloneClipIfMultiplyReferenced();
    renderer::EdgeTableRegion::Ptr target;
    if (auto* rectangles = dynamic_cast<renderer::RectangleListRegion*> (state->clip.get()))
        target = *new renderer::EdgeTableRegion (rectangles->clip);
    else if (dynamic_cast<renderer::EdgeTableRegion*> (state->clip.get()) != nullptr)
        target = state->clip;
    else
    {
        g.reduceClipRegion (path);
        return;
    }

    auto& table = static_cast<renderer::EdgeTableRegion&> (*target).edgeTable;
    table.clipToEdgeTable (keptEdgeTable (kept, path, state->transform.getTransformWith ({}), table.getMaximumBounds()));
    state->clip = table.isEmpty() ? nullptr : target;
}

const juce::EdgeTable& keptEdgeTable (KeptEdgeTable& kept, const juce::Path& path,
                                      const juce::AffineTransform& transform, juce::Rectangle<int> clipBounds)
{
    const auto madeFrom = [&] (const KeptEdgeTable::Made& m)
    { return m.table != nullptr && m.clipBounds == clipBounds && m.transform == transform && m.path == path; };

    if (! madeFrom (kept.made[kept.current]))
    {
        kept.current = 1 - kept.current;
        auto& made = kept.made[kept.current];
        if (! madeFrom (made))
        {
            made.table = std::make_unique<juce::EdgeTable> (clipBounds, path, transform);
            made.cut.reset();
            made.tablePixels.forget();
            made.cutPixels.forget();
            made.path = path;
            made.transform = transform;
            made.clipBounds = clipBounds;
        }
    }
    return *kept.made[kept.current].table;
}

void strokePathKept (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type, KeptStroke& kept)
{
    // The outline depends on the context's pixel scale, as strokePath makes it.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! kept.made || kept.pixelScale != pixelScale || ! (kept.type == type) || ! (kept.path == path))
    {
        kept.outline.clear();
        type.createStrokedPath (kept.outline, path, {}, pixelScale);
        kept.path = path;
        kept.type = type;
        kept.pixelScale = pixelScale;
        kept.made = true;
    }
    fillPathKept (g, kept.outline, kept.fill);
}

void drawRoundedRectangleKept (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, float lineThickness,
                               KeptStroke& kept)
{
    juce::Path outline;
    outline.addRoundedRectangle (area, cornerSize);
    strokePathKept (g, outline, juce::PathStrokeType (lineThickness), kept);
}

juce::Path ellipseOutline (juce::Rectangle<float> area)
{
    juce::Path p;
    p.addEllipse (area);
    return p;
}

juce::Path ellipseLineOutline (juce::Rectangle<float> area, float lineThickness, float pixelScale)
{
    juce::Path p;
    if (area.getWidth() == area.getHeight())
    {
        p.addEllipse (area.expanded (lineThickness * 0.5f));
        p.addEllipse (area.reduced (lineThickness * 0.5f));
        p.setUsingNonZeroWinding (false);
        return p;
    }

    juce::Path stroke;
    p.addEllipse (area);
    juce::PathStrokeType (lineThickness).createStrokedPath (stroke, p, {}, pixelScale);
    return stroke;
}
} // namespace tvui
