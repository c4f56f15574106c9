// A replayed paint against the same paint done in full: the memo keeps the
// layers around a moving part and must give the same bytes frame after
// frame, and must keep nothing where a layer over the moving part touches
// its pixels.

#include "ui/PixelDifference.h"
#include "ui/WindowBitmap.h"
#include "ui/look/RepaintMemo.h"

#include <gtest/gtest.h>

namespace
{
using tvui::RepaintMemo;

struct Case
{
    const char* name;
    juce::Rectangle<float> over; ///< the over layer's rectangle
    juce::Colour overColour;
    RepaintMemo::Last settled;   ///< how the third and later paints go
};

/** Paints one frame of a small scene into image through clip: a backdrop,
    an under layer, a moving part whose colour is the frame's, clipped to an
    ellipse, and an over layer; through memo, or in full without one. */
void paintFrame (juce::Image& image, juce::Rectangle<int> clip, juce::AffineTransform transform, int frame,
                 const Case& c, RepaintMemo* memo, juce::Colour backdrop)
{
    juce::LowLevelGraphicsSoftwareRenderer renderer (image, {}, juce::RectangleList<int> (clip));
    juce::Graphics g (renderer);
    g.addTransform (transform);
    g.setColour (backdrop);
    g.fillAll();

    const auto under = [] (juce::Graphics& gg)
    {
        gg.setColour (juce::Colours::orange.withAlpha (0.6f));
        gg.fillEllipse (4.5f, 6.25f, 40.0f, 30.0f);
    };
    const auto moving = [memo, frame] (juce::Graphics& gg)
    {
        juce::Graphics::ScopedSaveState saved (gg);
        juce::Path ring;
        ring.addEllipse (10.3f, 8.7f, 30.0f, 24.0f);
        gg.reduceClipRegion (ring);
        if (memo != nullptr)
            memo->noteMovingClip (gg);
        gg.setGradientFill (juce::ColourGradient (juce::Colour::fromHSV ((float) frame * 0.13f, 0.8f, 0.9f, 1.0f), 10.0f,
                                                  8.0f, juce::Colours::black.withAlpha (0.4f), 40.0f, 30.0f, false));
        gg.fillRect (0, 0, 60, 60);
    };
    const auto over = [&c] (juce::Graphics& gg)
    {
        gg.setColour (c.overColour);
        gg.fillRect (c.over);
        gg.setColour (juce::Colours::white.withAlpha (0.3f));
        gg.fillEllipse (2.0f, 34.0f, 20.0f, 6.0f);
    };

    if (memo != nullptr)
        memo->paint (g, true, under, moving, over);
    else
    {
        under (g);
        moving (g);
        over (g);
    }
}
} // namespace

TEST (RepaintMemo, ReplaysTheSameBytesAndKeepsNothingWhereAnOverLayerTouchesTheMovingPart)
{
    const std::vector<Case> cases {
        { "an over layer clear of the moving part", { 44.0f, 2.0f, 10.0f, 40.0f }, juce::Colours::teal.withAlpha (0.5f),
          RepaintMemo::Last::replayed },
        { "an over layer on a corner of it", { 36.0f, 26.0f, 10.0f, 10.0f }, juce::Colours::teal.withAlpha (0.5f),
          RepaintMemo::Last::plain },
        { "an over layer barely there across it", { 0.0f, 0.0f, 50.0f, 40.0f }, juce::Colours::black.withAlpha (0.004f),
          RepaintMemo::Last::plain },
    };
    const std::vector<juce::AffineTransform> transforms { {}, juce::AffineTransform::scale (1.5f).translated (3.0f, 1.0f) };

    // Onto ARGB, and onto the picture a window on Windows paints into, whose
    // RGB pixels have no alpha to show a black layer's touch over black.
    for (const bool windowsLayout : { false, true })
    for (const auto& c : cases)
        for (const auto& transform : transforms)
        {
            SCOPED_TRACE (std::string (c.name) + (windowsLayout ? ", in a Windows window's layout" : ""));
            RepaintMemo memo;
            auto kept = windowsLayout ? uitest::windowBitmap (90, 70) : juce::Image (juce::Image::ARGB, 90, 70, true);
            auto full = windowsLayout ? uitest::windowBitmap (90, 70) : juce::Image (juce::Image::ARGB, 90, 70, true);
            const juce::Rectangle<int> clip (2, 3, 70, 60);
            std::vector<RepaintMemo::Last> lasts;
            for (int frame = 0; frame < 7; ++frame)
            {
                // The backdrop changes once: the memo paints in full and
                // keeps the new one.
                const auto backdrop = frame < 4 ? juce::Colours::darkblue : juce::Colours::darkgreen;
                paintFrame (kept, clip, transform, frame, c, &memo, backdrop);
                paintFrame (full, clip, transform, frame, c, nullptr, backdrop);
                const auto d = pixelDifference (kept, full);
                EXPECT_EQ (d.count, 0) << "frame " << frame << " within " << d.where.toString();
                EXPECT_TRUE (sameBytes (kept, full)) << "frame " << frame;
                lasts.push_back (memo.last());
            }

            using L = RepaintMemo::Last;
            const bool keeps = c.settled == L::replayed;
            EXPECT_EQ (lasts[0], L::plain);
            EXPECT_EQ (lasts[1], keeps ? L::recorded : L::refused);
            EXPECT_EQ (lasts[2], c.settled);
            EXPECT_EQ (lasts[3], c.settled);
            EXPECT_EQ (lasts[4], L::plain);
            EXPECT_EQ (lasts[6], c.settled);
        }
}

TEST (RepaintMemo, OnlyAOneRectangleClipOfFourBytePixelsIsKept)
{
    // JUCE's own RGB images have three-byte pixels.
    const Case c { "clear", { 44.0f, 2.0f, 10.0f, 40.0f }, juce::Colours::teal, RepaintMemo::Last::replayed };
    RepaintMemo memo;
    juce::Image rgb (juce::Image::RGB, 90, 70, true), expected (juce::Image::RGB, 90, 70, true);
    for (int frame = 0; frame < 3; ++frame)
    {
        paintFrame (rgb, { 0, 0, 80, 60 }, {}, frame, c, &memo, juce::Colours::darkblue);
        paintFrame (expected, { 0, 0, 80, 60 }, {}, frame, c, nullptr, juce::Colours::darkblue);
        EXPECT_EQ (memo.last(), RepaintMemo::Last::plain);
        EXPECT_TRUE (samePixels (rgb, expected));
    }

    juce::Image argb (juce::Image::ARGB, 90, 70, true);
    for (int frame = 0; frame < 3; ++frame)
    {
        juce::RectangleList<int> two ({ 0, 0, 40, 60 });
        two.add ({ 50, 0, 30, 60 });
        juce::LowLevelGraphicsSoftwareRenderer renderer (argb, {}, two);
        juce::Graphics g (renderer);
        memo.paint (g, true, [] (juce::Graphics&) {}, [] (juce::Graphics&) {}, [] (juce::Graphics&) {});
        EXPECT_EQ (memo.last(), RepaintMemo::Last::plain);
    }
}
