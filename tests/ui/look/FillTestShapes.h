#pragma once

// Clips the fill tests draw under, as the editor's paints meet them.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tvui::test
{
/** A band with rounded corners, off the pixel grid. */
inline juce::Path roundedBand()
{
    juce::Path p;
    p.addRoundedRectangle (6.3f, 9.7f, 131.0f, 77.0f, 18.0f);
    return p;
}

/** A repaint's region: several rectangles, one of them a single pixel and
    one reaching past a 160 × 120 picture's corner, and a hole. */
inline void clipToRepaintRegion (juce::Graphics& g)
{
    juce::RectangleList<int> areas;
    areas.add ({ 0, 0, 1, 1 });
    areas.add ({ 10, 12, 70, 40 });
    areas.add ({ 60, 45, 80, 50 });
    areas.add ({ 150, 100, 30, 30 });
    g.reduceClipRegion (areas);
    g.excludeClipRegion ({ 30, 20, 9, 9 });
}
} // namespace tvui::test
