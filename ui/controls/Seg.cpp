#include "ui/controls/Seg.h"

namespace tvui
{
Seg::Seg (TalverenProcessor* processorToUse, Palette* paletteToUse, const char* paramIdToUse,
          juce::String captionText, juce::StringArray optionLabels)
    : Field (paletteToUse, std::move (captionText)),
      processor (processorToUse),
      paramId (paramIdToUse),
      options (std::move (optionLabels))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Seg::~Seg() = default;

void Seg::paint (juce::Graphics&) {}
} // namespace tvui
