#include "ui/controls/Knob.h"

#include "processor/TalverenProcessor.h"

namespace tvui
{
Knob::Knob (TalverenProcessor* processor, Palette* paletteToUse, const char* paramId, juce::String captionText)
    : palette (paletteToUse), caption (std::move (captionText))
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor->parameters, paramId, *this);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

Knob::~Knob()
{
    attachment.reset();
}

void Knob::paint (juce::Graphics&) {}
} // namespace tvui
