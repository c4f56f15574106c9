/*
 * Paints each case twice onto equal backdrops, once with JUCE's image draw and once with the tvui
 * one, and hands both ways to expectJucesBytes to compare. A case carries a setup function that
 * puts its clip, scale, opacity or smoothing on the Graphics just before the draw, so both ways
 * run under the same state. The first test stretches a small texture or a dense picture into a
 * rectangle; the second places a picture through a transform, unsmoothed unless the case says
 * otherwise. ARGB cases are repeated on a bitmap laid out as a Windows window's.
 */
#include "ui/look/TextureDraw.h"

#include "ui/PixelDifference.h"
#include "ui/WindowBitmap.h"
#include "ui/look/FillTestShapes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{
/** An RGB image whose every pixel differs from its neighbours, so any
    sample taken from another place or weighted otherwise shows. */
juce::Image noisyTexture (int w, int h)
{
    // Left uncleared because the loops set each pixel. The fixed seed gives the same noise on each
    // run, so a failure can be repeated.
    juce::Image image (juce::Image::RGB, w, h, false);
    juce::Random random (11);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                  (juce::uint8) random.nextInt (256)));
    return image;
}

/** A backdrop with partly transparent pixels: what a draw blends over; in
    windowsLayout, an RGB picture laid out as a Windows window's. */
juce::Image backdrop (juce::Image::PixelFormat format, bool windowsLayout = false)
{
    // With windowsLayout the format is ignored.
    auto image = windowsLayout ? uitest::windowBitmap (160, 120) : juce::Image (format, 160, 120, true);
    juce::Graphics g (image);
    // The gradient runs from about half transparent to opaque, and the ellipse stops short of the
    // corners. On ARGB, a draw over it therefore meets clear, partly transparent and nearly opaque
    // pixels in one picture.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x80ff2040), 0.0f, 0.0f, juce::Colour (0xff2060ff), 160.0f,
                                             120.0f, false));
    g.fillEllipse (5.0f, 3.0f, 150.0f, 112.0f);
    return image;
}

using ClipSetup = std::function<void (juce::Graphics&)>;

using tvui::test::clipToRepaintRegion;
using tvui::test::expectJucesBytes;
using tvui::test::roundedBand;

// A round-ended stroke 6.5 wide along a radius of 38, so the clip is a thin curved band between
// radii 34.75 and 41.25. Few pixels in a row are fully inside it, which makes partial coverage
// count.
juce::Path arcOutline()
{
    juce::Path arc;
    arc.addCentredArc (70.0f, 60.0f, 38.0f, 38.0f, 0.0f, -2.3f, 1.4f, true);
    juce::Path outline;
    juce::PathStrokeType (6.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, arc, {}, 1.0f);
    return outline;
}
// The setup runs after the default smoothing is set and may override it. It may also leave a
// transparency layer open, which paintCase closes by recognising the case's name.
struct StretchCase
{
    const char* name;
    juce::Rectangle<float> area;
    ClipSetup setup;
    juce::Image::PixelFormat target = juce::Image::ARGB;
    /** What is drawn: the texture unless given. */
    const juce::Image* source = nullptr;
    /** Onto an RGB picture laid out as a Windows window's, for an ARGB target. */
    bool windowsLayout = false;
};

/** Stretched draws under every clip, scale, opacity and smoothing the
    editor uses, and a few it does not. dense must outlive them. */
