#include "ui/look/KeptFill.h"

#include "ui/look/RendererAccess.h"

namespace tvui
{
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
    juce::Rectangle<int> clipRect;
    if (! renderer::pathFillPlace (g, *state, path, trans, clipRect))
        return;

    state->fillShape (*new renderer::EdgeTableRegion (keptEdgeTable (kept, path, trans, clipRect)), false);
}

const juce::EdgeTable& keptEdgeTable (KeptEdgeTable& kept, const juce::Path& path,
                                      const juce::AffineTransform& transform, juce::Rectangle<int> clipBounds)
{
    if (kept.table == nullptr || kept.clipBounds != clipBounds || kept.transform != transform || ! (kept.path == path))
    {
        kept.table = std::make_unique<juce::EdgeTable> (clipBounds, path, transform);
        kept.path = path;
        kept.transform = transform;
        kept.clipBounds = clipBounds;
    }
    return *kept.table;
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
