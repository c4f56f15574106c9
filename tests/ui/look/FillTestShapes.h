#pragma once

// Clips the fill tests draw under, as the editor's paints meet them, and
// their comparison with JUCE's own drawing.

#include "ui/PixelDifference.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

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

/** paint (true) draws a case with JUCE and paint (false) with the fill under
    test, each onto its own copy of untouched: the case must change some
    pixel, and both must leave the same bytes. */
template <typename Paint>
void expectJucesBytes (Paint&& paint, const juce::Image& untouched, const std::string& name)
{
    const auto expected = paint (true);
    EXPECT_FALSE (sameBytes (expected, untouched)) << name << ": the case draws nothing";
    EXPECT_TRUE (sameBytes (paint (false), expected)) << name;
}
} // namespace tvui::test
