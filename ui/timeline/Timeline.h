#pragma once

#include "ui/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TalverenProcessor;

namespace tvui
{
/** The chord timeline: the progression's chords as blocks over a bar ruler.
    It never repaints on its own: the content calls tick every frame and
    repaints it while needsRepaint or dragging is set. Message thread. */
class Timeline : public juce::Component
{
public:
    /** processor and palette are not owned and outlive the timeline. */
    Timeline (TalverenProcessor* processorToUse, Palette* paletteToUse);
    ~Timeline() override;

    /** One animation step; dt in seconds. */
    void tick (float dt);

    void paint (juce::Graphics& g) override;

    /** Set by tick: something animates or the hover changed. */
    bool needsRepaint = true;
    /** A block drag is under way. */
    bool dragging = false;

    TalverenProcessor* processor;
    Palette* palette;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Timeline)
};
} // namespace tvui
