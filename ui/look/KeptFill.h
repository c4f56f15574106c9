#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace tvui
{
/** A kept table's fill in one colour, as pixels of its own: for each pixel
    the table covers in part, the colour weighted by its coverage as the
    renderer weighs it; for each longer run it covers evenly, the run. A
    table filled again in the same colour blends these, several pixels at a
    time, instead of going through the table pixel by pixel. */
struct KeptPixels
{
    struct Run
    {
        int x, y, width;
        size_t at;          ///< where its pixels start, unless solid
        bool solid;
        juce::PixelARGB colour; ///< a solid run's weighted colour
    };
    juce::uint32 colour = 0;
    /** Fills of the table in this colour so far: the first goes through the
        table, the second makes the runs. */
    int fills = 0;
    bool made = false;
    std::vector<Run> runs;
    std::vector<juce::PixelARGB> pixels;

    void forget()
    {
        fills = 0;
        made = false;
        runs.clear();
        pixels.clear();
    }
};

/** A path's edge table as the software renderer makes it for a fill, with
    what it was made from: the last two made, for a fill that meets two
    clips in turn (the About card, between the texture's frames and its
    name field's caret blinks). */
struct KeptEdgeTable
{
    struct Made
    {
        juce::Path path;
        juce::AffineTransform transform;
        juce::Rectangle<int> clipBounds;
        std::unique_ptr<juce::EdgeTable> table;
        /** The table as a clip of several rectangles cuts it, and those
            rectangles: an overlay meets the same repaint areas frame after
            frame. */
        std::unique_ptr<juce::EdgeTable> cut;
        juce::RectangleList<int> cutBy;
        /** The table's fill and the cut one's. */
        KeptPixels tablePixels, cutPixels;
    };
    std::array<Made, 2> made;
    /** The one the last fill used. */
    size_t current = 0;
};

/** Fills path with the current fill, as g.fillPath (path) does, to the same
    bits, keeping the path's edge table in kept for the next fill of the
    same path under the same transform and clip bounds.

    A knob's track and value arcs are filled again on every frame of the
    texture, the same outlines in the same place, and turning each outline
    into an edge table is most of what their fill costs. Through another
    renderer than the software one this is g.fillPath. Message thread. */
void fillPathKept (juce::Graphics& g, const juce::Path& path, KeptEdgeTable& kept);

/** Fills path with the current fill, as g.fillPath (path) does, to the same
    bits, for a shape that changes from frame to frame: where the clip leaves
    its bounds whole, the edge table is made over the path's own pixels, not
    the whole clip's. A small moving shape in a large component (the band's
    orbiting star, its selected mood's picture) then makes and runs through
    its own few rows only. Message thread. */
void fillPathOnce (juce::Graphics& g, const juce::Path& path);

/** Reduces g's clip to path, as g.reduceClipRegion (path) does, to the same
    clip, keeping the path's edge table in kept for the next time the same
    path is clipped to under the same transform and clip bounds. The knobs'
    arcs and the band's corners clip the texture on every frame of it.
    Through another renderer than the software one this is
    g.reduceClipRegion. Message thread. */
void reduceClipRegionKept (juce::Graphics& g, const juce::Path& path, KeptEdgeTable& kept);

/** A stroke's outline as Graphics::strokePath makes it, with what it was
    made from, and the outline's edge table as its fill made it. */
struct KeptStroke
{
    juce::Path path;
    juce::PathStrokeType type { 1.0f };
    float pixelScale = 0.0f;
    bool made = false;
    juce::Path outline;
    KeptEdgeTable fill;
};

/** Strokes path with the current fill, as g.strokePath (path, type) does,
    to the same bits, keeping the outline and its edge table in kept for the
    next stroke of the same path with the same type in the same place.
    Message thread. */
void strokePathKept (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type, KeptStroke& kept);

/** Strokes the outline of a rounded rectangle, as
    g.drawRoundedRectangle (area, cornerSize, lineThickness) does, to the same
    bits, through strokePathKept. */
void drawRoundedRectangleKept (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, float lineThickness,
                               KeptStroke& kept);

/** Fills area with the current fill, as g.fillRect (area) does, to the same
    bits. A see-through colour over an ARGB image, under a list of
    rectangles and a plain translation, is blended a run of pixels at a time
    (JUCE blends such a fill one pixel at a time); anything else is
    g.fillRect. The About overlay's veil covers the whole window on every
    frame of the texture under it. Message thread. */
void fillRectInRuns (juce::Graphics& g, juce::Rectangle<int> area);

/** A line of text as the software renderer draws it with a plain colour
    under a list of rectangles: each glyph's edge table placed, weighted for
    the colour and cut by the clip, with what they were made from. */
struct KeptText
{
    struct Key
    {
        juce::String text;
        juce::Font font;
        juce::Rectangle<float> area;
        juce::Justification justification { juce::Justification::left };
        juce::Colour colour;
        juce::AffineTransform transform;
        juce::Point<int> offset;
        bool onlyTranslated = false;

        bool operator== (const Key& other) const
        {
            return text == other.text && font == other.font && area == other.area && justification == other.justification
                && colour == other.colour && transform == other.transform && offset == other.offset
                && onlyTranslated == other.onlyTranslated;
        }
    };
    Key key;
    juce::RectangleList<int> clip;
    bool made = false;
    std::vector<juce::EdgeTable> glyphs;
    std::vector<KeptPixels> glyphPixels; ///< each glyph's fill
};

/** Draws text in area, as g.drawText (text, area, justification) does, to
    the same bits, keeping its glyphs' tables in kept for the next draw of
    the same text in the same place under the same clip and colour.

    The mood band draws its names and footer on every frame of the
    texture, the same lines in the same places, and finding, copying and
    cutting each glyph's table is most of what drawing them costs. Through
    another renderer, a clip that is not a list of rectangles, a fill that
    is not a colour or an underlined font, this is g.drawText. Message
    thread. */
void drawTextKept (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, KeptText& kept);

/** The outline g.fillEllipse (area) fills. */
juce::Path ellipseOutline (juce::Rectangle<float> area);

/** The outline g.drawEllipse (area, lineThickness) fills in a context of
    the given physical pixel scale: a circle's two edges filled even-odd,
    any other ellipse stroked. */
juce::Path ellipseLineOutline (juce::Rectangle<float> area, float lineThickness, float pixelScale);

/** The edge table the software renderer makes for path under transform and
    clipBounds: kept's, made again first when it was made from anything
    else. */
const juce::EdgeTable& keptEdgeTable (KeptEdgeTable& kept, const juce::Path& path,
                                      const juce::AffineTransform& transform, juce::Rectangle<int> clipBounds);
} // namespace tvui
