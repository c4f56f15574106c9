/*
 * Draws and drives a slider whose value follows a processor parameter. The attachment carries
 * changes both ways, and valueChanged() swaps a value that is not finite for the double-click
 * value. paint() reads the value once through proportion() and gives that same t to amountWord()
 * and trackGeometry(), so the word, the fill and the thumb agree.
 */
#include "ui/controls/Spice.h"

#include "processor/TalverenProcessor.h"
#include "ui/controls/Field.h"
#include "ui/look/PaintHelpers.h"

#include <cmath>

namespace tvui
{
Spice::Spice (TalverenProcessor* processor, Palette* paletteToUse)
    : palette (paletteToUse)
{
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor->parameters, tv::ParamIds::spice, *this);
    // Has to follow the attachment, whose constructor sets the double-click value to the
    // parameter's default and would replace this one.
    setDoubleClickReturnValue (true, 0.5);
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

Spice::~Spice()
{
    attachment.reset();
}

void Spice::valueChanged()
{
    // Runs before the attachment hears of the change, and the attachment
    // ignores changes while it sets the value itself: the parameter keeps
    // what the host sent, the slider holds a value it can draw and drag.
    if (! std::isfinite (getValue()))
        setValue (getDoubleClickReturnValue(), juce::dontSendNotification);
}

juce::String Spice::amountWord (float t)
{
    // Each limit belongs to the next word: exactly 0.18f is "CLEAN".
    if (t < 0.18f)
        return "SIMPLE";
    if (t < 0.45f)
        return "CLEAN";
    if (t < 0.75f)
        return "COLOURFUL";
    return "LUSH";
}

Spice::Track Spice::trackGeometry (juce::Rectangle<float> bounds, float t)
{
    Track track;
    // Leaves 14 pixels free at each end, more than the thumb's radius of 6: bounds 128 wide give a
    // track of 100.
    track.width = bounds.getWidth() - 28.0f;
    track.x = bounds.getX() + 14.0f;
    if (track.width < 0.0f)
        track.x -= track.width / 2.0f;

    const auto boxHeight = juce::jmax (bounds.getHeight() - fieldBoxTop, 0.0f);
    // Centres the 4-pixel bar in the box: with a boxHeight of 34 it starts 15 below the box's top.
    track.y = bounds.getY() + fieldBoxTop + (boxHeight - 4.0f) / 2.0f;
    track.fillWidth = juce::jmax (track.width * t, 0.0f);
    return track;
}

float Spice::proportion()
{
    const auto value = getValue();
    return (float) valueToProportionOfLength (std::isfinite (value) ? value : getDoubleClickReturnValue());
}

void Spice::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto t = proportion();

    paintCaptionAndBox (g, bounds, *palette, "SPICE", isMouseOverOrDragging());

    g.setColour (palette->text);
    g.setFont (uiFont (10.0f, true));
    g.drawText (amountWord (t), bounds.withHeight (fieldCaptionHeight), juce::Justification::centredRight, true);

    const auto track = trackGeometry (bounds, t);
    if (track.width > 0.0f)
    {
        g.setColour (palette->text.withAlpha (0.12f));
        g.fillRoundedRectangle (track.x, track.y, track.width, 4.0f, 2.0f);
    }

    if (track.fillWidth > 0.0f)
    {
        // The gradient spans the whole track, not the fill, so colours keep their place as the
        // fill grows.
        g.setGradientFill (juce::ColourGradient (palette->accent[2], track.x, 0.0f,
                                                 palette->accent[0], track.x + track.width, 0.0f, false));
        g.fillRoundedRectangle (track.x, track.y, track.fillWidth, 4.0f, 2.0f);
    }

    const juce::Point<float> thumb (track.x + track.fillWidth, track.y + 2.0f);
    g.setColour (palette->text);
    g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (thumb));
    g.setColour (palette->bg);
    g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (thumb));
}
} // namespace tvui
