// The icon painter: undo, play, stop, sparkle, piano roll, download, reroll,
// note, info and the two locks.

#include "ui/look/PaintHelpers.h"

#include <cmath>

namespace tvui
{
namespace
{
// JUCE counts arc angles clockwise from twelve o'clock, so -halfPi is the left end of an arc and
// halfPi the right.
constexpr float halfPi = juce::MathConstants<float>::halfPi;

/** The rounded stroke every icon line uses. */
juce::PathStrokeType roundStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

juce::Path triangle (float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path p;
    p.addTriangle (x1, y1, x2, y2, x3, y3);
    return p;
}

// Draws in the colour already set on g. The body is the same in both states; only the shackle
// moves.
void drawLock (juce::Graphics& g, bool open, float cx, float cy, float s)
{
    const float bw = 0.62f * s;
    const float by = cy - 0.046f * s;
    g.fillRoundedRectangle (cx - bw / 2.0f, by, bw, 0.46f * s, 1.8f);

    const float a = 0.32f * bw;
    // An open shackle moves right by 0.18 bw, which with its radius of 0.32 bw puts its right leg
    // exactly above the body's edge at 0.5 bw.
    const float shift = open ? 0.18f * bw : 0.0f;
    const float lift = open ? 0.12f * s : 0.0f;
    const float sx = cx + shift, sy = by - lift;

    juce::Path shackle;
    shackle.addCentredArc (sx, sy, a, 1.1f * a, 0.0f, -halfPi, halfPi, true);
    // Closed, this leg ends 1 inside the body. Open, it stops short by lift: with s = 20 that is
    // 2.4, so it ends 1.4 above the body.
    shackle.lineTo (sx + a, by + 1.0f - lift);
    shackle.startNewSubPath (sx - a, sy);
    // The left leg leaves out lift, so it still reaches into the body when the lock is open.
    shackle.lineTo (sx - a, by + 1.0f);
    g.strokePath (shackle, roundStroke (1.5f));
}
} // namespace

// Offsets are fractions of s from the centre, while stroke widths and corner radii are fixed and
// do not grow with the icon. An unknown id draws nothing but still leaves colour set on g.
void drawIcon (juce::Graphics& g, int id, juce::Rectangle<float> area, juce::Colour colour)
{
    g.setColour (colour);
    const float cx = area.getCentreX(), cy = area.getCentreY();
    // The shorter side sets the scale, so an icon keeps its proportions, centred, in an oblong
    // area.
    const float s = juce::jmin (area.getWidth(), area.getHeight());

    switch (id)
    {
        case iconUndo:
        {
            juce::Path arc;
            // Runs from nine o'clock over the top to 112.5 degrees, leaving the lower left open.
            arc.addCentredArc (cx + 0.05f * s, cy + 0.05f * s, 0.32f * s, 0.3f * s, 0.0f, -halfPi, 1.963495f, true);
            g.strokePath (arc, roundStroke (1.7f));
            const float xh = cx - 0.33f * s, a = cy + 0.02f * s;
            // The head points down before it is turned; -0.3 radians about (xh, a) swings its tip
            // slightly to the right.
            g.fillPath (triangle (xh - 0.13f * s, a - 0.06f * s, xh + 0.13f * s, a - 0.06f * s, xh, a + 0.14f * s),
                        juce::AffineTransform::rotation (-0.3f, xh, a));
            break;
        }
        case iconPlay:
            g.fillPath (triangle (cx - 0.22f * s, cy - 0.28f * s, cx - 0.22f * s, cy + 0.28f * s, cx + 0.28f * s, cy));
            break;
        case iconStop:
            g.fillRoundedRectangle (cx - 0.22f * s, cy - 0.22f * s, 0.44f * s, 0.44f * s, 2.0f);
            break;
        case iconSparkle:
            g.fillPath (starPath ({ cx, cy }, 0.42f * s, 0.16f));
            break;
        case iconPianoRoll:
            // Bars at vertical steps 0, 2 and 1.
            for (int i = 0; i < 3; ++i)
                g.fillRoundedRectangle (cx - 0.36f * s + 0.18f * s * (float) i,
                                        cy - 0.3f * s + 0.2f * s * (float) ((2 * i) % 3), 0.34f * s, 0.14f * s, 1.5f);
            break;
        case iconDownload:
        {
            juce::Path p;
            p.startNewSubPath (cx, cy - 0.32f * s);
            p.lineTo (cx, cy + 0.12f * s);
            p.startNewSubPath (cx - 0.18f * s, cy - 0.04f * s);
            p.lineTo (cx, cy + 0.14f * s);
            p.lineTo (cx + 0.18f * s, cy - 0.04f * s);
            p.startNewSubPath (cx - 0.3f * s, cy + 0.32f * s);
            p.lineTo (cx + 0.3f * s, cy + 0.32f * s);
            g.strokePath (p, roundStroke (1.6f));
            break;
        }
        case iconReroll:
        {
            juce::Path arc;
            // The end angle is a full turn less 0.3, so the gap runs from -0.3 to 0.5 radians,
            // about 46 degrees around the top.
            arc.addCentredArc (cx, cy, 0.3f * s, 0.3f * s, 0.0f, 0.5f, 5.983185f, true);
            g.strokePath (arc, roundStroke (1.4f));
            // Takes the arc's start angle and radius; change them together or the head leaves the
            // line.
            const auto e = polarPoint ({ cx, cy }, 0.5f, 0.3f * s);
            g.fillPath (triangle (e.x - 0.16f * s, e.y - 0.02f * s, e.x + 0.06f * s, e.y - 0.16f * s,
                                  e.x + 0.06f * s, e.y + 0.12f * s));
            break;
        }
        case iconNote:
        {
            g.fillEllipse (cx - 0.34f * s, cy + 0.08f * s, 0.3f * s, 0.24f * s);
            juce::Path p;
            // The stem starts inside the note head, whose right edge is at -0.04 s, so the two
            // join without a gap.
            p.startNewSubPath (cx - 0.06f * s, cy + 0.18f * s);
            p.lineTo (cx - 0.06f * s, cy - 0.36f * s);
            p.quadraticTo (cx + 0.1f * s, cy - 0.2f * s, cx + 0.3f * s, cy - 0.12f * s);
            g.strokePath (p, roundStroke (1.6f));
            break;
        }
        case iconInfo:
            g.drawEllipse (cx - 0.4f * s, cy - 0.4f * s, 0.8f * s, 0.8f * s, 1.4f);
            // Dot and bar together reach from -0.25 s to 0.25 s, which centres the letter in the
            // ring.
            g.fillEllipse (cx - 0.06f * s, cy - 0.25f * s, 0.12f * s, 0.12f * s);
            g.fillRoundedRectangle (cx - 0.05f * s, cy - 0.07f * s, 0.1f * s, 0.32f * s, 1.0f);
            break;
        case iconLockClosed:
        case iconLockOpen:
            drawLock (g, id == iconLockOpen, cx, cy, s);
            break;
        default:
            break;
    }
}
} // namespace tvui
