#include "ui/panels/InsertLab.h"

namespace tvui
{
InsertLab::InsertLab (TalverenProcessor* processorToUse, Palette* paletteToUse)
    : processor (processorToUse), palette (paletteToUse)
{
}

InsertLab::~InsertLab() = default;

void InsertLab::paint (juce::Graphics&) {}
} // namespace tvui
