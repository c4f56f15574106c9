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
    if (g.getInternalContext().isClipEmpty() || path.isEmpty() || state->clip == nullptr)
        return;

    const auto trans = state->transform.getTransformWith ({});
    const auto clipRect = state->clip->getClipBounds();
    if (! path.getBoundsTransformed (trans).getSmallestIntegerContainer().intersects (clipRect))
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
} // namespace tvui
