// The look-and-feel's popup-menu colours, background and font.

#include "ui/look/LnF.h"

#include <gtest/gtest.h>

namespace
{
TEST (LnF, PopupMenusUseThePaletteColours)
{
    tvui::LnF lnf;
    struct Row
    {
        int id;
        juce::uint32 argb;
    };
    // The text and the highlighted background share one colour, so the row under the mouse shows
    // the pair inverted, dark on light.
    for (const auto& row : { Row { juce::PopupMenu::backgroundColourId, 0xff15131b },
                             Row { juce::PopupMenu::textColourId, 0xffeee6d3 },
                             Row { juce::PopupMenu::highlightedBackgroundColourId, 0xffeee6d3 },
                             Row { juce::PopupMenu::highlightedTextColourId, 0xff0c0b10 },
                             Row { juce::PopupMenu::headerTextColourId, 0xff8f899c } })
        EXPECT_EQ (lnf.findColour (row.id).getARGB(), row.argb) << std::hex << row.id;
}

TEST (LnF, MenuBackgroundIsFlatWithAThinLightOutline)
{
    tvui::LnF lnf;
    juce::Image image (juce::Image::ARGB, 120, 80, true);
    {
        // The context ends with this block, so all drawing is finished before pixels are read.
        juce::Graphics g (image);
        lnf.drawPopupMenuBackground (g, 120, 80);
    }
    EXPECT_EQ (image.getPixelAt (60, 40).getARGB(), 0xff15131bu);
    const auto edge = image.getPixelAt (0, 40);
    // The outline at 15 % over the fill gives about 53, 50, 54: red is 21 + 0.15 × (238 - 21). The
    // tolerance of 3 leaves room for rounding in the blend.
    const auto outlined = juce::Colour (0xff15131b).overlaidWith (juce::Colour (0xffeee6d3).withAlpha (0.15f));
    EXPECT_NEAR (edge.getRed(), outlined.getRed(), 3);
    EXPECT_NEAR (edge.getGreen(), outlined.getGreen(), 3);
    EXPECT_NEAR (edge.getBlue(), outlined.getBlue(), 3);
    EXPECT_EQ (image.getPixelAt (119, 79), edge);
    // One pixel further in is plain fill again, which holds the outline to one pixel.
    EXPECT_EQ (image.getPixelAt (1, 40).getARGB(), 0xff15131bu);

    const auto font = lnf.getPopupMenuFont();
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    EXPECT_FALSE (font.isBold());
}
} // namespace
