/*
 * Compares, byte by byte, what tvui's fills, clips, strokes and text leave in a picture with what
 * JUCE's own calls leave. Apart from the plain colour fill's test, a case is a paint lambda that
 * draws on a fresh backdrop, with JUCE when withJuce is true and with tvui otherwise, and
 * expectJucesBytes runs it both ways. The kept tables, strokes and texts live outside those
 * lambdas and pass from step to step, so the order of steps is part of the test: a repeated step
 * can draw from what is kept, and a changed one must show nothing stale.
 */
#include "ui/look/GradientFill.h"
#include "ui/look/KeptFill.h"
#include "ui/look/PaintHelpers.h"

#include "ui/PixelDifference.h"
#include "ui/WindowBitmap.h"
#include "ui/look/FillTestShapes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
/** Stands for the picture a window on Windows paints into (an RGB one with
    four-byte pixels) where the tests name a target format. */
constexpr auto windowsLayout = juce::Image::UnknownFormat;

/** What the fills blend over. */
juce::Image backdrop (juce::Image::PixelFormat format)
{
    // Every call has to give the same picture for the same format: the JUCE result, the tvui
    // result and the untouched copy each come from a call of their own, and any difference between
    // them would be taken for a difference in drawing.
    if (format != windowsLayout)
        return noisyPicture (format, 160, 120, 17);
    // The window's picture gets its noise pixel by pixel through Image's own accessors, so its
    // different pixel layout needs no knowledge here and its colours are those of the RGB
    // backdrop.
    const auto colours = noisyPicture (juce::Image::RGB, 160, 120, 17);
    auto image = uitest::windowBitmap (160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            image.setPixelAt (x, y, colours.getPixelAt (x, y));
    return image;
}

// ARGB adds nothing to a case's name, so a failure that names no target was drawn onto ARGB.
std::string onto (juce::Image::PixelFormat target)
{
    return target == juce::Image::RGB ? ", onto RGB" : (target == windowsLayout ? ", onto a Windows window's picture" : "");
}

using tvui::test::clipToRepaintRegion;
using tvui::test::expectJucesBytes;
using tvui::test::roundedBand;

using ClipSetup = std::function<void (juce::Graphics&)>;

/** A stroked arc, the outline a knob's value arc is filled from. */
juce::Path keptTestArc()
{
    juce::Path arc;
    arc.addCentredArc (70.0f, 60.0f, 38.0f, 38.0f, 0.0f, -2.3f, 1.4f, true);
    // The stroke replaces the line it is made from, which JUCE allows. At 8.5 thick around a
    // radius of 38, the outline is a ring from 33.75 to 42.25 from the centre (70, 60), with
    // rounded ends; clips further down are placed to cross it.
    juce::PathStrokeType (8.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (arc, arc);
    return arc;
}

/** One step of a kept fill, clip or stroke's test: a path under a clip
    (and a stroke's thickness). */
struct KeptStep
{
    const char* name;
    // Not owned: the path is a local of the test and has to outlive the list of steps.
    const juce::Path* path;
    ClipSetup setup;
    // Read by the stroke test alone; fills and clips leave it at 1.
    float thickness = 1.0f;
};

/** Draws each step over the backdrop with JUCE and with the kept form, in
    order, through draw (g, step, withJuce) after the step's clip: the same
    bytes each time. */
template <typename Draw>
void expectEachStepAsJuce (const std::vector<KeptStep>& steps, Draw&& draw)
{
    for (const auto& step : steps)
    {
        // Whatever draw keeps between steps is captured by the caller's lambda, not made here, so
        // it survives from one step to the next. The clip and transform are set before draw is
        // called, because the kept forms have to take them from g.
        const auto paint = [&] (bool withJuce)
        {
            auto image = backdrop (juce::Image::ARGB);
            {
                juce::Graphics g (image);
                step.setup (g);
                draw (g, step, withJuce);
            }
            return image;
        };
        expectJucesBytes (paint, backdrop (juce::Image::ARGB), step.name);
    }
}
} // namespace

TEST (GradientFill, GivesTheBytesJuceDrawsForEveryGradientClipAndTransform)
{
    const auto down = [] (juce::Colour top, juce::Colour bottom, float y0, float y1)
    {
        return juce::ColourGradient (top, 0.0f, y0, bottom, 0.0f, y1, false);
    };
    // Two inner stops close together make a sharp bend between the ends: over 20 to 90 they fall
    // at y 45.2 (20 + 0.36 × 70) and 52.9. All four colours are opaque, unlike those of the other
    // gradients.
    auto chrome = down (juce::Colour (0xffffffff), juce::Colour (0xfffbe9ff), 20.0f, 90.0f);
    chrome.addColour (0.36, juce::Colour (0xffe3d6ff));
    chrome.addColour (0.47, juce::Colour (0xff9d8cdc));

    struct Gradient
    {
        const char* name;
        juce::ColourGradient gradient;
    };
    const std::vector<Gradient> gradients {
        { "white sheen down", down (juce::Colours::white.withAlpha (0.16f), juce::Colour (0x00ffffffu), 0.0f, 50.0f) },
        { "opaque stops down", chrome },
        { "upward", down (juce::Colour (0x80ff2040), juce::Colour (0xff2060ff), 100.0f, 10.0f) },
        { "across", juce::ColourGradient (juce::Colour (0x80ff2040), 10.0f, 0.0f, juce::Colour (0xff2060ff), 150.0f, 0.0f, false) },
        { "diagonal", juce::ColourGradient (juce::Colour (0x00ff9ad5), 5.0f, 5.0f, juce::Colour (0x55ffc89a), 140.0f, 100.0f, false) },
        { "radial", juce::ColourGradient (juce::Colours::white.withAlpha (0.75f), 60.0f, 50.0f, juce::Colour (0x00ffffffu), 100.0f, 50.0f, true) },
    };

    const ClipSetup nothing = [] (juce::Graphics&) {};
    const ClipSetup dirtyAreas = clipToRepaintRegion;
    struct Clip
    {
        const char* name;
        ClipSetup setup;
    };
    const std::vector<Clip> clips {
        { "unclipped", nothing },
        { "a repaint's region", dirtyAreas },
        { "the band's corners", [] (juce::Graphics& g) { g.reduceClipRegion (roundedBand()); } },
        { "scale 0.5 moved", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (0.5f).translated (1.5f, 2.25f)); } },
        { "scale 1.25 in the band",
          [] (juce::Graphics& g)
          {
              // The transform goes first, so the band that follows is scaled and moved with it; in
              // the other order the band would be cut at its own size.
              g.addTransform (juce::AffineTransform::scale (1.25f).translated (-3.0f, 1.0f));
              g.reduceClipRegion (roundedBand());
          } },
        { "moved by whole pixels", [] (juce::Graphics& g) { g.setOrigin ({ 7, -4 }); } },
        { "rotated", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::rotation (0.3f, 80.0f, 60.0f)); } },
        { "at 40 % opacity", [] (juce::Graphics& g) { g.setOpacity (0.4f); } },
    };

    juce::Path shape;
    shape.addEllipse (14.5f, 18.0f, 110.0f, 71.3f);
    // The top (4.5), the bottom (54.5) and the right side (143.5) fall half way through a pixel,
    // so the rectangle has partly covered rows and a partly covered column to match, not just
    // whole pixels.
    const juce::Rectangle<float> area (3.0f, 4.5f, 140.5f, 50.0f);

    // Three targets, six gradients, eight clips and two shapes give 288 cases, each with a name of
    // its own so that a failure tells which combination differs.
    for (const auto target : { juce::Image::ARGB, juce::Image::RGB, windowsLayout })
        for (const auto& gradient : gradients)
            for (const auto& clip : clips)
                for (const bool asPath : { false, true })
                {
                    const auto paint = [&] (bool withJuce)
                    {
                        auto image = backdrop (target);
                        {
                            juce::Graphics g (image);
                            clip.setup (g);
                            auto fill = juce::FillType (gradient.gradient);
                            g.setFillType (fill);
                            // Setting a fill type replaces the whole fill, its opacity included,
                            // so the opacity given by this clip's setup is gone by now and has to
                            // be set again. The name is compared as a std::string because
                            // comparing two char pointers would compare addresses.
                            if (clip.name == std::string ("at 40 % opacity"))
                                g.setOpacity (0.4f);
                            if (asPath)
                                withJuce ? g.fillPath (shape) : tvui::fillPathWithGradient (g, shape);
                            else
                                withJuce ? g.fillRect (area) : tvui::fillRectWithGradient (g, area);
                        }
                        return image;
                    };

                    const auto name = std::string (gradient.name) + ", " + clip.name + (asPath ? ", path" : ", rectangle")
                                    + onto (target);
                    expectJucesBytes (paint, backdrop (target), name);
                }
}

