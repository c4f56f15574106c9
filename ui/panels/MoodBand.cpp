/*
 * Shows eight moods side by side on the accent texture and selects one on release. The mouse
 * handlers only record the hovered cell or pass a choice to the processor. tick reads the
 * processor's current mood and eases a size and a selection strength per cell toward their
 * targets, so a mood changed elsewhere animates the same way. paint turns those values into glyph
 * size, colour and the orbit around the chosen glyph, reusing stored outlines while nothing about
 * their geometry changes. None of these methods asks for a repaint.
 */
#include "ui/panels/MoodBand.h"

#include "engine/MoodTable.h"
#include "processor/TalverenProcessor.h"
#include "ui/ParamValue.h"
#include "ui/look/GradientFill.h"
#include "ui/look/KeptFill.h"
#include "ui/look/PaintHelpers.h"
#include "ui/look/TextureDraw.h"

#include <cmath>

namespace tvui
{
namespace
{
constexpr int moodCount = 8;
constexpr float glyphSize = 48.0f;
constexpr float glyphTop = 40.0f;
constexpr float glyphCentreY = 64.0f;
constexpr float ringTilt = -0.35f;

/** The point at angle a on the tilted ring of radius v around centre. */
juce::Point<float> ringPoint (juce::Point<float> centre, float v, float a)
{
    // The ring is an ellipse that is wider than the disc and much flatter. For v = 36 its half
    // axes are 47 and about 13. The tilt then lifts its right end: angle 0 lands about 44 right of
    // the centre and 16 above it.
    const float x = std::cos (a) * (v + 11.0f);
    const float y = std::sin (a) * 0.36f * v;
    return { centre.x + std::cos (ringTilt) * x - std::sin (ringTilt) * y,
             centre.y + std::sin (ringTilt) * x + std::cos (ringTilt) * y };
}

/** The shadow and the line of one half of the ring, as strokePath fills
    them at the context's pixel scale. */
std::array<juce::Path, 2> ringHalfOutlines (const juce::Path& half, float pixelScale)
{
    std::array<juce::Path, 2> outlines;
    // Index 0 is the wide shadow and index 1 the thin line. fillRingHalf relies on this order to
    // paint the line over its shadow.
    juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outlines[0], half, {}, pixelScale);
    juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outlines[1], half, {}, pixelScale);
    return outlines;
}

void fillRingHalf (juce::Graphics& g, const juce::Path* outlines, KeptEdgeTable* fills, float e)
{
    g.setColour (juce::Colours::black.withAlpha (0.18f * e));
    fillPathKept (g, outlines[0], fills[0]);
    g.setColour (juce::Colours::white.withAlpha (0.92f * e));
    fillPathKept (g, outlines[1], fills[1]);
}

void paintStar (juce::Graphics& g, juce::Point<float> p, float r, float e)
{
    // Three larger dark stars, one pixel lower, build a soft shadow: for r = 5 their radii are
    // 9.8, 8.2 and 6.6. They overlap, so the shade deepens toward the star, to about 20% black at
    // full strength.
    for (int n = 3; n >= 1; --n)
    {
        g.setColour (juce::Colours::black.withAlpha (0.07f * e));
        fillPathOnce (g, starPath ({ p.x, p.y + 1.0f }, r + 1.6f * (float) n, 0.18f));
    }

    g.setColour (juce::Colours::white.withAlpha (e));
    fillPathOnce (g, starPath (p, r, 0.18f));
}
} // namespace

