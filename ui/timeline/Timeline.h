#pragma once

#include "engine/GenRecords.h"
#include "ui/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class TalverenProcessor;

namespace tvui
{
/** The chord timeline: the progression's chords as blocks over a bar ruler,
    each with its name, roman label, a miniature piano roll of its notes, a
    lock stripe and, on hover, reroll and lock badges; the playing chord
    glows and a play head marks the loop position. A click auditions a chord
    (or rerolls or locks it on a badge); a drag moves it onto another slot
    (Alt at release copies it).

    It changes the progression only through the processor's actions, and
    never repaints on its own: the content calls tick every frame and
    repaints changedArea while needsRepaint is set, the whole of it while
    dragging. Message thread. */
class Timeline : public juce::Component
{
public:
    /** Height of the bar ruler above the blocks, pixels. */
    static constexpr float rulerHeight = 20.0f;

    /** processor and palette are not owned and outlive the timeline. */
    Timeline (TalverenProcessor* processorToUse, Palette* paletteToUse);
    ~Timeline() override;

    //==============================================================================
    // Geometry, in local pixels. i must be below the chord count.

    /** Chord i's block: its share of the loop's width with 3-pixel gaps,
        at least 2 wide, below the ruler. */
    juce::Rectangle<float> chordRect (int i) const;
    /** The first chord whose column (its block widened by the gaps, from
        the top of the ruler to 20 pixels below the bottom) holds p; −1. */
    int chordAt (juce::Point<float> p) const;
    /** Chord i's lock badge zone (23 × 23), empty when the block is 40 or
        less wide. */
    juce::Rectangle<float> lockZone (int i) const;
    /** Chord i's reroll badge zone (23 × 23), empty when the block is 64 or
        less wide. */
    juce::Rectangle<float> rerollZone (int i) const;

    /** One animation step; dt in seconds. Picks up a new generation (notes
        for the mini piano rolls, glows), eases the entrance, the drag ghost,
        the after-drop flight and the glow of the playing chord, and sets
        needsRepaint and changedArea. */
    void tick (float dt);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    //==============================================================================
    /** Set by tick: a new generation arrived, something animates, the play
        head or a glow moved, or the hover changed. */
    bool needsRepaint = true;
    /** Set by tick with needsRepaint, local pixels: where the pixels can
        differ from the previous frame. While the loop plays and nothing
        else moves, that is the play head's old and new columns and the
        blocks whose glow changed; otherwise the whole timeline. */
    juce::RectangleList<int> changedArea;
    /** A block drag is under way. */
    bool dragging = false;
    /** Alt was held at the last drag event. */
    bool copyDrag = false;
    /** Chord pressed at mouse-down, −1 none. */
    int pressIndex = -1;
    /** Chord under the pointer while dragging, never the pressed one; −1. */
    int dropIndex = -1;
    /** Last pointer position of the drag. */
    juce::Point<float> dragPos;
    /** Eased position the dragged ghost follows. */
    juce::Point<float> ghostPos;
    /** Pointer minus the pressed block's centre at mouse-down. */
    juce::Point<float> grabOffset;
    /** 0..1, eases to 1 while dragging. */
    float dragFade = 0.0f;
    /** Per chord, the rectangle its block flies in from after a drop; an
        empty rectangle means none. */
    std::vector<juce::Rectangle<float>> settleFrom;
    /** 0..1, progress of the after-drop flight. */
    float settle = 1.0f;
    TalverenProcessor* processor;
    Palette* palette;
    /** The generationCounter that noteCache belongs to. */
    int seenGeneration = -1;
    /** Chord under the pointer, −1 none. */
    int hover = -1;
    /** hover at the previous tick. */
    int lastHover = -2;
    /** Where the last tick saw the play head (local x), −1 none; the head
        is painted there. */
    float lastHeadX = -1.0f;
    bool hoverReroll = false;
    bool hoverLock = false;
    /** 0..2, staggered entrance of the blocks. */
    float appear = 1.0f;
    /** Per chord 0..1, highlight of the playing chord. */
    std::vector<float> glow;
    /** The current progression's notes, for the mini piano rolls. */
    std::vector<tv::NoteEv> noteCache;
    /** Lowest and highest MIDI note in noteCache. */
    int lowNote = 36;
    int highNote = 84;

private:
    int chordCount() const;
    /** Paints one block at D with opacity alpha; ghost: the dragged copy. */
    void drawChordBlock (juce::Graphics& g, int i, juce::Rectangle<float> D, float alpha, bool ghost) const;
    void paintRuler (juce::Graphics& g, float H) const;
    void paintGhost (juce::Graphics& g) const;
    void paintNameTip (juce::Graphics& g) const;
    void paintPlayHead (juce::Graphics& g, float H) const;
    void paintMiniRoll (juce::Graphics& g, int i, juce::Rectangle<float> D, float g0) const;
    /** The column the play head at local x draws in (its line, its
        triangle and their smoothed edges), over the whole height. */
    juce::Rectangle<int> playHeadColumn (float x) const;
    /** area widened to the nearest gaps between blocks (or the ends) at or
        beyond its sides, over the whole height. */
    juce::Rectangle<int> widenedToGaps (juce::Rectangle<int> area) const;

    /** True when the pressed chord may no longer be the one the user took:
        a regeneration (automation, state restore, undo) arrived since the
        press, or an index is past a shorter progression. */
    bool pressIsStale() const;
    /** Ends a drag or press with no action; the release that follows does
        nothing either. */
    void cancelPress();
    void finishDrag (const juce::MouseEvent& e);
    void click (juce::Point<float> p);

    /** generationCounter at mouse-down. */
    int pressGeneration = -1;
    /** The current press was cancelled: its release does nothing. */
    bool pressCancelled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Timeline)
};
} // namespace tvui
