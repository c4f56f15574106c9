#pragma once

#include "ui/look/Palette.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class TalverenProcessor;

namespace tvui
{
/** The horizontal slider of the "spice" parameter, bound to it by a
    parameter attachment. Message thread. */
class Spice : public juce::Slider
{
public:
    /** processor and palette are not owned and outlive the slider. */
    Spice (TalverenProcessor* processor, Palette* paletteToUse);
    ~Spice() override;

    void paint (juce::Graphics& g) override;

    Palette* palette;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Spice)
};
} // namespace tvui
