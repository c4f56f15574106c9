#include "ui/controls/Drop.h"

namespace tvui
{
Drop::Drop (TalverenProcessor* processorToUse, Palette* paletteToUse, const char* paramIdToUse, juce::String captionText)
    : Field (paletteToUse, std::move (captionText)), processor (processorToUse), paramId (paramIdToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Drop::~Drop() = default;

void Drop::paint (juce::Graphics&) {}
} // namespace tvui
