#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tvui
{
/** Draws into target what juce::DropShadow (colour, radius, offset).drawForPath
    draws for the rounded rectangle rect (corner size corner) through a
    context scaled by `scale` (design pixels to target pixels), in a fraction
    of the time when the rectangle is wide and whole-numbered (the cards and
    the mood band). Message thread. */
void drawRoundedRectShadow (juce::Image& target, float scale, juce::Rectangle<float> rect, float corner,
                            juce::Colour colour, int radius, juce::Point<int> offset);
} // namespace tvui
