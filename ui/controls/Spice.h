#pragma once

#include "ui/look/Palette.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class TalverenProcessor;

namespace tvui
{
/** The horizontal slider of the "spice" parameter (0..1), bound to it by a
    parameter attachment so that drags, host automation and restores stay
    in step. It paints itself in the caption-and-box look of the field row,
    with a word naming the amount. A double-click or an Alt-click sets 0.5.
    Message thread. */
class Spice : public juce::Slider
{
public:
    /** processor and palette are not owned and outlive the slider. */
    Spice (TalverenProcessor* processor, Palette* paletteToUse);
    /** Detaches from the parameter before the slider goes. */
    ~Spice() override;

    void paint (juce::Graphics& g) override;

    /** Keeps the slider's value finite: a host can push NaN into the
        parameter (JUCE 7's VST3 wrapper lets it through), and the slider
        then shows and drags from the parameter's default instead. */
    void valueChanged() override;

    /** The word for an amount t (0..1, the value as a proportion of the
        slider's length), compared in float because the parameter is a
        float: "SIMPLE" below 0.18, "CLEAN" below 0.45, "COLOURFUL" below
        0.75, then "LUSH". */
    static juce::String amountWord (float t);

    /** The drawn track inside bounds (design pixels) and the filled part
        for amount t; the thumb sits at (x + fillWidth, y + 2). */
    struct Track
    {
        float x = 0, y = 0, width = 0, fillWidth = 0;
    };
    static Track trackGeometry (juce::Rectangle<float> bounds, float t);

    /** The current value as a proportion of the length, in float; the
        default's proportion while the value is not finite. */
    float proportion();

    Palette* palette;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Spice)
};
} // namespace tvui
