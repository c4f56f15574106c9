// Gradient fills with the software renderer's own clip, spans, colour table
// and arithmetic, but a gradient along y blended a run of pixels at a time.

#include "ui/look/GradientFill.h"

#include "ui/look/PixelRuns.h"
#include "ui/look/RendererAccess.h"

namespace tvui
{
namespace
{
using renderer::EdgeTableRegion;
using renderer::State;
using Region = juce::RenderingHelpers::ClipRegions<State>::Base;
using Linear = juce::RenderingHelpers::GradientPixelIterators::Linear;

using pixelRuns::blendRun;

/** The renderer's linear-gradient filler for ARGB images, and for RGB ones
    with four-byte pixels, pixel for pixel, with the full-coverage runs of a
    gradient along y blended by blendRun (on RGB pixels, keeping the fourth
    bytes as the renderer does). */
struct LinearFill : Linear, renderer::RectanglesByLines<LinearFill>
{
    LinearFill (const juce::Image::BitmapData& dest, const juce::ColourGradient& gradient,
                const juce::AffineTransform& transform, const juce::PixelARGB* colours, int numColours)
        : Linear (gradient, transform, colours, numColours - 1), destData (dest)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        linePixels = destData.getLinePointer (y);
        Linear::setY (y);
    }

    void handleEdgeTablePixel (int x, int alphaLevel) noexcept { blend (x, Linear::getPixel (x), (juce::uint32) alphaLevel); }

    void handleEdgeTablePixelFull (int x) noexcept { blend (x, Linear::getPixel (x)); }

    void handleEdgeTableLine (int x, int width, int alphaLevel) noexcept
    {
        if (alphaLevel < 0xff)
        {
            for (int i = 0; i < width; ++i, ++x)
                blend (x, Linear::getPixel (x), (juce::uint32) alphaLevel);
        }
        else
        {
            fullLine (x, width);
        }
    }

    void handleEdgeTableLineFull (int x, int width) noexcept { fullLine (x, width); }

private:
    void fullLine (int x, int width) noexcept
    {
        if (vertical && destData.pixelStride == (int) sizeof (juce::PixelARGB))
        {
            auto* dest = reinterpret_cast<juce::PixelARGB*> (pixel (x));
            target.run (dest, width, [&] { blendRun (dest, linePix, width); });
            return;
        }
        for (int i = 0; i < width; ++i, ++x)
            blend (x, Linear::getPixel (x));
    }

    void blend (int x, juce::PixelARGB colour, juce::uint32 alpha) noexcept { target.blend (pixel (x), colour, alpha); }
    void blend (int x, juce::PixelARGB colour) noexcept { target.blend (pixel (x), colour); }

    juce::uint8* pixel (int x) const noexcept { return linePixels + x * destData.pixelStride; }

    const juce::Image::BitmapData& destData;
    juce::uint8* linePixels = nullptr;
    pixelRuns::FourByteTarget target { destData };
};

/** The renderer's fill of a shape with its gradient: the shape cut by the
    clip, the gradient at the fill's opacity and transform, half a pixel
    back, its colour table, then the filler. False, having drawn nothing,
    where the renderer would take another path than this one. */
bool fillShape (State& state, const Region::Ptr& shape)
{
    const auto clipped = state.clip->applyClipTo (shape);
    if (clipped == nullptr)
        return true;

    auto* region = dynamic_cast<EdgeTableRegion*> (clipped.get());
    if (region == nullptr)
        return false;

    auto gradient = *(state.fillType.gradient);
    gradient.multiplyOpacity (state.fillType.getOpacity());
    auto t = state.transform.getTransformWith (state.fillType.transform).translated (-0.5f, -0.5f);
    const bool isIdentity = t.isOnlyTranslation();
    if (isIdentity)
    {
        gradient.point1.applyTransform (t);
        gradient.point2.applyTransform (t);
        t = {};
    }

    juce::HeapBlock<juce::PixelARGB> lookupTable;
    const int numEntries = gradient.createLookupTable (t, lookupTable);
    const juce::Image::BitmapData destData (state.image, juce::Image::BitmapData::readWrite);
    LinearFill fill (destData, gradient, t, lookupTable, numEntries);
    region->edgeTable.iterate (fill);
    return true;
}

/** The state when this file's fills can draw g's current fill. */
State* stateForGradient (juce::Graphics& g)
{
    auto* state = renderer::softwareState (g);
    if (state == nullptr || state->clip == nullptr || ! state->fillType.isGradient() || state->fillType.gradient->isRadial)
        return nullptr;
    return pixelRuns::fourBytePixels (state->image) ? state : nullptr;
}
} // namespace

void fillRectWithGradient (juce::Graphics& g, juce::Rectangle<float> area)
{
    auto* state = stateForGradient (g);
    if (state == nullptr || state->transform.isRotated)
    {
        g.fillRect (area);
        return;
    }

    const auto r = state->transform.isOnlyTranslated ? state->transform.translated (area)
                                                     : state->transform.transformed (area);
    const auto clipped = state->clip->getClipBounds().toFloat().getIntersection (r);
    if (clipped.isEmpty())
        return;

    // The clip is not touched on the way: a draw refused here is drawn by
    // JUCE from the start.
    if (! fillShape (*state, *new EdgeTableRegion (clipped)))
        g.fillRect (area);
}

void fillPathWithGradient (juce::Graphics& g, const juce::Path& path, KeptEdgeTable* kept)
{
    auto* state = stateForGradient (g);
    if (state == nullptr)
    {
        g.fillPath (path);
        return;
    }

    juce::AffineTransform trans;
    juce::Rectangle<int> clipRect;
    if (! renderer::pathFillPlace (g, *state, path, trans, clipRect))
        return;

    auto* region = kept != nullptr ? new EdgeTableRegion (keptEdgeTable (*kept, path, trans, clipRect))
                                   : new EdgeTableRegion (clipRect, path, trans);
    if (! fillShape (*state, *region))
        g.fillPath (path);
}
} // namespace tvui
