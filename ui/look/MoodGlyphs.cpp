// The eight mood pictures of the mood band.

#include "ui/look/KeptFill.h"
#include "ui/look/PaintHelpers.h"

#include <cmath>
#include <vector>

namespace tvui
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

/** The outlines a glyph fills, in the order it fills them: what
    Graphics::strokePath, drawEllipse and fillEllipse would fill, stroked at
    the context's pixel scale. */
struct Outlines
{
    // Passed to JUCE as stroking accuracy, so curves are cut into finer pieces on a scaled
    // display; the coordinates themselves stay unscaled.
    float pixelScale;
    std::vector<juce::Path> paths;

    void fill (juce::Path p) { paths.push_back (std::move (p)); }

    void strokePath (const juce::Path& p, const juce::PathStrokeType& type)
    {
        juce::Path stroke;
        type.createStrokedPath (stroke, p, {}, pixelScale);
        fill (std::move (stroke));
    }

    void drawEllipse (float x, float y, float w, float h, float lineThickness)
    {
        fill (ellipseLineOutline ({ x, y, w, h }, lineThickness, pixelScale));
    }

    void fillEllipse (float x, float y, float w, float h) { fill (ellipseOutline ({ x, y, w, h })); }
};

// The frame a painter works in. s is the shorter side of the area and the painters size their
// shapes as fractions of it, so a glyph scales with its area. Because g is a reference, a painter
// can add outlines through a const Glyph.
struct Glyph
{
    Outlines& g;
    float cx, cy, s, strokeWidth, time;

    juce::Point<float> centre() const { return { cx, cy }; }
    juce::PathStrokeType stroke() const
    {
        return { strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }
    void strokePath (const juce::Path& p) const { g.strokePath (p, stroke()); }
    void centreRing() const { g.drawEllipse (cx - 0.06f * s, cy - 0.06f * s, 0.12f * s, 0.12f * s, strokeWidth); }
};

void teardrop (const Glyph& q)
{
    // w is the bowl's radius and d the height of its centre: with s = 100 and cy = 0 the tip is at
    // -44, d at 12 and the bottom at 39. The flanks reach the bowl vertically, so they join it
    // without a corner, and the 0.56 handles approximate quarter circles.
    const float cx = q.cx, w = 0.27f * q.s, d = q.cy + 0.12f * q.s, top = q.cy - 0.44f * q.s;
    juce::Path p;
    p.startNewSubPath (cx, top);
    p.cubicTo (cx + 0.25f * w, top + 0.9f * w, cx + w, d - 0.95f * w, cx + w, d);
    p.cubicTo (cx + w, d + 0.56f * w, cx + 0.56f * w, d + w, cx, d + w);
    p.cubicTo (cx - 0.56f * w, d + w, cx - w, d + 0.56f * w, cx - w, d);
    p.cubicTo (cx - w, d - 0.95f * w, cx - 0.25f * w, top + 0.9f * w, cx, top);
    p.closeSubPath();
    q.strokePath (p);

    juce::Path highlight;
    // Clockwise from about 207 to 279 degrees: from the lower left to just above the leftmost
    // point, inside the bowl.
    highlight.addCentredArc (cx, d, 0.6f * w, 0.6f * w, 0.0f, 3.612832f, 4.869469f, true);
    q.strokePath (highlight);
}

void sunburst (const Glyph& q)
{
    juce::Path rays;
    // Rays stand 22.5 degrees apart, alternately long and short, so the picture repeats after a 45
    // degree turn, about 5.2 seconds.
    for (int i = 0; i < 16; ++i)
    {
        const float angle = (float) i * 2.0f * pi / 16.0f + q.time * 0.15f;
        const float outer = (i % 2 == 0 ? 0.48f : 0.31f) * q.s;
        rays.startNewSubPath (polarPoint (q.centre(), angle, 0.13f * q.s));
        rays.lineTo (polarPoint (q.centre(), angle, outer));
    }
    q.strokePath (rays);
    q.centreRing();
}

void ringedPlanet (const Glyph& q)
{
    const float cx = q.cx, cy = q.cy, s = q.s;
    q.g.drawEllipse (cx - 0.23f * s, cy - 0.23f * s, 0.46f * s, 0.46f * s, q.strokeWidth);

    // The back half of the ring disappears behind the planet.
    const float tilt = -0.38f;
    // The planet's line ends half a stroke outside 0.23 s and the ring's line is half a stroke
    // wide on each side, so 1.5 strokes leave a gap of half a stroke between them.
    const float hideRadius = 1.5f * q.strokeWidth + 0.23f * s;
    juce::Path ring;
    bool penDown = false;
    // Sample 96 comes back to the point of sample 0, which closes the ring without closeSubPath;
    // that call would draw a line across the gap.
    for (int k = 0; k <= 96; ++k)
    {
        const float a = 2.0f * pi * (float) k / 96.0f;
        const float u = 0.48f * s * std::cos (a), v = 0.15f * s * std::sin (a);
        const float x = cx + std::cos (tilt) * u - std::sin (tilt) * v;
        const float y = cy + std::sin (tilt) * u + std::cos (tilt) * v;
        // v is tested before the tilt, so negative means the far half; the near half stays visible
        // across the planet.
        const bool hidden = v < 0.0f && std::hypot (x - cx, y - cy) < hideRadius;

        // A hidden sample lifts the pen, and the next visible one starts a new sub-path instead of
        // a line through the planet.
        if (hidden)
            penDown = false;
        else if (! penDown)
            ring.startNewSubPath (x, y), penDown = true;
        else
            ring.lineTo (x, y);
    }
    q.strokePath (ring);
}

void spikyStar (const Glyph& q)
{
    const auto c = q.centre();
    const float s = q.s;
    juce::Path p;
    for (int j = 0; j < 6; ++j)
    {
        const float a = (float) j * pi / 3.0f + q.time * 0.4f;
        // Each later spike starts where the one before ended, since a + pi / 6 of one is a - pi /
        // 6 of the next.
        if (j == 0)
            p.startNewSubPath (polarPoint (c, a - pi / 6.0f, 0.16f * s));
        // The two control points are deliberately unequal: the first, 25 degrees before the tip
        // and far out, makes that flank bulge, while the second, 3 degrees past it and close in,
        // makes the other cave in. The spikes therefore curve to one side.
        p.quadraticTo (polarPoint (c, a - 0.439823f, 0.3744f * s), polarPoint (c, a, 0.48f * s));
        p.quadraticTo (polarPoint (c, a + 0.05235988f, 0.2016f * s), polarPoint (c, a + pi / 6.0f, 0.16f * s));
    }
    p.closeSubPath();
    q.strokePath (p);
    q.centreRing();
}

void globe (const Glyph& q)
{
    const float cx = q.cx, cy = q.cy, r = 0.43f * q.s;
    q.g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, q.strokeWidth);