TEST (GradientFill, AColourFillIsJucesOwn)
{
    auto expected = backdrop (juce::Image::ARGB);
    auto ours = backdrop (juce::Image::ARGB);
    // Both pictures get the same two shapes in the same order. The colour is half transparent and
    // the shapes overlap, so the order shows in the bytes.
    for (auto* image : { &expected, &ours })
    {
        juce::Graphics g (*image);
        g.setColour (juce::Colour (0x80ff2040));
        if (image == &expected)
        {
            g.fillRect (juce::Rectangle<float> (3.0f, 4.5f, 140.5f, 50.0f));
            g.fillPath (roundedBand());
        }
        else
        {
            tvui::fillRectWithGradient (g, { 3.0f, 4.5f, 140.5f, 50.0f });
            tvui::fillPathWithGradient (g, roundedBand());
        }
    }
    EXPECT_TRUE (sameBytes (ours, expected));
}

TEST (KeptFill, GivesJucesBytesAndMakesTheTableAgainWhenThePathTransformOrClipChanges)
{
    // Both slivers cross the arc: at x 70 its ring covers y 17.75 to 26.25, inside the first one's
    // 16 to 30, and the second lies on its right side, 36 to 38 from the centre. Neither blink is
    // thus an empty fill.
    const ClipSetup caretBlink = [] (juce::Graphics& g)
    {
        juce::RectangleList<int> blink;
        blink.add ({ 69, 16, 2, 14 });
        blink.add ({ 106, 47, 2, 14 });
        g.reduceClipRegion (blink);
    };
    const auto arc = keptTestArc();
    juce::Path other;
    other.addEllipse (20.3f, 15.0f, 90.0f, 70.0f);

    // A stroke whose joins overlap the line before them, as thick strokes of
    // short segments do: its rows have runs of one level in a row.
    juce::Path zigzag, zigzagLine;
    zigzagLine.startNewSubPath (30.0f, 80.0f);
    // Odd points go up to y 52.5 and even ones back to 80, each 11.3 further right, up to x 120.4.
    // With a stroke of 9.5 the mitred corners crowd each other.
    for (int i = 1; i < 9; ++i)
        zigzagLine.lineTo (30.0f + 11.3f * (float) i, i % 2 == 0 ? 80.0f : 52.5f);
    juce::PathStrokeType (9.5f, juce::PathStrokeType::mitered).createStrokedPath (zigzag, zigzagLine);

    const ClipSetup nothing = [] (juce::Graphics&) {};
    // The order matters, as one pair of tables goes through the whole list. Repeats follow their
    // originals to draw from what is kept, and each change of path, transform or clip follows a
    // step whose table would be wrong for it.
    const std::vector<KeptStep> steps {
        { "a small shape in a large picture", &zigzag, nothing },
        { "a small shape cut by its clip, scaled", &zigzag, [] (juce::Graphics& g)
          {
              // The clip is given after the scale and so is scaled too: its 35 to 75 across
              // becomes about 26.65 to 56.65 in the picture, which cuts the zigzag on its right.
              g.addTransform (juce::AffineTransform::scale (0.75f).translated (0.4f, 0.0f));
              g.reduceClipRegion (juce::Rectangle<int> (35, 45, 40, 70));
          } },
        { "in a corner", &arc, [] (juce::Graphics& g) { g.reduceClipRegion (juce::Rectangle<int> (0, 0, 60, 50)); } },
        { "the whole picture", &arc, nothing },
        { "under a repaint's region", &arc, clipToRepaintRegion },
        { "under the same region again", &arc, clipToRepaintRegion },
        { "under a region of the same bounds with another hole", &arc, [] (juce::Graphics& g)
          {
              // The extra hole lies within the region's first rectangle (10 to 80 across, 12 to 52
              // down), so the clip's bounds stay as they were, but it sits on the top of the arc.
              // A table matched by the clip's bounds alone would paint into it.
              clipToRepaintRegion (g);
              g.excludeClipRegion ({ 62, 17, 16, 9 });
          } },
        { "the same again", &arc, nothing },
        // Two clips in turn, as a caret's blinks between the texture's
        // frames give: each keeps its own table and cut.
        { "a caret's blink", &arc, caretBlink },
        { "under the region between the blinks", &arc, clipToRepaintRegion },
        { "the blink again", &arc, caretBlink },
        { "the region again", &arc, clipToRepaintRegion },
        // As the band's clip is while the About card hides its middle.
        { "a hole across the path", &arc, [] (juce::Graphics& g) { g.excludeClipRegion ({ 40, 50, 60, 14 }); } },
        { "another path", &other, nothing },
        { "moved", &other, [] (juce::Graphics& g) { g.setOrigin ({ 3, -2 }); } },
        { "scaled", &other, [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (1.25f)); } },
        { "back to the first", &arc, nothing },
        { "two rectangles that tile the picture", &arc, [] (juce::Graphics& g)
          {
              // Together they cover the full 160 × 120, yet the clip is a list of two rectangles.
              // Their seam at x 75 runs through the top of the arc, where a column left out or
              // blended twice would show.
              juce::RectangleList<int> halves;
              halves.add ({ 0, 0, 75, 120 });
              halves.add ({ 75, 0, 85, 120 });
              g.reduceClipRegion (halves);
          } },
        { "the band's corners", &other, [] (juce::Graphics& g) { g.reduceClipRegion (tvui::test::roundedBand()); } },
    };

    // These are not reset between colours or targets. What was kept while drawing in one colour
    // onto one target must therefore still give JUCE's bytes in another.
    tvui::KeptEdgeTable kept, keptForGradient;
    // Translucent and opaque: the filler blends runs of the one and sets
    // runs of the other.
    for (const auto target : { juce::Image::ARGB, windowsLayout })
    for (const auto colour : { juce::Colour (0x8cff2040), juce::Colour (0xff20c0ff) })
    for (const auto& step : steps)
    {
        const auto paint = [&] (bool withJuce)
        {
            auto image = backdrop (target);
            {
                juce::Graphics g (image);
                step.setup (g);
                g.setColour (colour);
                withJuce ? g.fillPath (*step.path) : tvui::fillPathKept (g, *step.path, kept);
                // And a gradient down the page over it, from a table of its own.
                g.setGradientFill (juce::ColourGradient (juce::Colour (0x99ffffff), 0.0f, 10.0f,
                                                         juce::Colour (0x4d2040ff), 0.0f, 100.0f, false));
                // A separate table, because the gradient's fill takes its path and clip through
                // another function; sharing one with the colour fill would let either call prepare
                // it for the other.
                withJuce ? g.fillPath (*step.path) : tvui::fillPathWithGradient (g, *step.path, &keptForGradient);
                // And once more, unkept, in a plain colour and across a gradient.
                g.setColour (colour.withRotatedHue (0.4f));
                // No table is passed, so these two fills have to work out the outline by
                // themselves under the same clip and transform as the kept ones.
                withJuce ? g.fillPath (*step.path) : tvui::fillPathOnce (g, *step.path);
                g.setGradientFill (juce::ColourGradient (juce::Colour (0x6620ff40), 0.0f, 0.0f,
                                                         juce::Colour (0xcc202040), 160.0f, 0.0f, false));
                withJuce ? g.fillPath (*step.path) : tvui::fillPathOnce (g, *step.path);
            }
            return image;
        };
        expectJucesBytes (paint, backdrop (target), std::string (step.name) + " in " + colour.toString().toStdString() + onto (target));
    }
}

