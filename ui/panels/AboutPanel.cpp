#include "ui/panels/AboutPanel.h"

namespace tvui
{
AboutPanel::AboutPanel (TalverenProcessor* processorToUse, Palette* paletteToUse)
    : processor (processorToUse), palette (paletteToUse)
{
}

AboutPanel::~AboutPanel() = default;

void AboutPanel::reloadName()
{
    repaint();
}

void AboutPanel::paint (juce::Graphics&) {}
} // namespace tvui