MoodBand::MoodBand (TalverenProcessor* processorToUse, Palette* paletteToUse)
    : processor (processorToUse), palette (paletteToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

MoodBand::~MoodBand() = default;

int MoodBand::moodAt (juce::Point<float> point) const
{
    // Written as a negated range test so that a NaN coordinate also gives −1. Both ends of the
    // range count as inside.
    if (! (point.y >= 0.0f && point.y <= moodAreaHeight))
        return -1;

    const float cellWidth = (float) getWidth() / (float) moodCount;
    // At width 800 a cell is 100 wide, so x 250 gives 2.5 and cell 2, while x 800 gives 8 and so
    // −1. A band of zero width divides by zero, which the finite check below turns into −1.
    const float cell = point.x / cellWidth;
    if (! std::isfinite (cell))
        return -1;

    const int i = (int) cell; // toward zero: −0.04 is cell 0
    return (i >= 0 && i < moodCount) ? i : -1;
}

juce::Rectangle<float> MoodBand::glyphRect (int i) const
{
    const float cw = (float) getWidth() / (float) moodCount;
    return { cw * (float) i + cw / 2.0f - glyphSize / 2.0f, glyphTop, glyphSize, glyphSize };
}

void MoodBand::tick (float dt)
{
    const int m = moodIndex (*processor);
    // Fraction of the remaining distance covered in this step: at 60 frames a second 0.2 for the
    // size and 0.15 for the selection. The cap at 1 makes a long frame land on the target instead
    // of shooting past it.
    const float a = juce::jmin (12.0f * dt, 1.0f);
    const float b = juce::jmin (9.0f * dt, 1.0f);

    for (int i = 0; i < moodCount; ++i)
    {
        auto& s = scale[(size_t) i];
        // Zero marks a size not set yet. Starting at 1 keeps the glyphs from growing out of
        // nothing on the first step.
        if (s == 0.0f)
            s = 1.0f;
        s += ((hover == i ? 1.08f : 1.0f) - s) * a;

        auto& sel = selection[(size_t) i];
        sel += ((i == m ? 1.0f : 0.0f) - sel) * b;
    }
}

void MoodBand::mouseMove (const juce::MouseEvent& e)
{
    hover = moodAt (e.position);
}

void MoodBand::mouseExit (const juce::MouseEvent&)
{
    hover = -1;
}

void MoodBand::mouseUp (const juce::MouseEvent& e)
{
    const int i = moodAt (e.position);
    if (i != -1)
        processor->selectMood (i);
}

void MoodBand::paint (juce::Graphics& g)
{
    // Areas reported as hidden leave the clip before anything is drawn, and if nothing remains the
    // whole paint is skipped.
    if (hiddenArea)
        for (const auto& hidden : hiddenArea())
            g.excludeClipRegion (hidden);
    if (g.isClipEmpty())
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    const float cw = w / (float) moodCount;
    const int m = moodIndex (*processor);
    const auto& moods = tv::moodTable();

    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path band;
        band.addRoundedRectangle (0.0f, 0.0f, w, h, (float) cornerRadius);
        // Held in its own state, so the rounded clip applies to the texture and the sheen but not
        // to the glyphs, names and footer drawn later.
        reduceClipRegionKept (g, band, bandClip);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        drawImageStretched (g, palette->accentTexture, { 0.0f, 0.0f, w, h });

        // Fades to white at zero alpha, so the sheen thins out without turning grey: 16% at the
        // top, about 8% at y 25, nothing at 50.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.16f), 0.0f, 0.0f,
                                                 juce::Colour (0x00ffffffu), 0.0f, 50.0f, false));
        fillRectWithGradient (g, { 0.0f, 0.0f, w, 50.0f });
    }

    const auto nameFont = uiFont (11.0f, true);

    for (int i = 0; i < moodCount; ++i)
    {
        // Until the first tick the sizes are unset, which reads as full size.
        const float s = (scale[(size_t) i] == 0.0f ? 1.0f : scale[(size_t) i]) * glyphSize;
        // Half the size difference shifts the glyph so that it grows about its centre. At 1.08 the
        // size is 51.84, the shift is −1.92, and the vertical centre stays at 64.
        const float gx = (glyphSize - s) / 2.0f + cw * (float) i + cw / 2.0f - glyphSize / 2.0f;
        const float gy = (glyphSize - s) / 2.0f + glyphTop;
        const float e = selection[(size_t) i];

        // The orbit goes first because its disc would otherwise cover the glyph.
        if (e > 0.01f)
            paintOrbit (g, { cw * (float) i + cw / 2.0f, glyphCentreY }, e);

        // The disc behind a selected glyph has the background colour, so the glyph moves to the
        // text colour at the same rate as the disc appears.
        const auto glyphColour = palette->bg.interpolatedWith (palette->text, e);
        const float time = (i == m || i == hover) ? palette->seconds() : 0.0f;
        const float inner = juce::jmax (s - 8.0f, 0.0f);
        const juce::Rectangle<float> glyphArea (gx + 4.0f, gy + 4.0f, inner, inner);
        if (time != 0.0f)
        {
            drawMoodGlyph (g, i, glyphArea, glyphColour, 1.9f, time);
        }
        else
        {
            auto& kept = keptGlyphs[(size_t) i];
            const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
            // Outlines are rebuilt when area, stroke or pixel scale changes, which includes the
            // frames where the size is still easing. The colour is not part of the check, as it is
            // set afresh for the fill.
            if (kept.outlines.empty() || kept.area != glyphArea || kept.strokeWidth != 1.9f || kept.pixelScale != pixelScale)
            {
                kept.outlines = moodGlyphOutlines (i, glyphArea, 1.9f, 0.0f, pixelScale);
                kept.fills = std::vector<KeptEdgeTable> (kept.outlines.size());
                kept.area = glyphArea;
                kept.strokeWidth = 1.9f;
                kept.pixelScale = pixelScale;
            }
            g.setColour (glyphColour);
            for (size_t k = 0; k < kept.outlines.size(); ++k)
                fillPathKept (g, kept.outlines[k], kept.fills[k]);
        }

        const auto nameColour = palette->bg.withAlpha (i == m ? 1.0f : 0.78f);
        g.setColour (nameColour);
        g.setFont (nameFont);
        drawTextKept (g, moods[(size_t) i].name, juce::Rectangle<float> (cw * (float) i, 100.0f, cw, 16.0f),
                      juce::Justification::centred, keptNames[(size_t) i]);

        if (i == m)
        {
            // As fillRoundedRectangle fills it.
            juce::Path line;
            line.addRoundedRectangle (juce::Rectangle<float> (cw * (float) i + cw / 2.0f - 10.0f, 118.0f, 20.0f, 2.0f), 1.0f);
            fillPathKept (g, line, underline);
        }
    }

    paintFooter (g, m);

    g.setColour (palette->bg.withAlpha (0.35f));
    drawRoundedRectangleKept (g, { 0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) }, 18.0f, 1.0f,
                              bandOutline);
}

