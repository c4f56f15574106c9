#pragma once

#include "ui/controls/Field.h"

class TalverenProcessor;

namespace tvui
{
/** A drop-down field for a choice parameter ("key" or "rhythm"). Message thread. */
class Drop : public Field
{
public:
    /** paramId is one of tv::ParamIds and must outlive the field; processor
        and palette are not owned. */
    Drop (TalverenProcessor* processorToUse, Palette* paletteToUse, const char* paramIdToUse, juce::String captionText);
    ~Drop() override;

    void paint (juce::Graphics& g) override;

    TalverenProcessor* processor;
    const char* paramId;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Drop)
};
} // namespace tvui
