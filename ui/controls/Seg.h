#pragma once

#include "ui/controls/Field.h"
#include "ui/look/PaintHelpers.h"

class TalverenProcessor;

namespace tvui
{
/** A segmented field for a choice parameter ("bars" or "flow"): one pill
    per option, the selected one drawn as an accent pill. It reads the
    parameter each time it paints and writes a choice through the
    processor's setParam on a release over a segment, so automation, undo
    and restores show at the next repaint. Message thread. */
class Seg : public Field
{
public:
    /** paramId is one of tv::ParamIds and must outlive the field; processor
        and palette are not owned. optionLabels: the segment texts, in
        choice order. */
    Seg (TalverenProcessor* processorToUse, Palette* paletteToUse, const char* paramIdToUse,
         juce::String captionText, juce::StringArray optionLabels);
    ~Seg() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The segment under p (local coordinates), or -1 outside the box. The
        hit zones split the box's full width evenly, so its outer edges
        (beside the drawn pills) count for the end segments. */
    int segmentAt (juce::Point<float> p) const;

    /** The drawn pill of segment index, in local coordinates. */
    juce::Rectangle<float> pillBounds (int index) const;

    /** The selected segment's pill, which shows the drifting accent texture,
        in whole local pixels; empty when no option is selected. */
    juce::Rectangle<int> selectedPillArea() const;

    TalverenProcessor* processor;
    const char* paramId;
    juce::StringArray options;
    /** The segment under the mouse, -1 for none. */
    int hover = -1;

private:
    /** The selected pill's clip and outline as its last paint made them. */
    KeptPill accentPill;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Seg)
};
} // namespace tvui
