#pragma once

#include "ui/controls/Field.h"

class TalverenProcessor;

namespace tvui
{
/** A segmented field for a choice parameter ("bars" or "flow"). Message thread. */
class Seg : public Field
{
public:
    /** paramId is one of tv::ParamIds and must outlive the field; processor
        and palette are not owned. */
    Seg (TalverenProcessor* processorToUse, Palette* paletteToUse, const char* paramIdToUse,
         juce::String captionText, juce::StringArray optionLabels);
    ~Seg() override;

    void paint (juce::Graphics& g) override;

    TalverenProcessor* processor;
    const char* paramId;
    juce::StringArray options;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Seg)
};
} // namespace tvui
