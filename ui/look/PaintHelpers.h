#pragma once

#include "ui/look/KeptFill.h"
#include "ui/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Drawing functions every component shares. They keep no state, run on the
// message thread inside paint, and work in the component's local (design)
// coordinates. Angles are radians, 0 pointing up, growing clockwise.

namespace tvui
{
/** The interface font: "Avenir Next" when it is installed, else the carried
    sans (EmbeddedFonts.h) in the same weight; size in design pixels, extra
    kerning 0.12. */
juce::Font uiFont (float size, bool bold);

/** The title font: "Didot" bold when it is installed, else the carried
    Didone in bold; size in design pixels. */
juce::Font titleFont (float size);

/** The logs' monospaced font: "Menlo" when it is installed, else the carried
    monospaced face; plain, size in design pixels. */
juce::Font logFont (float size);

/** The width of text laid out on one line in font (its glyphs' bounding
    box, whitespace included), in the font's units. */
float textWidth (const juce::Font& font, const juce::String& text);

/** text when it fits width (as textWidth measures it in font), else its
    longest beginning that fits with an ellipsis ("…") after it, or the
    ellipsis alone when not even one character fits with it. Unlike JUCE's
    own cutting, a short text too long for its box never loses the ellipsis. */
juce::String fitWithEllipsis (const juce::Font& font, const juce::String& text, float width);

/** The point at angle (radians, 0 up, clockwise) and radius from centre. */
juce::Point<float> polarPoint (juce::Point<float> centre, float angle, float radius);

/** A closed four-pointed star of outer radius r; waist k (0..1) places the
    curve control points on the diagonals at r·k (small k: slim sparkle). */
juce::Path starPath (juce::Point<float> centre, float r, float k);

/** The three-stop accent ramp at t (clamped to 0..1): accent 2 at 0,
    accent 0 at 0.5, accent 0 lightened 35 % toward white at 1. */
juce::Colour blend3 (const std::array<juce::Colour, 3>& accent, float t);

/** Fills path with the liquid-chrome gradient (title logo, knob cap) laid
    over area, plus a pink-cyan-amber diagonal sheen. Both fills take the
    path's edge table from kept, which a caller drawing the same chrome
    again can hold on to. */
void drawChrome (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> area, KeptEdgeTable* kept = nullptr);

/** The top sheen of pills and primary buttons: white at alpha `alpha`
    along area's top edge, fading to nothing at half its height. */
void drawTopSheen (juce::Graphics& g, juce::Rectangle<float> area, float alpha);

/** An accent pill's clip and outline as its last paint made them. */
struct KeptPill
{
    KeptEdgeTable clip;
    KeptStroke outline;
};

/** Paints the inside of path with the drifting accent texture, a hover
    brightening, a sheen and a thin dark outline. phase (pixels) shifts the
    pattern so neighbouring pills differ. Leaves the graphics state as found.
    With kept, the clip and the outline keep their edge tables there. */
void drawAccentPill (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> area, const Palette& palette,
                     bool hover, float phase, KeptPill* kept = nullptr);

/** Icon ids for drawIcon. Ids outside these draw nothing. */
enum IconId
{
    iconUndo = 1,
    iconPlay = 2,
    iconStop = 3,
    iconSparkle = 4,
    iconPianoRoll = 5,
    iconDownload = 6,
    iconReroll = 8,
    iconNote = 9,
    iconInfo = 10,
    iconLockClosed = 11,
    iconLockOpen = 12
};

/** Draws icon id (see IconId) centred in area, in colour; an unknown id
    only sets the colour. */
void drawIcon (juce::Graphics& g, int id, juce::Rectangle<float> area, juce::Colour colour);

/** Draws the picture of mood 0..7 in area (any other index draws the
    NOSTALGIC face), stroked strokeWidth wide; time (seconds) turns the
    EUPHORIC, AGGRESSIVE and DARK glyphs. */
void drawMoodGlyph (juce::Graphics& g, int mood, juce::Rectangle<float> area, juce::Colour colour, float strokeWidth,
                    float time);

/** The outlines drawMoodGlyph fills, in its order, for a context whose
    physical pixel scale is pixelScale: filling each with g.fillPath draws
    the glyph. */
std::vector<juce::Path> moodGlyphOutlines (int mood, juce::Rectangle<float> area, float strokeWidth, float time,
                                           float pixelScale);
} // namespace tvui