std::vector<StretchCase> stretchCases (const juce::Image& dense)
{
    const auto windowAt = [] (float k)
    {
        return [k] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (k)); };
    };

    // The transform goes on before the inner setup, so the clip is scaled and moved along with the
    // drawn area. The offset is a fraction of a pixel on purpose: at scale 0.75 the corner (6.3,
    // 9.7) lands at (6.225, 9.525).
    const auto scaled = [] (float k, ClipSetup more)
    {
        // Captured by value, since the returned function runs long after these parameters are
        // gone.
        return [k, more] (juce::Graphics& g)
        {
            g.addTransform (juce::AffineTransform::scale (k).translated (1.5f, 2.25f));
            more (g);
        };
    };
    const ClipSetup nothing = [] (juce::Graphics&) {};
    const ClipSetup band = [] (juce::Graphics& g) { g.reduceClipRegion (roundedBand()); };
    const ClipSetup arc = [] (juce::Graphics& g) { g.reduceClipRegion (arcOutline()); };
    const ClipSetup dirtyAreas = [] (juce::Graphics& g)
    {
        // Clips add up by intersection: what remains is the part of the band inside the repaint's
        // region.
        clipToRepaintRegion (g);
        g.reduceClipRegion (roundedBand());
    };

    // The sizes pick the kind of sampling. The 50 by 9 texture goes into 131 by 77, about 2.6
    // times wider and 8.6 times taller, while the area of its own size at whole coordinates needs
    // no scaling. The 320 by 240 dense picture is halved into 160 by 120. At scale 1.25 its area
    // of 128 by 96 again covers 160 by 120 pixels.
    return {
        { "band at scale 1", { 6.3f, 9.7f, 131.0f, 77.0f }, band },
        { "band at scale 0.5", { 6.3f, 9.7f, 131.0f, 77.0f }, scaled (0.5f, band) },
        { "band at scale 0.75", { 6.3f, 9.7f, 131.0f, 77.0f }, scaled (0.75f, band) },
        { "band at scale 1.25", { 6.3f, 9.7f, 131.0f, 77.0f }, scaled (1.25f, band) },
        { "drifting pill, wider than its clip", { -17.37f, -30.0f, 180.0f, 96.0f }, scaled (0.75f, band) },
        { "knob arc", { 20.0f - 41.3f, 38.0f, 171.0f, 49.4f }, arc },
        { "knob arc at scale 1.25", { 20.0f - 41.3f, 38.0f, 171.0f, 49.4f }, scaled (1.25f, arc) },
        { "unclipped, partly outside", { -40.0f, -5.5f, 130.0f, 60.0f }, nothing },
        { "a repaint's region", { 6.3f, 9.7f, 131.0f, 77.0f }, dirtyAreas },
        { "smoothed at high quality",
          { 6.3f, 9.7f, 131.0f, 77.0f },
          [band] (juce::Graphics& g) { band (g); g.setImageResamplingQuality (juce::Graphics::highResamplingQuality); } },
        { "unsmoothed",
          { 6.3f, 9.7f, 131.0f, 77.0f },
          [band] (juce::Graphics& g) { band (g); g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality); } },
        { "at 35 % opacity", { 6.3f, 9.7f, 131.0f, 77.0f }, [band] (juce::Graphics& g) { band (g); g.setOpacity (0.35f); } },
        { "at 18 % opacity at scale 0.75, under a repaint's region",
          { 6.3f, 9.7f, 131.0f, 77.0f },
          scaled (0.75f, [dirtyAreas] (juce::Graphics& g) { dirtyAreas (g); g.setOpacity (0.18f); }) },
        { "at 99 % opacity, a knob arc", { 20.0f - 41.3f, 38.0f, 171.0f, 49.4f },
          [arc] (juce::Graphics& g) { arc (g); g.setOpacity (0.99f); } },
        { "in a transparency layer",
          { 6.3f, 9.7f, 131.0f, 77.0f },
          [band] (juce::Graphics& g) { g.beginTransparencyLayer (0.35f); band (g); } },
        { "rotated", { 20.0f, 15.0f, 110.0f, 70.0f }, [band] (juce::Graphics& g)
          {
              g.addTransform (juce::AffineTransform::rotation (0.3f, 80.0f, 60.0f));
              band (g);
          } },
        { "onto an RGB image", { 6.3f, 9.7f, 131.0f, 77.0f }, band, juce::Image::RGB },
        { "its own size, moved by whole pixels", { 12.0f, 7.0f, 50.0f, 9.0f }, nothing },
        { "a dense backdrop at half its pixels", { 0.0f, 0.0f, 160.0f, 120.0f }, nothing, juce::Image::ARGB, &dense },
        { "a dense backdrop under a repaint's region", { 0.0f, 0.0f, 160.0f, 120.0f }, [] (juce::Graphics& g) { clipToRepaintRegion (g); },
          juce::Image::ARGB, &dense },
        { "a dense backdrop at scale 0.75", { 0.0f, 0.0f, 160.0f, 120.0f }, windowAt (0.75f), juce::Image::ARGB, &dense },
        { "a dense backdrop at scale 1.25", { 0.0f, 0.0f, 128.0f, 96.0f }, windowAt (1.25f), juce::Image::ARGB, &dense },
    };

}

/** A case drawn onto its backdrop with JUCE or with drawImageStretched. */
juce::Image paintCase (const StretchCase& c, const juce::Image& texture, bool withJuce)
{
    auto image = backdrop (c.target, c.windowsLayout);
    {
        juce::Graphics g (image);
        // Set before the setup, so that the high and low quality cases can replace it.
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        c.setup (g);
        const auto& source = c.source != nullptr ? *c.source : texture;
        if (withJuce)
            g.drawImage (source, c.area, juce::RectanglePlacement::stretchToFit);
        else
            tvui::drawImageStretched (g, source, c.area);
        // A layer reaches the image when it is ended, so this has to happen while g is alive. The
        // case's name is the switch: renaming it in the list without changing it here would leave
        // the layer open. The comparison goes through std::string to compare characters rather
        // than pointers.
        if (c.name == std::string ("in a transparency layer"))
            g.endTransparencyLayer();
    }
    return image;
}
} // namespace

