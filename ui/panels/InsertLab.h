#pragma once

#include "ui/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TalverenProcessor;

namespace tvui
{
/** The hidden test overlay for piano-roll automation (opened with Alt + PIANO ROLL). Message thread. */
class InsertLab : public juce::Component
{
public:
    /** processor and palette are not owned and outlive the component. */
    InsertLab (TalverenProcessor* processorToUse, Palette* paletteToUse);
    ~InsertLab() override;

    void paint (juce::Graphics& g) override;

    TalverenProcessor* processor;
    Palette* palette;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsertLab)
};
} // namespace tvui
