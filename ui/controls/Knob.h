#pragma once

#include "ui/look/Palette.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class TalverenProcessor;

namespace tvui
{
/** A rotary knob of one sound parameter, bound to it by a parameter
    attachment. Message thread. */
class Knob : public juce::Slider
{
public:
    /** paramId is one of tv::ParamIds; processor and palette are not owned
        and outlive the knob. */
    Knob (TalverenProcessor* processor, Palette* paletteToUse, const char* paramId, juce::String captionText);
    ~Knob() override;

    void paint (juce::Graphics& g) override;

    Palette* palette;
    juce::String caption;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace tvui
