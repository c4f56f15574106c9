#include "ui/controls/Field.h"

namespace tvui
{
Field::Field (Palette* paletteToUse, juce::String captionText)
    : palette (paletteToUse), caption (std::move (captionText))
{
}

Field::~Field() = default;
} // namespace tvui
