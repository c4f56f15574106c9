#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tvui
{
/** The look-and-feel the content sets on itself: JUCE's V4 look with the
    window's dark popup menus (palette colours, a thin light outline and the
    interface font at 14). It reaches JUCE-drawn parts inside the content and
    the menus they hand it; menus shown on their own use JUCE's default.
    Message thread. */
class LnF : public juce::LookAndFeel_V4
{
public:
    LnF();
    ~LnF() override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LnF)
};
} // namespace tvui
