// Fonts, geometry and fills shared by every component's paint. The icon and
// mood-glyph painters are in Icons.cpp and MoodGlyphs.cpp.

#include "ui/look/PaintHelpers.h"

#include "ui/look/GradientFill.h"
#include "ui/look/TextureDraw.h"

#include "ui/look/EmbeddedFonts.h"

#include <cmath>

namespace tvui
{
namespace
{
/** The families installed on this machine, looked up once. */
const juce::StringArray& installedFamilies()
{
    // Built on the first call and kept until exit, so a font installed while the program runs is
    // not noticed.
    static const juce::StringArray installed = juce::Font::findAllTypefaceNames();
    return installed;
}
} // namespace

juce::Font uiFont (float size, bool bold)
{
    return namedOrEmbedded ("Avenir Next", size, bold, bold ? EmbeddedFace::sansBold : EmbeddedFace::sans,
                            installedFamilies())
        .withExtraKerningFactor (0.12f);
}

juce::Font titleFont (float size)
{
    return namedOrEmbedded ("Didot", size, true, EmbeddedFace::title, installedFamilies());
}

juce::Font logFont (float size)
{
    return namedOrEmbedded ("Menlo", size, false, EmbeddedFace::mono, installedFamilies());
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

juce::String fitWithEllipsis (const juce::Font& font, const juce::String& text, float width)
{
    if (textWidth (font, text) <= width)
        return text;
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    // Tries ever shorter beginnings, laying out the text again for each. The full length has
    // already failed, so the search starts one below it; a one-character text goes straight to the
    // bare ellipsis. trimEnd keeps a space from standing before the ellipsis.
    for (int n = text.length() - 1; n >= 1; --n)
    {
        const auto cut = text.substring (0, n).trimEnd() + ellipsis;
        if (textWidth (font, cut) <= width)
            return cut;
    }
    // Returned even when it is wider than width, so a caller cannot count on the result fitting.
    return ellipsis;
}

juce::Point<float> polarPoint (juce::Point<float> centre, float angle, float radius)
{
    // y grows downwards, hence the minus: angle 0 gives the point above the centre, pi / 2 the one
    // to its right.
    return { centre.x + std::sin (angle) * radius, centre.y - std::cos (angle) * radius };
}

juce::Path starPath (juce::Point<float> centre, float r, float k)
{
    const float cx = centre.x, cy = centre.y, rk = r * k;
    juce::Path p;
    p.startNewSubPath (cx, cy - r);
    // With r = 10 and k = 0.16 the control point is 1.6 out on each axis and the edge's middle 3.3
    // out. At k = 0.5 the edges would be straight.
    p.quadraticTo (cx + rk, cy - rk, cx + r, cy);
    p.quadraticTo (cx + rk, cy + rk, cx, cy + r);
    p.quadraticTo (cx - rk, cy + rk, cx - r, cy);
    p.quadraticTo (cx - rk, cy - rk, cx, cy - r);
    p.closeSubPath();
    return p;
}

juce::Colour blend3 (const std::array<juce::Colour, 3>& accent, float t)
{
    t = juce::jlimit (0.0f, 1.0f, t);
    const auto mid = accent[0].interpolatedWith (juce::Colours::white, 0.35f);
    // Both halves give accent[0] at 0.5, so the ramp has no jump. For example, 0.25 is halfway
    // from accent[2] to accent[0]; accent[1] plays no part.
    if (t < 0.5f)
        return accent[2].interpolatedWith (accent[0], 2.0f * t);
    return accent[0].interpolatedWith (mid, 2.0f * (t - 0.5f));
}

void drawChrome (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> area, KeptEdgeTable* kept)
{
    // Stands in when the caller keeps no table, so the second fill can still share the first
    // one's.
    KeptEdgeTable forBothFills;
    if (kept == nullptr)
        kept = &forBothFills;

    juce::ColourGradient body (juce::Colour (0xffffffff), 0.0f, area.getY(),
                               juce::Colour (0xfffbe9ff), 0.0f, area.getBottom(), false);
    body.addColour (0.18, juce::Colour (0xfffff0f7));
    body.addColour (0.36, juce::Colour (0xffe3d6ff));
    body.addColour (0.47, juce::Colour (0xff9d8cdc));
    body.addColour (0.53, juce::Colour (0xffb9f3ff));
    body.addColour (0.68, juce::Colour (0xffffffff));
    body.addColour (0.82, juce::Colour (0xffffe3cf));
    g.setGradientFill (body);
    fillPathWithGradient (g, path, kept);

    // Each end repeats its neighbouring stop's hue at alpha 0, so the sheen fades in and out
    // without changing colour there.
    juce::ColourGradient sheen (juce::Colour (0x00ff9ad5), area.getX(), area.getY(),
                                juce::Colour (0x00ffc89a), area.getRight(), area.getBottom(), false);
    sheen.addColour (0.3, juce::Colour (0x55ff9ad5));
    sheen.addColour (0.55, juce::Colour (0x5578e6ff));
    sheen.addColour (0.8, juce::Colour (0x55ffc89a));
    g.setGradientFill (sheen);
    fillPathWithGradient (g, path, kept);
}

void drawTopSheen (juce::Graphics& g, juce::Rectangle<float> area, float alpha)
{
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (alpha), 0.0f, area.getY(),
                                             juce::Colours::white.withAlpha (0.0f), 0.0f,
                                             area.getY() + area.getHeight() / 2.0f, false));
    // Covers just the half the gradient spans; the limit keeps a negative height from reaching the
    // fill.
    fillRectWithGradient (g, area.withHeight (juce::jmax (area.getHeight() / 2.0f, 0.0f)));
}

void drawAccentPill (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> area, const Palette& palette,
                     bool hover, float phase, KeptPill* kept)
{
    juce::Graphics::ScopedSaveState saved (g);
    // The clip must come before the texture, which is drawn well beyond the pill.
    if (kept != nullptr)
        reduceClipRegionKept (g, path, kept->clip);
    else
        g.reduceClipRegion (path);
    // Image drawing takes the current opacity, so one left by the caller would fade the texture.
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

    // The clock stays in double here so the drift keeps its precision
    // however long the window has been open.
    const auto shift = (float) std::fmod (palette.time * 6.0 + (double) phase, 120.0);
    // Three times at least 60 is enough for the pill's width plus a shift below 120: a 40 wide
    // pill needs under 160 and gets 180.
    drawImageStretched (g, palette.accentTexture,
                        { area.getX() - shift, area.getY() - 30.0f, juce::jmax (60.0f, area.getWidth()) * 3.0f,
                          juce::jmax (30.0f, area.getHeight()) * 3.2f });

    if (hover)
    {
        g.setColour (juce::Colours::white.withAlpha (0.14f));
        g.fillPath (path);
    }

    drawTopSheen (g, area, 0.38f);

    // The clip is still the path itself, so only the inner half of this line shows.
    g.setColour (palette.bg.withAlpha (0.4f));
    if (kept != nullptr)
        strokePathKept (g, path, juce::PathStrokeType (1.0f), kept->outline);
    else
        g.strokePath (path, juce::PathStrokeType (1.0f));
}
} // namespace tvui
