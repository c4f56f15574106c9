/*
 * Draws the caption and box that the fields share and works out where the box lies.
 * paintCaptionAndBox takes everything as arguments, so a component that is not a Field can use it
 * too, while paintField feeds it the field's own bounds. boxBounds repeats its arithmetic, so the
 * two must change together.
 */
#include "ui/controls/Field.h"

#include "ui/look/PaintHelpers.h"

namespace tvui
{
void paintCaptionAndBox (juce::Graphics& g, juce::Rectangle<float> bounds, const Palette& palette,
                         const juce::String& caption, bool highlight)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    // A height of 50 leaves a box of 32; bounds shorter than fieldBoxTop give 0, not a negative
    // height.
    const auto boxHeight = juce::jmax (h - fieldBoxTop, 0.0f);

    g.setColour (palette.muted);
    g.setFont (uiFont (10.0f, true));
    g.drawText (caption, juce::Rectangle<float> (x + 2.0f, y, juce::jmax (w - 2.0f, 0.0f), fieldCaptionHeight),
                juce::Justification::centredLeft, true);

    g.setColour (palette.panel);
    g.fillRoundedRectangle (x, y + fieldBoxTop, w, boxHeight, 8.0f);

    g.setColour (palette.text.withAlpha (highlight ? 0.25f : 0.1f));
    // The half-pixel inset keeps the 1 pixel line, which is centred on its path, inside the box.
    g.drawRoundedRectangle (x + 0.5f, y + fieldBoxTop + 0.5f, juce::jmax (w - 1.0f, 0.0f),
                            juce::jmax (boxHeight - 1.0f, 0.0f), 8.0f, 1.0f);
}

Field::Field (Palette* paletteToUse, juce::String captionText)
    : palette (paletteToUse), caption (std::move (captionText))
{
}

Field::~Field() = default;

void Field::paintField (juce::Graphics& g, bool highlight)
{
    paintCaptionAndBox (g, getLocalBounds().toFloat(), *palette, caption, highlight);
}

juce::Rectangle<float> Field::boxBounds() const
{
    const auto b = getLocalBounds().toFloat();
    return { b.getX(), b.getY() + fieldBoxTop, b.getWidth(), juce::jmax (b.getHeight() - fieldBoxTop, 0.0f) };
}
} // namespace tvui
