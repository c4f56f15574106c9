// Large images behave as JUCE's own software images of the same format:
// cleared at first, drawn into, read, copied and drawn from to the same bytes.

#include "ui/look/LargeImage.h"

#include "ui/PixelDifference.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
bool allZero (const juce::Image& image)
{
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int i = 0; i < image.getWidth() * d.pixelStride; ++i)
            if (d.getLinePointer (y)[i] != 0)
                return false;
    return true;
}

void drawSomething (juce::Image& image)
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (1.7f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xc0ff8040), 30.0f, 20.0f, juce::Colour (0x2040a0ff),
                                             400.0f, 300.0f, true));
    g.fillEllipse (10.0f, 15.0f, 500.0f, 340.0f);
    g.setColour (juce::Colour (0x90e0d0c0));
    g.drawRoundedRectangle (40.5f, 60.25f, 300.0f, 120.0f, 18.0f, 3.0f);
}
} // namespace

TEST (LargeImage, DrawsReadsAndCopiesAsJucesOwnImage)
{
    struct Case
    {
        juce::Image::PixelFormat format;
        int w, h;
    };
    // Large enough for huge pages in each format, odd widths for padded
    // lines, and a small one that stays a plain image.
    for (const auto& c : { Case { juce::Image::ARGB, 1041, 721 }, Case { juce::Image::RGB, 1043, 723 },
                           Case { juce::Image::SingleChannel, 2081, 1441 }, Case { juce::Image::ARGB, 301, 203 } })
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + " format " + juce::String ((int) c.format));
        auto large = tvui::largeImage (c.format, c.w, c.h);
        juce::Image plain (c.format, c.w, c.h, true);
        ASSERT_EQ (large.getFormat(), c.format);
        ASSERT_EQ (large.getBounds(), plain.getBounds());
        EXPECT_TRUE (allZero (large));

        drawSomething (large);
        drawSomething (plain);
        EXPECT_TRUE (sameBytes (large, plain));
        EXPECT_FALSE (allZero (large));

        // A copy is its own pixels, and drawing from either gives the same.
        auto copy = large.createCopy();
        EXPECT_TRUE (sameBytes (copy, plain));
        copy.clear (copy.getBounds());
        EXPECT_TRUE (sameBytes (large, plain));

        juce::Image fromLarge (juce::Image::ARGB, 700, 500, true), fromPlain (juce::Image::ARGB, 700, 500, true);
        juce::Graphics (fromLarge).drawImage (large, { 3.0f, 5.0f, 640.0f, 430.0f });
        juce::Graphics (fromPlain).drawImage (plain, { 3.0f, 5.0f, 640.0f, 430.0f });
        EXPECT_TRUE (sameBytes (fromLarge, fromPlain));
        EXPECT_TRUE (sameBytes (large.convertedToFormat (juce::Image::ARGB), plain.convertedToFormat (juce::Image::ARGB)));
    }
}