TEST (KeptFill, AKeptClipIsJucesClipAndEndsWithItsSavedState)
{
    const auto arc = keptTestArc();
    juce::Path other, past;
    other.addRoundedRectangle (12.4f, 8.0f, 120.0f, 90.0f, 18.0f);
    // It runs from -20 to 170 across and from -15.5 to 124.5 down, past the picture on all four
    // sides, but still cuts off its four corners. The kept clip has to handle coordinates below
    // zero and beyond the picture's size.
    past.addEllipse (-20.0f, -15.5f, 190.0f, 140.0f);

    const ClipSetup nothing = [] (juce::Graphics&) {};
    const std::vector<KeptStep> steps {
        { "the whole picture", &arc, nothing },
        { "the same again", &arc, nothing },
        { "under a repaint's region", &arc, clipToRepaintRegion },
        { "inside the band's corners", &arc, [] (juce::Graphics& g) { g.reduceClipRegion (roundedBand()); } },
        { "another path", &other, nothing },
        { "scaled and moved", &other, [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (0.75f).translated (3.5f, -2.0f)); } },
        { "clipped away", &other, [] (juce::Graphics& g) { g.reduceClipRegion (juce::Rectangle<int> (0, 60, 10, 20)); } },
        { "reaching past the picture", &past, nothing },
        { "past a repaint's region", &past, clipToRepaintRegion },
        { "back to the first", &arc, nothing },
    };

    tvui::KeptEdgeTable kept;
    expectEachStepAsJuce (steps, [&] (juce::Graphics& g, const KeptStep& step, bool withJuce)
    {
        {
            // The step's own clip was set before this state is saved, so leaving the block takes
            // away the path's clip and nothing else.
            juce::Graphics::ScopedSaveState saved (g);
            // JUCE's call returns a bool and the kept one nothing; the cast gives both branches of
            // the conditional the same type.
            withJuce ? (void) g.reduceClipRegion (*step.path) : tvui::reduceClipRegionKept (g, *step.path, kept);
            g.setColour (juce::Colour (0xc040ff80));
            g.fillRect (0, 0, 160, 120);
        }
        // The clip before it again.
        g.setColour (juce::Colour (0x30ff2040));
        // Shows that the step's clip is back. It also gives the step that is clipped away
        // something to draw: there the path starts at x 12.4, outside a clip that ends at 10,
        // while this ellipse reaches x 5 at its middle, so the picture still changes as
        // expectJucesBytes demands.
        g.fillEllipse (5.0f, 40.0f, 150.0f, 60.0f);
    });
}

