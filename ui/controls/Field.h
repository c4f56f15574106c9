#pragma once

#include "ui/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tvui
{
/** Height of a field's caption strip and where its box starts, in design
    pixels from the field's top. */
inline constexpr float fieldCaptionHeight = 14.0f;
inline constexpr float fieldBoxTop = 18.0f;

/** Paints the caption-and-box look of the field row over bounds: the
    caption in muted at the top left, the rounded panel box under it and
    its outline, brighter when highlight is set. The spice slider shares it
    with the choice fields. Message thread, inside paint. */
void paintCaptionAndBox (juce::Graphics& g, juce::Rectangle<float> bounds, const Palette& palette,
                         const juce::String& caption, bool highlight);

/** The caption-and-box base of the choice fields (Drop, Seg). Message thread. */
class Field : public juce::Component
{
public:
    /** palette is not owned and outlives the field. */
    Field (Palette* paletteToUse, juce::String captionText);
    ~Field() override;

    /** Paints the caption and the box over the local bounds; highlight
        brightens the box outline. */
    void paintField (juce::Graphics& g, bool highlight);

    /** The box under the caption, in local coordinates. */
    juce::Rectangle<float> boxBounds() const;

    Palette* palette;
    juce::String caption;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Field)
};
} // namespace tvui