TEST (TextureDraw, GivesTheBytesJuceDrawsUnderEveryClipScaleOpacityAndSmoothing)
{
    // Both pictures must stay alive through the loop, as the dense cases hold a pointer and not a
    // copy.
    const auto texture = noisyTexture (50, 9);
    // A dense backdrop, brought down to the window's pixels.
    const auto dense = noisyTexture (320, 240);

    // Taken by value because the layout flag is switched on below for the second run.
    for (auto c : stretchCases (dense))
    {
        expectJucesBytes ([&] (bool withJuce) { return paintCase (c, texture, withJuce); }, backdrop (c.target), c.name);

        // The same onto the picture a window on Windows paints into: the
        // same colour bytes, and every pixel's fourth byte left alone.
        if (c.target != juce::Image::ARGB)
            continue;
        // The RGB case has been skipped by now. paintCase ignores the target format in this
        // layout, so it would only repeat the band at scale 1. The suffix goes into a separate
        // string, which leaves c.name intact for the transparency layer check.
        c.windowsLayout = true;
        const auto name = std::string (c.name) + ", in a Windows window's layout";
        expectJucesBytes ([&] (bool withJuce) { return paintCase (c, texture, withJuce); }, backdrop (c.target, true), name);
    }
}

TEST (TextureDraw, AnUnsmoothedCopyGivesTheBytesJuceDrawsUnderEveryClipAndOffset)
{
    // Its top rows opaque, as a backdrop is, the rest mixed.
    auto source = noisyPicture (juce::Image::ARGB, 150, 110, 13);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < source.getWidth(); ++x)
            source.setPixelAt (x, y, source.getPixelAt (x, y).withAlpha ((juce::uint8) 255));

    // The setup acts on the Graphics first and the transform is then given to the draw, so the
    // picture's final place comes from both together.
    struct Case
    {
        const char* name;
        juce::AffineTransform transform;
        ClipSetup setup;
    };

    const ClipSetup nothing = [] (juce::Graphics&) {};
    const ClipSetup dirtyAreas = clipToRepaintRegion;
    // The clip is set before the scale, so the repaint's region stays in the image's own pixels
    // whatever the scale.
    const auto windowScale = [dirtyAreas] (float k, juce::Point<float> offset)
    {
        return [=] (juce::Graphics& g)
        {
            dirtyAreas (g);
            g.addTransform (juce::AffineTransform::scale (k).translated (offset));
        };
    };

    // In the two cases at the window's pixels the scales cancel: 2.0 × 0.5 and 0.8 × 1.25 are both
    // 1, and the offset (4, -3) is whole. They end as one-to-one copies though neither transform
    // is the identity. The case at 1.3 does resample, and the shifts by (3.4, -2.6) test how a
    // position between pixels is rounded, or blended once smoothing is on.
    const std::vector<Case> cases {
        { "unclipped", {}, nothing },
        { "a repaint's region", {}, dirtyAreas },
        { "moved by whole pixels", juce::AffineTransform::translation (-7.0f, 5.0f), dirtyAreas },
        { "moved by part of a pixel", juce::AffineTransform::translation (3.4f, -2.6f), dirtyAreas },
        { "at the window's pixels, scale 0.5", juce::AffineTransform::scale (2.0f), windowScale (0.5f, { 0.0f, 0.0f }) },
        { "at the window's pixels, scale 1.25, moved",
          juce::AffineTransform::scale (0.8f),
          windowScale (1.25f, { 4.0f, -3.0f }) },
        { "scaled", juce::AffineTransform::scale (1.3f), dirtyAreas },
        { "under a path clip",
          {},
          [dirtyAreas] (juce::Graphics& g) { dirtyAreas (g); g.reduceClipRegion (roundedBand()); } },
        { "at 99 % opacity", {}, [dirtyAreas] (juce::Graphics& g) { dirtyAreas (g); g.setOpacity (0.99f); } },
        { "in a transparency layer",
          {},
          [dirtyAreas] (juce::Graphics& g) { dirtyAreas (g); g.beginTransparencyLayer (0.35f); } },
        { "smoothed, moved by part of a pixel",
          juce::AffineTransform::translation (3.4f, -2.6f),
          [dirtyAreas] (juce::Graphics& g) { dirtyAreas (g); g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality); } },
    };

    // Onto ARGB, and onto the picture a window on Windows paints into.
    for (const bool windowsLayout : { false, true })
    for (const auto& c : cases)
    {
        const auto paint = [&] (bool withJuce)
        {
            // A fresh backdrop for each call, so the second way of drawing does not blend over the
            // first one's result.
            auto image = backdrop (juce::Image::ARGB, windowsLayout);
            {
                juce::Graphics g (image);
                // Low quality is what makes these copies unsmoothed. It comes before the setup
                // because the last case raises it to medium.
                g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
                c.setup (g);
                if (withJuce)
                    g.drawImageTransformed (source, c.transform);
                else
                    tvui::drawImageTransformed (g, source, c.transform);
                // As in paintCase, the layer opened by the setup is ended here, found by the
                // case's name, before the Graphics goes.
                if (c.name == std::string ("in a transparency layer"))
                    g.endTransparencyLayer();
            }
            return image;
        };

        expectJucesBytes (paint, backdrop (juce::Image::ARGB, windowsLayout),
                          std::string (c.name) + (windowsLayout ? ", in a Windows window's layout" : ""));
    }
}