TEST (KeptFill, AKeptStrokeIsJucesStroke)
{
    juce::Path box, other;
    // With a thickness of 1, a side at x 10.5 covers exactly the pixels from 10 to 11; at 2.5 it
    // runs from 9.25 to 11.75 and has partly covered pixels on both sides. At twice the size the
    // box ends at x 261, well past the picture.
    box.addRoundedRectangle (10.5f, 12.5f, 120.0f, 80.0f, 18.0f);
    other.addEllipse (30.0f, 20.0f, 70.0f, 60.0f);

    const ClipSetup nothing = [] (juce::Graphics&) {};
    const std::vector<KeptStep> steps {
        { "a box", &box, nothing },
        { "the same again", &box, nothing },
        { "thicker", &box, nothing, 2.5f },
        { "under a repaint's region", &box, clipToRepaintRegion, 2.5f },
        { "at twice the pixels", &box, [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (2.0f)); }, 2.5f },
        { "another path", &other, nothing },
    };

    // One stroke for all the steps. The thicker step changes neither path nor clip, so an outline
    // kept without regard to the thickness would be caught there.
    tvui::KeptStroke kept;
    expectEachStepAsJuce (steps, [&] (juce::Graphics& g, const KeptStep& step, bool withJuce)
    {
        g.setColour (juce::Colour (0xa0e0ff40));
        const juce::PathStrokeType type (step.thickness);
        withJuce ? g.strokePath (*step.path, type) : tvui::strokePathKept (g, *step.path, type, kept);
    });
}

