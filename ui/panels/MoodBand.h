#pragma once

#include "ui/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TalverenProcessor;

namespace tvui
{
/** The band of the eight moods across the top of the window. It never
    repaints on its own: the content calls tick every frame and repaints it.
    Message thread. */
class MoodBand : public juce::Component
{
public:
    /** processor and palette are not owned and outlive the band. */
    MoodBand (TalverenProcessor* processorToUse, Palette* paletteToUse);
    ~MoodBand() override;

    /** One animation step; dt in seconds (the content passes 1/30). */
    void tick (float dt);

    void paint (juce::Graphics& g) override;

    TalverenProcessor* processor;
    Palette* palette;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoodBand)
};
} // namespace tvui
