#include "ui/look/PaintHelpers.h"

namespace tvui
{
juce::Font uiFont (float size, bool bold)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), size, bold ? juce::Font::bold : juce::Font::plain)
        .withExtraKerningFactor (0.12f);
}

juce::Font titleFont (float size)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), size, juce::Font::bold);
}

juce::Point<float> polarPoint (juce::Point<float> centre, float angle, float radius)
{
    return { centre.x + std::sin (angle) * radius, centre.y - std::cos (angle) * radius };
}

juce::Path starPath (juce::Point<float>, float, float) { return {}; }

juce::Colour blend3 (const std::array<juce::Colour, 3>& accent, float) { return accent[0]; }

void drawChrome (juce::Graphics&, const juce::Path&, juce::Rectangle<float>) {}

void drawAccentPill (juce::Graphics&, const juce::Path&, juce::Rectangle<float>, const Palette&, bool, float) {}

void drawIcon (juce::Graphics& g, int, juce::Rectangle<float>, juce::Colour colour) { g.setColour (colour); }

void drawMoodGlyph (juce::Graphics& g, int, juce::Rectangle<float>, juce::Colour colour, float, float)
{
    g.setColour (colour);
}
} // namespace tvui
