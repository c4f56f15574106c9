#pragma once

#include "ui/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TalverenProcessor;

namespace tvui
{
/** The About panel's update button: a cream pill that reads "CHECK FOR
    UPDATES" (or "INSTALL UPDATE <version>" once a check found one), and a
    dark pill with the updater's step and a progress bar while a pass runs.
    Any release JUCE hands it starts a pass that installs a newer version;
    a release while a pass runs does nothing. Message thread. */
class UpdBtn : public juce::Component
{
public:
    /** processor and palette are not owned and outlive the button. */
    UpdBtn (TalverenProcessor* processorToUse, Palette* paletteToUse);
    ~UpdBtn() override;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The label for an updater state (0..7) and the version the last
        manifest announced. */
    static juce::String labelFor (int state, const juce::String& latestVersion);

    TalverenProcessor* processor;
    Palette* palette;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdBtn)
};
} // namespace tvui