TEST (KeptFill, ARectangleInRunsIsJucesFillRect)
{
    // The About overlay's veil: see-through and opaque colours, under a
    // repaint's region, moved by whole and by no pixels, partly off the
    // picture; scaled, and into RGB, it is JUCE's own fill.
    const ClipSetup nothing = [] (juce::Graphics&) {};
    // The origin moves first and the region moves with it: its single pixel lands at (7, -3), off
    // the picture, and the filled part at 20, 15 starts at 27, 12.
    const ClipSetup moved = [] (juce::Graphics& g) { g.setOrigin ({ 7, -3 }); clipToRepaintRegion (g); };
    // At 1.25 the area's edges fall between pixels, for instance 5 becomes 6.25, so whole runs of
    // pixels cannot describe it.
    const ClipSetup scaled = [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (1.25f)); clipToRepaintRegion (g); };
    const struct
    {
        const char* name;
        ClipSetup setup;
        juce::Rectangle<int> area;
        juce::Colour colour;
        juce::Image::PixelFormat format;
    } cases[] {
        { "the whole picture", nothing, { -5, -5, 200, 200 }, juce::Colour (0xcc101820), juce::Image::ARGB },
        { "under a repaint's region", clipToRepaintRegion, { 0, 0, 160, 120 }, juce::Colour (0xcc101820), juce::Image::ARGB },
        { "a part, moved", moved, { 20, 15, 90, 70 }, juce::Colour (0x33ffe0a0), juce::Image::ARGB },
        { "opaque", clipToRepaintRegion, { 5, 5, 140, 100 }, juce::Colour (0xff204060), juce::Image::ARGB },
        { "scaled", scaled, { 5, 5, 100, 80 }, juce::Colour (0xcc101820), juce::Image::ARGB },
        { "into RGB", clipToRepaintRegion, { 0, 0, 160, 120 }, juce::Colour (0xcc101820), juce::Image::RGB },
        { "into a Windows window's picture", clipToRepaintRegion, { 0, 0, 160, 120 }, juce::Colour (0xcc101820), windowsLayout },
        { "opaque, into a Windows window's picture", moved, { 5, 5, 140, 100 }, juce::Colour (0xff204060), windowsLayout },
    };
    for (const auto& c : cases)
    {
        const auto paint = [&] (bool withJuce)
        {
            auto image = backdrop (c.format);
            {
                juce::Graphics g (image);
                c.setup (g);
                g.setColour (c.colour);
                withJuce ? g.fillRect (c.area) : tvui::fillRectInRuns (g, c.area);
            }
            return image;
        };
        expectJucesBytes (paint, backdrop (c.format), c.name);
    }
}

