#include "ui/panels/MoodBand.h"

namespace tvui
{
MoodBand::MoodBand (TalverenProcessor* processorToUse, Palette* paletteToUse)
    : processor (processorToUse), palette (paletteToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

MoodBand::~MoodBand() = default;

void MoodBand::tick (float) {}

void MoodBand::paint (juce::Graphics&) {}
} // namespace tvui
