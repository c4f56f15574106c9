// The chord timeline's painting: ruler, blocks with their mini piano rolls
// and badges, the drag ghost, the name tip and the play head.

#include "ui/timeline/Timeline.h"

#include "processor/TalverenProcessor.h"
#include "ui/look/GroupOpacity.h"
#include "ui/look/PaintHelpers.h"

#include <cmath>

namespace tvui
{
namespace
{
// Interpolates corner and size separately. A t of 0 gives from and 1 gives to; t is not clamped
// here, so the caller keeps it in 0..1.
juce::Rectangle<float> lerpRect (juce::Rectangle<float> from, juce::Rectangle<float> to, float t)
{
    return { from.getX() + (to.getX() - from.getX()) * t, from.getY() + (to.getY() - from.getY()) * t,
             from.getWidth() + (to.getWidth() - from.getWidth()) * t,
             from.getHeight() + (to.getHeight() - from.getHeight()) * t };
}

// Insetting a very narrow or low block can take more than its size, so width and height stop at
// zero while the corner stays as given.
juce::Rectangle<float> nonNegative (float x, float y, float w, float h)
{
    return { x, y, juce::jmax (w, 0.0f), juce::jmax (h, 0.0f) };
}
} // namespace

// Paints back to front from state that tick and the mouse handlers have set, and changes no member
// itself. Blocks go in index order; the ghost or name tip comes after them, so that neighbouring
// blocks cannot cover it.
void Timeline::paint (juce::Graphics& g)
{
    const int n = chordCount();
    if (n == 0)
        return;

    const auto& chords = processor->progression.chords;
    const float H = juce::jmax ((float) getHeight() - rulerHeight, 0.0f);
    paintRuler (g, H);

    // Cubic ease-out: the flight starts fast and slows into place. At settle 0.5 this is 1 - 0.125
    // = 0.875 of the way.
    const float ease = 1.0f - std::pow (1.0f - settle, 3.0f);

    for (int i = 0; i < n; ++i)
    {
        auto R = chordRect (i);
        if (chords[(size_t) i].offBar)
        {
            // Passing chords sit 10 pixels lower.
            R.setY (R.getY() + 10.0f);
            // setY moves the rectangle without resizing it, so the height gives up the same 10
            // pixels to keep the bottom edge level with the other blocks.
            R.setHeight (juce::jmax (R.getHeight() - 10.0f, 0.0f));
        }

        // Each chord starts a little after the one before. Chord 0 is full at appear 0.56, while
        // chord 10 starts near 0.39 and is full near 0.95. At appear 1 chord 12 only reaches 0.96,
        // which is why appear runs on to 2.
        const float a = juce::jlimit (0.0f, 1.0f, 1.8f * appear - 0.07f * (float) i);
        auto D = R.withY (R.getY() + (1.0f - a) * 10.0f);

        // settleFrom may be shorter than the chord list, so the index is tested before the entry
        // is read.
        if ((size_t) i < settleFrom.size() && settle < 1.0f)
        {
            const auto from = settleFrom[(size_t) i];
            if (from.getWidth() > 0.0f && from.getHeight() > 0.0f)
                D = lerpRect (from, D, ease);
        }

        // The pressed chord leaves a dashed outline in its slot, built from R so that neither the
        // entrance nor the flight shifts it. The block itself is drawn later by paintGhost.
        if (dragging && i == pressIndex)
        {
            juce::Path slot, dashed;
            slot.addRoundedRectangle (nonNegative (R.getX() + 1.0f, R.getY() + 1.0f, R.getWidth() - 2.0f,
                                                   R.getHeight() - 2.0f),
                                      8.0f);
            const float dashes[] = { 4.0f, 4.0f };
            juce::PathStrokeType (1.2f).createDashedStroke (dashed, slot, dashes, 2, {}, 1.0f);
            g.setColour (palette->text.withAlpha (0.25f * dragFade));
            // createDashedStroke returns the outlines of the finished dashes, so the result is
            // filled, not stroked again.
            g.fillPath (dashed);
        }
        else if (dragging && i == dropIndex)
        {
            // The drop target shrinks about its centre to make room for the ring: a block 100 wide
            // is drawn 94 wide, and the ring 3 pixels outside it is 100 wide again.
            const auto target = D.withSizeKeepingCentre (D.getWidth() * 0.94f, D.getHeight() * 0.94f);
            drawChordBlock (g, i, target, 0.85f * a, false);
            g.setColour (palette->text);
            g.drawRoundedRectangle (nonNegative (target.getX() - 3.0f, target.getY() - 3.0f,
                                                 target.getWidth() + 6.0f, target.getHeight() + 6.0f),
                                    10.0f, 1.5f);
        }
        else if (g.clipRegionIntersects (D.expanded (2.0f).getSmallestIntegerContainer()))
        {
            // A block draws within its rectangle: one outside what is being
            // repainted (the play head's column) is not laid out at all.
            drawChordBlock (g, i, D, a, false);
        }
    }

    // The ghost outlasts the drag until dragFade has fallen to 0.02. The progression may have
    // become shorter by then, so pressIndex is checked against the current count before chordRect
    // and the chord list are indexed with it.
    if ((dragging || dragFade > 0.02f) && pressIndex >= 0 && pressIndex < n)
        paintGhost (g);
    else
        paintNameTip (g);

    paintPlayHead (g, H);
}

void Timeline::paintRuler (juce::Graphics& g, float H) const
{
    const float w = (float) getWidth();
    // Counts four beats to a bar and rounds, so 30 beats give 7.5 and then 8 bars sharing the
    // width equally. The minimum of 1 keeps the division below valid for a very short progression.
    const int bars = juce::jmax (1, (int) std::round (processor->progression.totalBeats * 0.25));
    const float bw = w / (float) bars;
    const auto numberFont = uiFont (9.5f, true);

    // Runs one step past the last bar to draw the closing line; the break then skips the number
    // and beat ticks, which need a bar to their right.
    for (int i = 0; i <= bars; ++i)
    {
        const float x = (float) i * bw;
        g.setColour (palette->text.withAlpha (0.07f));
        g.drawVerticalLine ((int) x, rulerHeight, rulerHeight + H);

        if (i == bars)
            break;

        // With more than 8 bars only the odd bar numbers show.
        if (bars <= 8 || i % 2 == 0)
        {
            g.setColour (palette->muted);
            g.setFont (numberFont);
            g.drawText (juce::String (i + 1), juce::Rectangle<float> (x + 3.0f, 0.0f, 30.0f, 16.0f),
                        juce::Justification::centredLeft, true);
        }

        g.setColour (palette->text.withAlpha (0.08f));
        for (int j = 1; j <= 3; ++j)
            g.drawVerticalLine ((int) (x + (float) j * bw / 4.0f), 12.0f, 16.0f);
    }
}

// Needs a valid pressIndex, which paint has checked. Since grabOffset is pointer minus block
// centre, subtracting it from ghostPos gives the ghost's centre, and the block stays held at the
// point where it was grabbed.
void Timeline::paintGhost (juce::Graphics& g) const
{
    const auto P = chordRect (pressIndex);
    const float k = 1.0f + 0.07f * dragFade;
    const float gw = P.getWidth() * k, gh = P.getHeight() * k;
    const float gx = ghostPos.x - grabOffset.x - gw / 2.0f;
    const float gy = ghostPos.y - grabOffset.y - gh / 2.0f;
    // The tilt grows with how far the ghost lags behind the pointer: 5 pixels give 0.02 radians,
    // and from 15 pixels on it stays at 0.06. It returns to zero as the ghost catches up.
    const float tilt = juce::jlimit (-0.06f, 0.06f, (dragPos.x - ghostPos.x) * 0.004f);

    juce::Graphics::ScopedSaveState state (g);
    // Rotating about the ghost's centre tilts it without moving it. The plus badge is drawn under
    // the same transform and tilts along; the saved state undoes it on return.
    g.addTransform (juce::AffineTransform::rotation (tilt, gx + gw / 2.0f, gy + gh / 2.0f));
    drawChordBlock (g, pressIndex, { gx, gy, gw, gh }, 0.97f, true);

    if (copyDrag)
    {
        const juce::Rectangle<float> badge (gx + gw - 14.0f, gy - 10.0f, 24.0f, 24.0f);
        g.setColour (palette->text);
        g.fillEllipse (badge);
        g.setColour (palette->bg);
        g.setFont (uiFont (16.0f, true));
        g.drawText ("+", badge, juce::Justification::centred, true);
    }
}

// Only blocks narrower than 70 pixels get a tip, since their name may be shrunk or cut. hover is
// checked again here because the chord count can have dropped since it was set.
void Timeline::paintNameTip (juce::Graphics& g) const
{
    if (hover < 0 || hover >= chordCount())
        return;

    const auto R = chordRect (hover);
    if (R.getWidth() >= 70.0f)
        return;

    const auto& chord = processor->progression.chords[(size_t) hover];
    const auto label = chord.name + "  " + chord.romanLabel;
    const auto font = uiFont (12.0f, true);
    const float tw = textWidth (font, label) + 20.0f;

    float x = R.getX() + R.getWidth() / 2.0f - tw / 2.0f;
    // Keeps the tip inside the component. With the block's centre at 20 and a tip 90 wide, x would
    // be -25 and becomes 0; near the right end the tip is pulled back to finish at the edge.
    x = x < 0.0f ? 0.0f : juce::jmin ((float) getWidth() - tw, x);

    const juce::Rectangle<float> tip (x, R.getY() + 30.0f, tw, 24.0f);
    g.setColour (palette->text);
    g.fillRoundedRectangle (tip, 6.0f);
    g.setColour (palette->bg);
    g.setFont (font);
    g.drawText (label, tip, juce::Justification::centred, true);
}

void Timeline::paintPlayHead (juce::Graphics& g, float H) const
{
    // Where the tick saw it, not where the audio thread has it now: the
    // tick repaints the columns it saw, so a head drawn anywhere else would
    // be left behind as a trail.
    const float px = lastHeadX;
    // Written as a negated comparison so that a NaN position returns here too, along with the -1
    // that means no head.
    if (! (px >= 0.0f))
        return;

    g.setColour (palette->text.withAlpha (0.9f));
    // Starts inside the triangle, whose tip is at 17, and ends at 20 + H, the bottom of the
    // blocks' area. playHeadColumn has to cover this line and the triangle's 4 pixels on either
    // side, or moving the head leaves remains behind.
    g.fillRect (px - 0.75f, 16.0f, 1.5f, H + 4.0f);

    juce::Path head;
    head.addTriangle (px - 4.0f, 12.0f, px + 4.0f, 12.0f, px, 17.0f);
    g.fillPath (head);
}

// Draws a block in layers, each over the last: shadow, panel, tint, outline, text, mini roll, lock
// stripe, badges. Sizes and width thresholds come from D, not from chordRect, so a shrunken,
// flying or enlarged block lays itself out anew.
void Timeline::drawChordBlock (juce::Graphics& g, int i, juce::Rectangle<float> D, float alpha, bool ghost) const
{
    const auto& chord = processor->progression.chords[(size_t) i];
    // glow and locks are sized apart from the chord list; a chord without an entry counts as not
    // glowing and not locked.
    const float glowAmount = (size_t) i < glow.size() ? glow[(size_t) i] : 0.0f;
    const auto& locks = processor->locks;
    const bool locked = (size_t) i < locks.size() && locks[(size_t) i];
    const bool hovered = i == hover && ! dragging;

    juce::Graphics::ScopedSaveState state (g);
    // Has to be a named local declared after state: it then lasts through all the drawing below
    // and is destroyed before state restores the context.
    const GroupOpacity opacity (g, alpha);

    if (ghost)
    {
        // Four overlapping translucent rectangles, 12 down to 3 pixels larger on each side, add up
        // to a soft shadow that is darkest near the block. It drops 6 pixels as dragFade reaches
        // 1.
        for (int m = 4; m >= 1; --m)
        {
            const float grow = 3.0f * (float) m;
            g.setColour (juce::Colours::black.withAlpha (0.1f * dragFade));
            g.fillRoundedRectangle (nonNegative (D.getX() - grow, D.getY() - grow + 6.0f * dragFade,
                                                 D.getWidth() + 2.0f * grow, D.getHeight() + 2.0f * grow),
                                    grow + 8.0f);
        }
    }

    // The panel colour goes down first because the gradient over it is translucent: its top alpha
    // is 0.16 at rest and 0.46 at full glow, with 0.18 more for the ghost.
    g.setColour (palette->panel);
    g.fillRoundedRectangle (D, 8.0f);

    const auto& accent = palette->accent;
    g.setGradientFill (juce::ColourGradient (accent[0].withAlpha (0.3f * glowAmount + 0.16f + (ghost ? 0.18f : 0.0f)),
                                             D.getX(), D.getY(),
                                             accent[2].withAlpha (0.2f * glowAmount + 0.06f),
                                             D.getX(), D.getBottom(), false));
    g.fillRoundedRectangle (D, 8.0f);

    // The first matching state wins: ghost, then glow, then hover. A playing chord therefore keeps
    // its glow outline while the pointer is on it.
    juce::Colour outline;
    if (ghost)
        outline = palette->text.withAlpha (0.75f);
    else if (glowAmount > 0.05f)
        outline = accent[0].interpolatedWith (juce::Colours::white, 0.3f).withAlpha (0.6f * glowAmount + 0.35f);
    else if (hovered)
        outline = palette->text.withAlpha (0.3f);
    else
        outline = palette->text.withAlpha (0.1f);
    g.setColour (outline);
    // The half-pixel inset keeps a 1-pixel stroke within the block instead of straddling its edge.
    g.drawRoundedRectangle (nonNegative (D.getX() + 0.5f, D.getY() + 0.5f, D.getWidth() - 1.0f, D.getHeight() - 1.0f),
                            8.0f, ghost ? 1.5f : 1.0f);

    // These widths match the limits of rerollZone and lockZone, so a badge shows only where its
    // zone is not empty. Change them together.
    const bool showReroll = hovered && D.getWidth() > 64.0f;
    const bool showLock = D.getWidth() > 40.0f && (locked || hovered);

    // The name shrinks a point at a time (down to 9) to leave the badges room.
    float f = 16.0f;
    auto nameFont = uiFont (f, true);
    const float tw = juce::jmax (D.getWidth() - 16.0f, 0.0f);
    // Reroll showing implies lock showing, so 40 covers both badges and 20 the lock alone.
    const float reserve = showReroll ? 40.0f : (showLock ? 20.0f : 0.0f);
    float nameWidth = textWidth (nameFont, chord.name);
    // A hovered block 100 wide has tw 84 and reserve 40, so the name shrinks until it fits 44
    // pixels or reaches size 9. The width is measured again for each new font.
    while (f > 9.0f && nameWidth > tw - reserve)
    {
        f -= 1.0f;
        nameFont = uiFont (f, true);
        nameWidth = textWidth (nameFont, chord.name);
    }

    if (D.getWidth() > 22.0f)
    {
        // A name too long even at the smallest size is cut to end with an
        // ellipsis, never curtailed to a bare first letter that reads as
        // another chord. In the narrowest blocks, where only the ellipsis
        // would fit the name's box, the cut name runs on to the block's
        // right margin.
        auto shown = chord.name;
        // Tests the full width without the badge reserve, so the appearance of badges can change
        // the name's size but not where it is cut.
        if (nameWidth > tw)
        {
            shown = fitWithEllipsis (nameFont, chord.name, tw);
            if (shown.length() == 1) // the ellipsis alone
                shown = fitWithEllipsis (nameFont, chord.name, D.getWidth() - 10.0f);
            nameWidth = textWidth (nameFont, shown);
        }
        g.setColour (palette->text);
        g.setFont (nameFont);
        // The box is at least a pixel wider than the measured text, and the final false turns off
        // JUCE's own ellipsis, since the name has already been cut to fit.
        g.drawText (shown, nonNegative (D.getX() + 8.0f, D.getY() + 6.0f, juce::jmax (tw, nameWidth + 1.0f), f + 4.0f),
                    juce::Justification::topLeft, false);

        if (D.getWidth() > 36.0f)
        {
            g.setColour (palette->muted);
            g.setFont (uiFont (9.5f, true));
            g.drawText (chord.romanLabel, juce::Rectangle<float> (D.getX() + 8.0f, D.getY() + 6.0f + f + 4.0f, tw, 13.0f),
                        juce::Justification::topLeft, true);
        }
    }

    paintMiniRoll (g, i, D, glowAmount);

    if (locked)
    {
        g.setColour (palette->text.withAlpha (0.85f));
        // Drawn at every width, so a locked chord of 40 pixels or less, which has no badge, still
        // shows its lock.
        g.fillRoundedRectangle (D.getX() + 6.0f, D.getY() + 0.5f, D.getWidth() - 12.0f, 2.0f, 1.0f);
    }

    if (showReroll)
    {
        g.setColour (hoverReroll ? palette->text : palette->bg.withAlpha (0.55f));
        g.fillEllipse (D.getRight() - 42.0f, D.getY() + 5.0f, 17.0f, 17.0f);
        drawIcon (g, iconReroll, { D.getRight() - 40.0f, D.getY() + 7.0f, 13.0f, 13.0f },
                  hoverReroll ? palette->bg : palette->text);
    }

    if (showLock)
    {
        // hoverLock belongs to the hovered chord only. Locked blocks show this badge without
        // hover, so the index has to be compared or all of them would light up together.
        const bool lockHovered = hoverLock && i == hover;
        g.setColour (locked ? palette->text : (lockHovered ? palette->text.withAlpha (0.85f) : palette->bg.withAlpha (0.55f)));
        g.fillEllipse (D.getRight() - 22.0f, D.getY() + 5.0f, 17.0f, 17.0f);
        drawIcon (g, locked ? iconLockClosed : iconLockOpen, { D.getRight() - 19.0f, D.getY() + 8.0f, 11.0f, 11.0f },
                  (locked || lockHovered) ? palette->bg : palette->text);
    }
}

// Places notes across by their time within the chord and down by pitch. The pitch range is that of
// the whole progression, so equal notes sit at equal heights in blocks of the same size.
void Timeline::paintMiniRoll (juce::Graphics& g, int i, juce::Rectangle<float> D, float glowAmount) const
{
    if (noteCache.empty())
        return;

    const auto& chord = processor->progression.chords[(size_t) i];
    // At least an octave, so a progression spanning only a few notes is not stretched into thick
    // bars: notes 60 to 64 give 12, not 5.
    const float pitchRange = (float) juce::jmax (highNote - lowNote + 1, 12);
    // The roll starts 48 pixels below the block's top, or 40 in a passing chord, clear of the
    // roman label, which ends at 39 at the largest name size.
    const float top = D.getY() + 6.0f + (chord.offBar ? 34.0f : 42.0f);
    // What is left down to 6 pixels above the bottom: a block 120 high with its roll at 48 leaves
    // 66. Blocks too low for a roll get 0.
    const float rh = juce::jmax (juce::jmax (D.getHeight() - 12.0f, 0.0f) + D.getY() + 6.0f - top, 0.0f);
    const float left = D.getX() + 5.0f;
    const float aw = juce::jmax (D.getWidth() - 10.0f, 0.0f);
    // With 66 pixels for 49 pitches a row would be 1.35 high; the minimum of 1.6 keeps it visible
    // and lets adjacent rows overlap slightly.
    const float row = juce::jmax (rh / pitchRange, 1.6f);
    const float chordAlpha = 0.35f * glowAmount + 0.55f;

    for (const auto& e : noteCache)
    {
        if (e.chordIndex != i)
            continue;

        const float x = (float) ((e.start - chord.start) / chord.length) * aw + left;
        // The half pixel taken off separates notes that follow each other directly, and the
        // minimum keeps very short ones visible.
        const float wd = juce::jmax ((float) (e.length / chord.length) * aw - 0.5f, 1.5f);
        // highNote lands at the top. With a range of 36 to 84, note 36 starts at 48/49 of the
        // height, leaving one row for itself.
        const float y = ((float) (highNote - e.note) / pitchRange) * rh + top;

        if (e.isMelody)
        {
            g.setColour (palette->text);
            g.fillRoundedRectangle (x, y - 0.5f, wd, row + 1.0f, 1.0f);
        }
        else if (e.isBass)
        {
            g.setColour (palette->text.withAlpha (0.35f));
            g.fillRoundedRectangle (x, y, wd, row, juce::jmin (row / 2.0f, 1.0f));
        }
        else
        {
            // Colours harmony notes by pitch, from 0 at lowNote. pitchRange exceeds highNote -
            // lowNote by at least one, so t stays just below 1 at the top.
            const float t = juce::jlimit (0.0f, 1.0f, (float) (e.note - lowNote) / pitchRange);
            g.setColour (blend3 (palette->accent, t).withAlpha (chordAlpha));
            g.fillRoundedRectangle (x, y, wd, row, juce::jmin (row / 2.0f, 1.0f));
        }
    }
}
} // namespace tvui