    for (int m = 0; m < 3; ++m)
    {
        // The three meridians are about 60 degrees apart in phase, and their changing widths
        // suggest a turning globe. One that is nearly edge-on is left out, so the number of
        // outlines varies with time.
        const float half = std::abs (std::cos (1.05f * (float) m + 0.5f * q.time)) * r;
        if (half > 1.0f)
            q.g.drawEllipse (cx - half, cy - r, 2.0f * half, 2.0f * r, 0.8f * q.strokeWidth);
    }

    for (const float v : { -0.5f, 0.0f, 0.5f })
    {
        // Half the chord at height v, so the line ends on the circle: for v = 0.5 it is about
        // 0.866 r.
        const float h = std::sqrt (1.0f - v * v) * r;
        juce::Path line;
        line.startNewSubPath (cx - h, cy + v * r);
        line.lineTo (cx + h, cy + v * r);
        q.g.strokePath (line, juce::PathStrokeType (0.8f * q.strokeWidth));
    }
}

void sparkles (const Glyph& q)
{
    const float cx = q.cx, cy = q.cy, s = q.s;
    q.strokePath (starPath ({ cx - 0.06f * s, cy + 0.05f * s }, 0.38f * s, 0.16f));
    q.strokePath (starPath ({ cx + 0.3f * s, cy - 0.3f * s }, 0.14f * s, 0.2f));
    q.g.fillEllipse (cx + 0.27f * s, cy + 0.3f * s, 0.07f * s, 0.07f * s);
}

void heart (const Glyph& q)
{
    const float cx = q.cx, cy = q.cy, s = q.s;
    juce::Path p;
    p.startNewSubPath (cx, cy + 0.38f * s);
    // The handles lie outside the shape: halfway along, the curve is only 0.3825 s from the centre
    // line. The second curve mirrors this one.
    p.cubicTo (cx - 0.62f * s, cy, cx - 0.4f * s, cy - 0.46f * s, cx, cy - 0.17f * s);
    p.cubicTo (cx + 0.4f * s, cy - 0.46f * s, cx + 0.62f * s, cy, cx, cy + 0.38f * s);
    p.closeSubPath();
    q.strokePath (p);
}

void smilingFace (const Glyph& q)
{
    const float cx = q.cx, cy = q.cy, s = q.s;
    q.g.drawEllipse (cx - 0.42f * s, cy - 0.42f * s, 0.84f * s, 0.84f * s, q.strokeWidth);
    q.g.fillEllipse (cx - 0.18f * s, cy - 0.17f * s, 0.07f * s, 0.13f * s);
    q.g.fillEllipse (cx + 0.11f * s, cy - 0.17f * s, 0.07f * s, 0.13f * s);
    juce::Path mouth;
    // The angles, about 115 and 245 degrees, lie evenly about the bottom, which makes the smile
    // symmetrical.
    mouth.addCentredArc (cx, cy, 0.252f * s, 0.231f * s, 0.0f, 2.010619f, 4.272566f, true);
    q.strokePath (mouth);
}
} // namespace

std::vector<juce::Path> moodGlyphOutlines (int mood, juce::Rectangle<float> area, float strokeWidth, float time,
                                           float pixelScale)
{
    Outlines outlines { pixelScale, {} };
    const Glyph q { outlines, area.getCentreX(), area.getCentreY(), juce::jmin (area.getWidth(), area.getHeight()),
                    strokeWidth, time };

    // Moods 1, 3 and 4 read time; the others give the same outlines for the same area, stroke and
    // scale.
    switch (mood)
    {
        case 0: teardrop (q); break;
        case 1: sunburst (q); break;
        case 2: ringedPlanet (q); break;
        case 3: spikyStar (q); break;
        case 4: globe (q); break;
        case 5: sparkles (q); break;
        case 6: heart (q); break;
        default: smilingFace (q); break;
    }
    // A member of a local is not moved on return by itself, so without std::move the paths would
    // be copied.
    return std::move (outlines.paths);
}

void drawMoodGlyph (juce::Graphics& g, int mood, juce::Rectangle<float> area, juce::Colour colour, float strokeWidth,
                    float time)
{
    g.setColour (colour);
    // Outlines are filled one by one, so a translucent colour builds up where they cross, as on
    // the globe's lines.
    for (const auto& outline :
         moodGlyphOutlines (mood, area, strokeWidth, time, g.getInternalContext().getPhysicalPixelScaleFactor()))
        fillPathOnce (g, outline);
}
} // namespace tvui
