#include "ui/look/Theme.h"

namespace tvui
{
ColourLut buildColourLut (const std::array<juce::Colour, 3>& accent)
{
    ColourLut lut;
    lut.fill (accent[0]);
    return lut;
}

std::vector<int8_t> makeDitherTable (int width, int height)
{
    return std::vector<int8_t> ((size_t) (width * height), 0);
}

void paintAccentTexture (juce::Image&, const ColourLut&, const std::vector<int8_t>&, float) {}

juce::Image makeGrainTile() { return juce::Image (juce::Image::ARGB, 256, 256, true); }

juce::Image renderCardsImage (juce::Rectangle<int> designSize, float renderScale, const Palette&,
                              juce::Rectangle<float>, juce::Rectangle<float>, juce::Rectangle<float>)
{
    return juce::Image (juce::Image::ARGB, (int) ((float) designSize.getWidth() * renderScale),
                        (int) ((float) designSize.getHeight() * renderScale), true);
}

juce::Image renderBackdropImage (juce::Rectangle<int> designSize, float renderScale, const Palette& palette,
                                 const juce::Image&)
{
    juce::Image image (juce::Image::RGB, (int) ((float) designSize.getWidth() * renderScale),
                       (int) ((float) designSize.getHeight() * renderScale), true);
    juce::Graphics g (image);
    g.fillAll (palette.bg);
    return image;
}

TitleRender renderTitleImage (juce::Rectangle<float> titleRect, float renderScale, const juce::Font&)
{
    TitleRender r;
    r.image = juce::Image (juce::Image::ARGB, juce::jmax (1, (int) (titleRect.getWidth() * renderScale)),
                           juce::jmax (1, (int) (titleRect.getHeight() * renderScale)), true);
    return r;
}

void paintTitleGem (juce::Graphics&, juce::Point<float>, float, const Palette&) {}

juce::String keyLine (const juce::String& keyName) { return keyName; }

juce::String barsTempoLine (double, double) { return {}; }

juce::String scaleLabel (float uiScale)
{
    return juce::String ((int) std::lround (uiScale * 100.0f)) + juce::String (juce::CharPointer_UTF8 ("%  \xe2\x96\xbe"));
}
} // namespace tvui
