#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tvui
{
/** Paints everything drawn while it lives at one opacity, as a group.
    Graphics::setOpacity alone would be replaced by the next colour set and
    fade nothing, so an opacity below 1 goes through a transparency layer;
    at 1 nothing extra is done. Message thread, inside paint. */
class GroupOpacity
{
public:
    /** alpha 0..1 (values below 0 count as 0). */
    GroupOpacity (juce::Graphics& gToUse, float alpha) : g (gToUse), layered (alpha < 1.0f)
    {
        if (layered)
            g.beginTransparencyLayer (juce::jmax (alpha, 0.0f));
    }

    ~GroupOpacity()
    {
        if (layered)
            g.endTransparencyLayer();
    }

private:
    juce::Graphics& g;
    const bool layered;

    JUCE_DECLARE_NON_COPYABLE (GroupOpacity)
};
} // namespace tvui
