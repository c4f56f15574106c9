#include "ui/controls/Btn.h"

namespace tvui
{
Btn::Btn (Palette* paletteToUse, juce::String labelText, int kindToUse)
    : label (std::move (labelText)), palette (paletteToUse), kind (kindToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Btn::~Btn() = default;

void Btn::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void Btn::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void Btn::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    dragStarted = false;
    repaint();
}

void Btn::mouseDrag (const juce::MouseEvent&) {}

void Btn::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    dragStarted = false;
    repaint();
}

void Btn::paint (juce::Graphics&) {}
} // namespace tvui
