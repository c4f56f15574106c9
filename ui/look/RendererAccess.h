#pragma once

// What the editor's own fills need of JUCE's software renderer: its current
// state (clip, transform, fill, smoothing and the image drawn into). Only
// the fills that replicate the renderer's arithmetic use it.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tvui::renderer
{
using State = juce::RenderingHelpers::SoftwareRendererSavedState;
using EdgeTableRegion = juce::RenderingHelpers::ClipRegions<State>::EdgeTableRegion;
using RectangleListRegion = juce::RenderingHelpers::ClipRegions<State>::RectangleListRegion;

/** The renderer's current state. */
struct StateAccess : juce::RenderingHelpers::StackBasedLowLevelGraphicsContext<State>
{
    static State& current (juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        return *(renderer.*(&StateAccess::stack));
    }
};

/** The software renderer's current state, or nullptr when g draws
    through another renderer. */
inline State* softwareState (juce::Graphics& g)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    return renderer != nullptr ? &StateAccess::current (*renderer) : nullptr;
}

/** Where the renderer's fillPath fills path: the transform it applies and
    the clip's bounds, which its edge table is made under. False where it
    fills nothing. */
inline bool pathFillPlace (juce::Graphics& g, const State& state, const juce::Path& path,
                           juce::AffineTransform& transform, juce::Rectangle<int>& clipBounds,
                           juce::Rectangle<int>* pathPixels = nullptr)
{
    if (g.getInternalContext().isClipEmpty() || path.isEmpty() || state.clip == nullptr)
        return false;

    transform = state.transform.getTransformWith ({});
    clipBounds = state.clip->getClipBounds();
    const auto pixels = path.getBoundsTransformed (transform).getSmallestIntegerContainer();
    if (pathPixels != nullptr)
        *pathPixels = pixels;
    return pixels.intersects (clipBounds);
}

/** An edge-table filler's rectangle callbacks, line by line through its
    own setEdgeTableYPos and line callbacks, as the renderer's fillers do. */
template <typename Filler>
struct RectanglesByLines
{
    void handleEdgeTableRectangle (int x, int y, int width, int height, int alphaLevel) noexcept
    {
        auto& filler = static_cast<Filler&> (*this);
        while (--height >= 0)
        {
            filler.setEdgeTableYPos (y++);
            filler.handleEdgeTableLine (x, width, alphaLevel);
        }
    }

    void handleEdgeTableRectangleFull (int x, int y, int width, int height) noexcept
    {
        auto& filler = static_cast<Filler&> (*this);
        while (--height >= 0)
        {
            filler.setEdgeTableYPos (y++);
            filler.handleEdgeTableLineFull (x, width);
        }
    }
};
} // namespace tvui::renderer
