// The chord timeline's geometry, animation tick and mouse handling. Its
// painting is in TimelinePaint.cpp.

#include "ui/timeline/Timeline.h"

#include "processor/TalverenProcessor.h"

#include <algorithm>
#include <cmath>

namespace tvui
{
namespace
{
constexpr float badgeSize = 23.0f;
constexpr int dragThreshold = 5;

/** A rectangle of the given size whose top-left corner is at p. */
juce::Rectangle<float> rectAt (juce::Point<float> p, float w, float h)
{
    return { p.x, p.y, juce::jmax (w, 0.0f), juce::jmax (h, 0.0f) };
}
} // namespace

Timeline::Timeline (TalverenProcessor* processorToUse, Palette* paletteToUse)
    : processor (processorToUse), palette (paletteToUse)
{
}

Timeline::~Timeline() = default;

int Timeline::chordCount() const
{
    return (int) processor->progression.chords.size();
}

// Maps beats to pixels and takes 1.5 pixels off each side. With 16 beats over 800 pixels, a chord
// at beat 4 of length 4 has the slot 200..400 and the block 201.5..398.5. Very short chords stay 2
// pixels wide. i must be a valid chord index.
juce::Rectangle<float> Timeline::chordRect (int i) const
{
    const auto& progression = processor->progression;
    const auto& chord = progression.chords[(size_t) i];
    const double total = progression.totalBeats;
    const auto a = (float) (chord.start / total);
    const auto b = (float) ((chord.start + chord.length) / total);
    const float w = (float) getWidth(), h = (float) getHeight();

    return { a * w + 1.5f, rulerHeight, juce::jmax ((b - a) * w - 3.0f, 2.0f), juce::jmax (h - rulerHeight, 0.0f) };
}

// Gives back the 1.5 pixels chordRect took off and starts at the top edge, so neighbouring columns
// meet without a gap and a point above a block counts as that chord. Presses and drops use this;
// hover and click test the block itself.
int Timeline::chordAt (juce::Point<float> p) const
{
    for (int i = 0; i < chordCount(); ++i)
    {
        const auto r = chordRect (i);
        const juce::Rectangle<float> column (r.getX() - 1.5f, 0.0f, juce::jmax (r.getWidth() + 3.0f, 0.0f),
                                             juce::jmax (r.getHeight() + 40.0f, 0.0f));
        if (column.contains (p))
            return i;
    }

    return -1;
}

// A block 40 pixels wide or less has an empty zone, which contains no point, so a click there is
// never taken for the badge.
juce::Rectangle<float> Timeline::lockZone (int i) const
{
    const auto r = chordRect (i);
    if (r.getWidth() <= 40.0f)
        return {};
    return { r.getRight() - 25.0f, r.getY() + 2.0f, badgeSize, badgeSize };
}

// Needs more than 64 pixels. It ends 22 pixels from the block's right edge while the lock zone
// begins at 25, so the two share a strip 3 pixels wide.
juce::Rectangle<float> Timeline::rerollZone (int i) const
{
    const auto r = chordRect (i);
    if (r.getWidth() <= 64.0f)
        return {};
    return { r.getRight() - 45.0f, r.getY() + 2.0f, badgeSize, badgeSize };
}

// Advances all animations by dt seconds and gathers in changedArea what looks different
// afterwards; needsRepaint says whether that is anything. The new generation is handled first,
// because the later steps rely on glow having been sized for it.
void Timeline::tick (float dt)
{
    const int n = chordCount();

    // A new generation changes the blocks even when no animation follows
    // (after a drop the entrance is skipped).
    const bool newGeneration = processor->generationCounter != seenGeneration;
    if (newGeneration)
    {
        seenGeneration = processor->generationCounter;
        noteCache = processor->currentNotes();

        // This range stands when there are no notes, as minmax_element would then return end
        // iterators that must not be read.
        lowNote = 36;
        highNote = 84;
        if (! noteCache.empty())
        {
            const auto [lo, hi] = std::minmax_element (noteCache.begin(), noteCache.end(),
                                                       [] (const auto& x, const auto& y) { return x.note < y.note; });
            lowNote = lo->note;
            highNote = hi->note;
        }

        glow.assign ((size_t) n, 0.0f);

        // Until a drop has filled settleFrom for this chord count, every new
        // generation replays the entrance.
        if (settleFrom.size() != (size_t) n)
        {
            appear = 0.0f;
            settleFrom.clear();
        }
    }

    // Runs from 0 to its end at 2 in about 0.77 seconds.
    appear = juce::jmin (appear + 2.6f * dt, 2.0f);

    // Each step covers a share of the remaining distance, capped at 1 so that a long dt lands on
    // the target instead of overshooting. At dt = 1/30 the ghost covers about 53 % of its distance
    // to the pointer.
    if (dragging)
        ghostPos += (dragPos - ghostPos) * juce::jmin (16.0f * dt, 1.0f);
    dragFade += ((dragging ? 1.0f : 0.0f) - dragFade) * juce::jmin (14.0f * dt, 1.0f);

    settle = juce::jmin (settle + 4.5f * dt, 1.0f);

    // The play head moves while the loop plays, and goes in the tick after
    // it stops.
    const float position = processor->playPositionBeats.load();
    const double beats = processor->progression.totalBeats;
    // -1 stands for no play head; the test on beats also avoids a division by zero.
    const float headX = position >= 0.0f && beats > 0.0 ? (float) ((double) position / beats) * (float) getWidth() : -1.0f;
    const bool headMoved = headX != lastHeadX;
    const bool wholeChanges = appear < 2.0f || settle < 1.0f || dragFade > 0.01f || newGeneration || hover != lastHover;

    changedArea.clear();
    // Both columns are needed: the old one to erase the head, the new one to draw it.
    if (headMoved)
    {
        if (lastHeadX >= 0.0f)
            changedArea.add (playHeadColumn (lastHeadX));
        if (headX >= 0.0f)
            changedArea.add (playHeadColumn (headX));
    }
    lastHeadX = headX;

    const int playingChord = processor->currentChordIndex.load();
    for (size_t i = 0; i < glow.size(); ++i)
    {
        const float target = (int) i == playingChord ? 1.0f : 0.0f;
        // Glow rises fast and fades slowly: at dt = 1/30 it reaches 1 in about one tick, but falls
        // by a fifth each time, 1, 0.8, 0.64.
        const float rate = target > glow[i] ? 30.0f : 6.0f;
        const float step = (target - glow[i]) * juce::jmin (rate * dt, 1.0f);
        // Within a step too small to see, it ends on its target: one last
        // repaint, then the block rests.
        const bool visibleStep = std::abs (step) > 0.002f;
        const float before = glow[i];
        glow[i] = visibleStep ? glow[i] + step : target;
        // The glow tints the block, its outline and its notes: all inside
        // its rectangle, whose smoothed edge reaches a pixel beyond.
        if (glow[i] != before && (int) i < n)
            changedArea.add (chordRect ((int) i).expanded (1.0f, 0.0f).getSmallestIntegerContainer());
    }

    if (wholeChanges)
    {
        changedArea.clear();
        changedArea.add (getLocalBounds());
    }
    else
    {
        // The software renderer cuts a shape that crosses an edge of what is
        // repainted a step differently in the column at that edge than a
        // full paint draws it. So each area is widened to where no shape
        // crosses: a gap between blocks or the timeline's ends.
        juce::RectangleList<int> widened;
        for (const auto& area : changedArea)
            widened.add (widenedToGaps (area));
        changedArea = widened;
    }
    changedArea.clipTo (getLocalBounds());

    needsRepaint = ! changedArea.isEmpty();
    lastHover = hover;
}

// Starts from the full width and moves each side in to the nearest block edge that still encloses
// area. With blocks at 201.5..398.5 and 401.5..598.5, an area of 294..307 becomes 201..399. One
// that straddles a gap takes in the blocks on both sides.
juce::Rectangle<int> Timeline::widenedToGaps (juce::Rectangle<int> area) const
{
    int left = 0, right = getWidth();
    for (int i = 0; i < chordCount(); ++i)
    {
        const auto r = chordRect (i);
        if (const int gap = (int) std::floor (r.getX()); gap <= area.getX() && gap > left)
            left = gap;
        if (const int gap = (int) std::ceil (r.getRight()); gap >= area.getRight() && gap < right)
            right = gap;
    }
    return { left, 0, juce::jmax (right - left, 0), getHeight() };
}

// At x = 100.7 the column is 94..107 and the triangle 96.7..104.7, which leaves at least 2 pixels
// to spare on either side.
juce::Rectangle<int> Timeline::playHeadColumn (float x) const
{
    // The triangle reaches 4 pixels to each side of x.
    const int left = (int) std::floor (x) - 6;
    return { left, 0, 13, getHeight() };
}

//==============================================================================
void Timeline::mouseMove (const juce::MouseEvent& e)
{
    // Cleared first, so that a pointer in a gap or above the blocks ends up hovering nothing.
    hover = -1;
    hoverReroll = hoverLock = false;

    for (int i = 0; i < chordCount(); ++i)
    {
        if (chordRect (i).contains (e.position))
        {
            hover = i;
            hoverReroll = rerollZone (i).contains (e.position);
            hoverLock = lockZone (i).contains (e.position);
        }
    }

    if (hoverReroll || hoverLock)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else if (hover == -1)
        setMouseCursor (juce::MouseCursor::NormalCursor);
    else
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    repaint();
}

void Timeline::mouseExit (const juce::MouseEvent&)
{
    hover = -1;
    hoverReroll = false;
}

void Timeline::mouseDown (const juce::MouseEvent& e)
{
    pressIndex = chordAt (e.position);
    // Remembered so that pressIsStale can tell whether the chords were regenerated during the
    // press.
    pressGeneration = processor->generationCounter;
    pressCancelled = false;
    dragging = false;
    dropIndex = -1;

    if (pressIndex >= 0)
    {
        // The pointer's offset from the block's centre keeps the ghost held where it was grabbed.
        // Starting ghostPos at the pointer stops it gliding in from an earlier drag.
        grabOffset = e.position - chordRect (pressIndex).getCentre();
        dragPos = ghostPos = e.position;
    }
}

// After a new generation the stored indices may mean other chords or none, and chordRect would
// read past the end. An index of -1 passes as not stale.
bool Timeline::pressIsStale() const
{
    const int n = chordCount();
    return processor->generationCounter != pressGeneration || pressIndex >= n || dropIndex >= n;
}

void Timeline::cancelPress()
{
    dragging = false;
    pressIndex = dropIndex = -1;
    dragFade = 0.0f;
    // Makes mouseUp swallow the coming release, which would otherwise count as a click.
    pressCancelled = true;
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    repaint();
}

void Timeline::mouseDrag (const juce::MouseEvent& e)
{
    // JUCE sends drags instead of moves while a button is down, so these flags still hold the last
    // hover: a press on a badge starts no drag.
    if (pressIndex < 0 || hoverReroll || hoverLock)
        return;

    const bool beyondThreshold = e.getDistanceFromDragStart() > dragThreshold;
    // Checked only once a drag runs or is about to start. A plain click survives a new generation,
    // since it looks up its chord afresh.
    if ((dragging || beyondThreshold) && pressIsStale())
    {
        cancelPress();
        return;
    }

    if (! dragging && beyondThreshold)
        dragging = true;

    if (! dragging)
        return;

    dragPos = e.position;
    copyDrag = e.mods.isAltDown();
    const int d = chordAt (e.position);
    // Over its own slot or outside all columns there is no drop target, and the release just lets
    // the block settle back.
    dropIndex = d == pressIndex ? -1 : d;
    setMouseCursor (copyDrag ? juce::MouseCursor::CopyingCursor : juce::MouseCursor::DraggingHandCursor);
}

void Timeline::mouseUp (const juce::MouseEvent& e)
{
    if (pressCancelled)
    {
        pressCancelled = false;
        return;
    }

    if (dragging)
    {
        if (pressIsStale())
            cancelPress();
        else
            finishDrag (e);
        // cancelPress sets this flag for a release still to come; this one is already handled, so
        // the next must not be swallowed.
        pressCancelled = false;
        return;
    }

    click (e.position);
}

void Timeline::finishDrag (const juce::MouseEvent& e)
{
    const bool copy = e.mods.isAltDown();
    // Sized to the chord count, which lets tick skip the entrance when a generation with the same
    // count follows. All start rectangles are worked out before moveChord, which may change the
    // blocks they come from.
    settleFrom.assign ((size_t) chordCount(), {});
    const auto P = chordRect (pressIndex);
    // Pointer minus grab offset is the ghost's centre, and half the size less is its corner. A 197
    // x 100 block grabbed at (20, 10) from its centre, with ghostPos at (520, 100), has its centre
    // at (500, 90) and its corner at (401.5, 40).
    const auto ghostCorner = ghostPos - grabOffset - juce::Point<float> (P.getWidth(), P.getHeight()) / 2.0f;

    if (dropIndex >= 0)
    {
        const auto Q = chordRect (dropIndex);
        settleFrom[(size_t) dropIndex] = rectAt (ghostCorner, Q.getWidth(), Q.getHeight());
        if (! copy)
            settleFrom[(size_t) pressIndex] = rectAt (Q.getPosition(), P.getWidth(), P.getHeight());
        settle = 0.0f;
        processor->moveChord (pressIndex, dropIndex, copy);
    }
    else
    {
        settleFrom[(size_t) pressIndex] = rectAt (ghostCorner, P.getWidth(), P.getHeight());
        settle = 0.0f;
    }

    dragging = false;
    pressIndex = dropIndex = -1;
    dragFade = 0.0f;
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void Timeline::click (juce::Point<float> p)
{
    // The release alone decides; where the press began does not matter.
    for (int i = 0; i < chordCount(); ++i)
    {
        if (! chordRect (i).contains (p))
            continue;

        // Tested before the reroll zone, so the lock wins in the strip they share. tick does not
        // watch the locks, hence the explicit repaint.
        if (lockZone (i).contains (p))
        {
            processor->toggleLock (i);
            repaint();
        }
        else if (rerollZone (i).contains (p))
        {
            processor->rerollChordAt (i);
        }
        else
        {
            processor->auditionChord (i);
        }
        return;
    }

    pressIndex = -1;
}
} // namespace tvui
