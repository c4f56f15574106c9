#include "ui/look/LnF.h"

namespace tvui
{
LnF::LnF() = default;

LnF::~LnF() = default;

void LnF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    LookAndFeel_V4::drawPopupMenuBackground (g, width, height);
}

juce::Font LnF::getPopupMenuFont()
{
    return LookAndFeel_V4::getPopupMenuFont();
}
} // namespace tvui
