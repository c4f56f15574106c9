#pragma once

#include "ui/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TalverenProcessor;

namespace tvui
{
/** The sound selector: category tabs, the preset name and two step buttons. Message thread. */
class PresetBrowser : public juce::Component
{
public:
    /** processor and palette are not owned and outlive the component. */
    PresetBrowser (TalverenProcessor* processorToUse, Palette* paletteToUse);
    ~PresetBrowser() override;

    void paint (juce::Graphics& g) override;

    TalverenProcessor* processor;
    Palette* palette;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace tvui
