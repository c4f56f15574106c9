#pragma once

#include "ui/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TalverenProcessor;

namespace tvui
{
/** The sound selector: the caption "SOUND", four category tabs, the
    current preset's name in a box and two step buttons. A tab jumps to
    the category's first preset, the buttons step through all presets with
    wrap-around, and the name box opens a menu of every preset by category.
    Every change goes through the processor's loadPreset; what it shows
    always comes from the "preset" parameter. Message thread. */
class PresetBrowser : public juce::Component
{
public:
    /** processor and palette are not owned and outlive the component. */
    PresetBrowser (TalverenProcessor* processorToUse, Palette* paletteToUse);
    ~PresetBrowser() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The areas, in local design pixels, for a component width. */
    static juce::Rectangle<float> tabBounds (int tab);
    static juce::Rectangle<float> previousBounds();
    static juce::Rectangle<float> nextBounds (float width);
    static juce::Rectangle<float> nameBoxBounds (float width);

    /** The menu of every preset: a header per category, then its presets
        in table order, item id = preset index + 1, the current one ticked. */
    juce::PopupMenu buildMenu() const;

    /** Applies a menu result: r > 0 loads preset r - 1; 0 (dismissed) does nothing. */
    void applyMenuResult (int r);

    TalverenProcessor* processor;
    Palette* palette;
    /** The last mouse position over the component, (-1, -1) outside. */
    juce::Point<float> mouse { -1.0f, -1.0f };

private:
    /** The current preset index, kept within the table. */
    int currentPreset() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace tvui
