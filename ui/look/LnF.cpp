/*
 * Styles JUCE's popup menus: the constructor stores the colours that stock menu drawing looks up
 * by id, and the overrides replace the background painting and the font.
 */
#include "ui/look/LnF.h"

#include "ui/look/PaintHelpers.h"

namespace tvui
{
LnF::LnF()
{
    // The palette's colours: panelDark, text, text, bg, muted.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff15131b));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffeee6d3));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffeee6d3));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff0c0b10));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xff8f899c));
}

LnF::~LnF() = default;

void LnF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // This literal does not follow backgroundColourId, so a new menu background must be changed
    // both here and in the constructor.
    g.fillAll (juce::Colour (0xff15131b));
    g.setColour (juce::Colour (0xffeee6d3).withAlpha (0.15f));
    g.drawRect (0, 0, width, height, 1);
}

juce::Font LnF::getPopupMenuFont()
{
    return uiFont (14.0f, false);
}
} // namespace tvui