void MoodBand::paintOrbit (juce::Graphics& g, juce::Point<float> centre, float e) const
{
    // The ring grows with the selection, from a radius of 25.2 at e near 0 to 36 at e = 1.
    const float v = (0.3f * e + 0.7f) * 36.0f;

    // The ring's near half (sin a > 0) passes in front of the disc, the far
    // half behind it; each half is one path.
    // The ring stands still while the selection has settled: its outlines
    // are kept while its centre, size and pixel scale stay put.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // One ring is kept for the whole band. While two moods cross-fade, their centres differ, so
    // each call rebuilds it, and reuse starts once a single settled orbit is left.
    auto& ring = keptRing;
    if (ring.centre != centre || ring.v != v || ring.pixelScale != pixelScale)
    {
        juce::Path front, back;
        bool previousFront = false;
        for (int j = 0; j <= 72; ++j)
        {
            const float a = juce::MathConstants<float>::twoPi * (float) j / 72.0f;
            const bool isFront = std::sin (a) > 0.0f;
            const auto p = ringPoint (centre, v, a);
            auto& half = isFront ? front : back;

            // At j = 0 the sine is 0, so isFront equals the initial previousFront. Without the
            // extra test for j the path would open with a lineTo, which JUCE draws from the
            // origin.
            if (j == 0 || isFront != previousFront)
                half.startNewSubPath (p);
            else
                half.lineTo (p);

            previousFront = isFront;
        }

        const auto backOutlines = ringHalfOutlines (back, pixelScale);
        const auto frontOutlines = ringHalfOutlines (front, pixelScale);
        // Back shadow, back line, front shadow, front line: the fills below take the first pair
        // from data() and the second from data() + 2. The kept fills are cleared with the outlines
        // they were made from.
        ring.outlines = { backOutlines[0], backOutlines[1], frontOutlines[0], frontOutlines[1] };
        ring.fills = {};
        ring.centre = centre;
        ring.v = v;
        ring.pixelScale = pixelScale;
    }

    // One turn of the star takes 2π / 1.3, about 4.8 seconds. Its radius swings between 5 at the
    // far point and 7.5 at the near point.
    const float theta = palette->seconds() * 1.3f;
    const auto starPoint = ringPoint (centre, v, theta);
    const float depth = std::sin (theta) * 0.5f + 0.5f;
    const float starRadius = depth * 2.5f + 5.0f;
    const bool starInFront = std::sin (theta) > 0.0f;

    // Depth comes from the drawing order alone: far half, star if behind, disc, near half, star if
    // in front. The star uses the same sine sign as the ring's halves, so it changes sides where
    // they meet.
    fillRingHalf (g, ring.outlines.data(), ring.fills.data(), e);
    if (! starInFront)
        paintStar (g, starPoint, starRadius, e);

    // As fillEllipse fills it.
    g.setColour (palette->bg.withAlpha (0.92f * e));
    fillPathKept (g, ellipseOutline ({ centre.x - v, centre.y - v, 2.0f * v, 2.0f * v }), ring.disc);

    fillRingHalf (g, ring.outlines.data() + 2, ring.fills.data() + 2, e);
    if (starInFront)
        paintStar (g, starPoint, starRadius, e);
}

void MoodBand::paintFooter (juce::Graphics& g, int mood) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The limits keep sizes from going negative in a small band. At width 800 the label takes x 22
    // to 74 and the rest spans 74 to 778, shared by the tag line on its left and the hint on its
    // right.
    const float fh = juce::jmin (h, 36.0f);
    const float fy = h - fh;
    const float tw = juce::jmax (w - 44.0f, 0.0f);
    const float lw = juce::jmin (tw, 52.0f);

    g.setColour (palette->bg.withAlpha (0.18f));
    g.drawHorizontalLine ((int) fy, 22.0f, w - 22.0f);

    g.setColour (palette->bg);
    g.setFont (uiFont (10.5f, true));
    drawTextKept (g, "MOOD", juce::Rectangle<float> (22.0f, fy, lw, fh), juce::Justification::centredLeft, keptFooter[0]);

    const juce::Rectangle<float> rest (22.0f + lw, fy, tw - lw, fh);
    g.setFont (uiFont (12.0f, false));
    drawTextKept (g, tv::moodTable()[(size_t) mood].tagLine, rest, juce::Justification::centredLeft, keptFooter[1]);

    g.setFont (uiFont (10.5f, true));
    drawTextKept (g, "CLICK A MOOD FOR INSTANT CHORDS", rest, juce::Justification::centredRight, keptFooter[2]);
}
} // namespace tvui
