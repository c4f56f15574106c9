#pragma once

#include "ui/controls/Field.h"

class TalverenProcessor;

namespace tvui
{
/** A drop-down field for a choice parameter: "key" (automatic, twelve
    major and twelve minor keys) or "rhythm" (the seven styles). It shows
    the parameter's current choice each time it paints; a release anywhere
    on it opens a menu of the choices, and a pick goes through the
    processor's setParam. Message thread. */
class Drop : public Field
{
public:
    /** paramId is tv::ParamIds::key or tv::ParamIds::rhythm and must outlive
        the field; processor and palette are not owned. */
    Drop (TalverenProcessor* processorToUse, Palette* paletteToUse, const char* paramIdToUse, juce::String captionText);
    ~Drop() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The text the box shows for choice value v: for "key" "RANDOM" at 0,
        else the key's name in capitals ("DB MAJOR"); for "rhythm" the
        style's short name (v clamped to 0..6). */
    juce::String displayText (int v) const;

    /** The menu of choices for the current value: item ids are the choice
        value + 1, the current one ticked ("key": "Random", then the "Major"
        and "Minor" sub-menus; "rhythm": name and description of each style). */
    juce::PopupMenu buildMenu() const;

    /** Applies a menu result: r > 0 sets the parameter to r - 1; 0 (the
        menu was dismissed) does nothing. */
    void applyMenuResult (int r);

    TalverenProcessor* processor;
    const char* paramId;
    /** The mouse is over the field. */
    bool hover = false;

private:
    bool isKey() const;
    /** The current choice value, truncated. */
    int currentValue() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Drop)
};
} // namespace tvui
