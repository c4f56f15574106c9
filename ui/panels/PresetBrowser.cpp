#include "ui/panels/PresetBrowser.h"

namespace tvui
{
PresetBrowser::PresetBrowser (TalverenProcessor* processorToUse, Palette* paletteToUse)
    : processor (processorToUse), palette (paletteToUse)
{
}

PresetBrowser::~PresetBrowser() = default;

void PresetBrowser::paint (juce::Graphics&) {}
} // namespace tvui
