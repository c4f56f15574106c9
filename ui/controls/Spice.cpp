#include "ui/controls/Spice.h"

#include "processor/TalverenProcessor.h"

namespace tvui
{
Spice::Spice (TalverenProcessor* processor, Palette* paletteToUse)
    : palette (paletteToUse)
{
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor->parameters, tv::ParamIds::spice, *this);
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

Spice::~Spice()
{
    attachment.reset();
}

void Spice::paint (juce::Graphics&) {}
} // namespace tvui
