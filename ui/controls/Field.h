#pragma once

#include "ui/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tvui
{
/** The caption-and-box base of the choice fields (Drop, Seg). Message thread. */
class Field : public juce::Component
{
public:
    /** palette is not owned and outlives the field. */
    Field (Palette* paletteToUse, juce::String captionText);
    ~Field() override;

    Palette* palette;
    juce::String caption;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Field)
};
} // namespace tvui
