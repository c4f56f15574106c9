// The fast rounded-rectangle shadow against JUCE's own drop shadow, pixel
// for pixel, at the densities the cached images use.

#include "ui/look/RoundedRectShadow.h"

#include <gtest/gtest.h>

namespace
{
juce::Image drawn (float scale, bool fast, juce::Rectangle<float> rect, juce::Colour colour, int radius,
                   juce::Point<int> offset)
{
    juce::Image image (juce::Image::ARGB, (int) (1040 * scale), (int) (720 * scale), true);
    {
        // Something under the shadow, as on the cards layer.
        juce::Graphics g (image);
        g.fillCheckerBoard (image.getBounds().toFloat(), 37.0f, 29.0f, juce::Colour (0x40ff8000), juce::Colour (0x2000ffff));
    }
    if (fast)
    {
        tvui::drawRoundedRectShadow (image, scale, rect, 18.0f, colour, radius, offset);
    }
    else
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        juce::Path p;
        p.addRoundedRectangle (rect, 18.0f);
        juce::DropShadow (colour, radius, offset).drawForPath (g, p);
    }
    return image;
}

TEST (RoundedRectShadow, DrawsExactlyWhatJuceDraws)
{
    struct Row
    {
        juce::Rectangle<float> rect;
        int radius;
        juce::Point<int> offset;
        float alpha;
    };
    const Row rows[] = {
        { { 20, 322, 1000, 252 }, 24, { 0, 8 }, 0.5f },   // the upper card
        { { 20, 586, 1000, 120 }, 24, { 0, 8 }, 0.5f },   // the lower card
        { { 20, 64, 1000, 180 }, 26, { 0, 10 }, 0.55f },  // the mood band
        { { 100, 100, 120, 80 }, 24, { 0, 8 }, 0.5f },    // too narrow: JUCE's own path
        { { 20.5f, 300, 600, 90 }, 24, { 0, 8 }, 0.5f },  // not whole pixels: JUCE's own path
        { { 900, 600, 400, 100 }, 24, { 0, 8 }, 0.5f },   // clipped by the image edge
    };

    for (const float scale : { 1.0f, 2.0f, 2.5f })
        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.rect.toString() + " at " + juce::String (scale));
            const auto colour = juce::Colours::black.withAlpha (row.alpha);
            const auto expected = drawn (scale, false, row.rect, colour, row.radius, row.offset);
            const auto actual = drawn (scale, true, row.rect, colour, row.radius, row.offset);
            int differing = 0, worst = 0;
            for (int y = 0; y < expected.getHeight(); ++y)
                for (int x = 0; x < expected.getWidth(); ++x)
                {
                    const auto e = expected.getPixelAt (x, y), a = actual.getPixelAt (x, y);
                    differing += e != a ? 1 : 0;
                    worst = juce::jmax (worst, std::abs ((int) e.getAlpha() - (int) a.getAlpha()),
                                        std::abs ((int) e.getRed() - (int) a.getRed()));
                }
            EXPECT_EQ (differing, 0) << "worst difference " << worst;
        }
}
} // namespace
