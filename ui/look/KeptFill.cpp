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

    if (kept.table == nullptr || kept.clipBounds != clipRect || kept.transform != trans || ! (kept.path == path))
    {
        kept.table = std::make_unique<juce::EdgeTable> (clipRect, path, trans);
        kept.path = path;
        kept.transform = trans;
        kept.clipBounds = clipRect;
    }

    state->fillShape (*new renderer::EdgeTableRegion (*kept.table), false);
}
} // namespace tvui
