#pragma once

#include "ui/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TalverenProcessor;

namespace tvui
{
/** The About overlay: version, maker, the registered name and the update
    button. Added hidden; it hides itself on a click outside its card.
    Message thread. */
class AboutPanel : public juce::Component,
                   public juce::TextEditor::Listener
{
public:
    /** processor and palette are not owned and outlive the panel. */
    AboutPanel (TalverenProcessor* processorToUse, Palette* paletteToUse);
    ~AboutPanel() override;

    /** Shows the stored name in the name field without writing it back. */
    void reloadName();

    void paint (juce::Graphics& g) override;

    TalverenProcessor* processor;
    Palette* palette;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
} // namespace tvui