TEST (KeptFill, KeptTextIsJucesTextUnderEveryClipColourAndScale)
{
    // The band's names and footer, the About card's title: bright and dark
    // colours (a bright one raises the glyphs' levels), see-through, moved
    // and scaled, under a repaint's region and the band's corners (which
    // JUCE draws itself), again after each change so that kept glyphs are
    // used, and a line too long for its box.
    struct Case
    {
        const char* name;
        juce::String text;
        juce::Font font;
        juce::Rectangle<float> area;
        juce::Justification justification;
    };
    const Case cases[] {
        { "a name", "MELANCHOLIC", tvui::uiFont (11.0f, true), { 4.0f, 30.0f, 150.0f, 20.0f }, juce::Justification::centred },
        { "a footer", "rainy sad future bass", tvui::uiFont (12.0f, false), { 10.5f, 60.25f, 140.0f, 18.0f },
          juce::Justification::centredLeft },
        { "a title", "TALVEREN", tvui::titleFont (44.0f), { 0.0f, 10.0f, 160.0f, 100.0f }, juce::Justification::centred },
        { "too long", "CLICK A MOOD FOR INSTANT CHORDS", tvui::uiFont (12.0f, true), { 50.0f, 62.0f, 90.0f, 20.0f },
          juce::Justification::centredRight },
    };
    const ClipSetup nothing = [] (juce::Graphics&) {};
    // The same kept text goes through this list in order. Each second visit comes straight after
    // the first, and the last entry returns to the plain clip after the moves, the scales and the
    // rounded corners, when what was kept may belong to another size.
    const std::pair<const char*, ClipSetup> clips[] {
        { "whole", nothing },
        { "whole again", nothing },
        { "a repaint's region", clipToRepaintRegion },
        { "the region again", clipToRepaintRegion },
        { "moved", [] (juce::Graphics& g) { g.setOrigin ({ 3, -2 }); } },
        { "at 0.75", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (0.75f)); } },
        { "at 1.25 in a region", [] (juce::Graphics& g)
          {
              // Here the region is set before the scale, so it stays in the picture's own pixels
              // while the text grows inside it.
              clipToRepaintRegion (g);
              g.addTransform (juce::AffineTransform::scale (1.25f));
          } },
        { "at 0.5", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (0.5f)); } },
        { "the band's corners", [] (juce::Graphics& g) { g.reduceClipRegion (roundedBand()); } },
        { "whole at the end", nothing },
    };

    for (const auto target : { juce::Image::ARGB, windowsLayout })
    for (const auto colour : { juce::Colour (0xffeee6d3), juce::Colour (0xff0c0b10), juce::Colour (0xb38f899c) })
    for (const auto& c : cases)
    {
        // Made anew for each text, colour and target, then shared by the ten clips, so that reuse
        // is tested across clips and scales but not across colours.
        tvui::KeptText kept;
        for (const auto& [clipName, setup] : clips)
        {
            const auto paint = [&] (bool withJuce)
            {
                auto image = backdrop (target);
                juce::Graphics g (image);
                setup (g);
                g.setColour (colour);
                g.setFont (c.font);
                // The last argument asks JUCE to end a text that does not fit with an ellipsis.
                // The kept form has no such argument and must shorten the text in the same way.
                if (withJuce)
                    g.drawText (c.text, c.area, c.justification, true);
                else
                    tvui::drawTextKept (g, c.text, c.area, c.justification, kept);
                return image;
            };
            expectJucesBytes (paint, backdrop (target),
                              std::string (c.name) + ", " + clipName + ", " + colour.toString().toStdString() + onto (target));
        }
    }
}
