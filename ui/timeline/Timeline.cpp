#include "ui/timeline/Timeline.h"

namespace tvui
{
Timeline::Timeline (TalverenProcessor* processorToUse, Palette* paletteToUse)
    : processor (processorToUse), palette (paletteToUse)
{
}

Timeline::~Timeline() = default;

void Timeline::tick (float) {}

void Timeline::paint (juce::Graphics&) {}
} // namespace tvui
