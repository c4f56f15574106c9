#include "ui/look/RoundedRectShadow.h"

#include <cmath>
#include <cstring>

// A wide rounded rectangle's shadow is one column repeated between its two
// ends: JUCE's blur is separable and spreads at most 2 × radius pixels, so
// every column farther than that from both ends comes out the same, and so
// does every target pixel whose samples lie among those columns. The shadow
// of a narrow copy with the same ends is blurred and scaled exactly as JUCE
// would do it, and then widened by repeating its middle column: the scaled
// image fill, the expensive part, covers a fifth of the pixels.

namespace tvui
{
namespace
{
void juceShadow (juce::Image& target, float scale, juce::Rectangle<float> rect, float corner, juce::Colour colour,
                 int radius, juce::Point<int> offset)
{
    juce::Graphics g (target);
    g.addTransform (juce::AffineTransform::scale (scale));
    juce::Path p;
    p.addRoundedRectangle (rect, corner);
    juce::DropShadow (colour, radius, offset).drawForPath (g, p);
}

/** Blends colour through an alpha mask onto target (ARGB) at `at`: the
    pixels Graphics::drawImageAt (mask, x, y, true) gives, without the edge
    table it builds from every mask pixel. It follows JUCE's edge-table walk:
    each run of equal mask values starts with a pixel blended at that level
    and continues with the colour pre-multiplied by it. */
void blendThroughMask (juce::Image& target, juce::Point<int> at, const juce::Image& mask, juce::Colour colour)
{
    const auto area = juce::Rectangle<int> (at.x, at.y, mask.getWidth(), mask.getHeight()).getIntersection (target.getBounds());
    const juce::Image::BitmapData dst (target, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                       juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (mask, area.getX() - at.x, area.getY() - at.y, area.getWidth(), area.getHeight());
    const auto source = colour.getPixelARGB();

    for (int y = 0; y < area.getHeight(); ++y)
    {
        auto* line = reinterpret_cast<juce::PixelARGB*> (dst.getLinePointer (y));
        const auto* levels = src.getLinePointer (y);
        for (int x = 0; x < area.getWidth();)
        {
            const int level = levels[x * src.pixelStride];
            int end = x + 1;
            while (end < area.getWidth() && levels[end * src.pixelStride] == level)
                ++end;

            if (level > 0)
            {
                auto* pixel = juce::addBytesToPointer (line, x * dst.pixelStride);
                if (level >= 255)
                    pixel->blend (source);
                else
                    pixel->blend (source, (juce::uint32) level);

                auto scaled = source;
                scaled.multiplyAlpha (level);
                for (int i = x + 1; i < end; ++i)
                {
                    auto* p = juce::addBytesToPointer (line, i * dst.pixelStride);
                    if (scaled.getAlpha() >= 0xff)
                        p->set (scaled);
                    else
                        p->blend (scaled);
                }
            }
            x = end;
        }
    }
}

bool isWhole (double v)
{
    return std::abs (v - std::round (v)) < 1e-9;
}
} // namespace

void drawRoundedRectShadow (juce::Image& target, float scale, juce::Rectangle<float> rect, float corner,
                            juce::Colour colour, int radius, juce::Point<int> offset)
{
    // The design-pixel area JUCE's shadow image covers, as drawForPath works it out.
    const auto area = (rect.getSmallestIntegerContainer() + offset).expanded (radius + 1);
    const auto designClip = juce::Rectangle<float> (0.0f, 0.0f, (float) target.getWidth() / scale,
                                                    (float) target.getHeight() / scale)
                                .getSmallestIntegerContainer();

    // Columns on each end that the corners, the blur and the image edge shape.
    const int lead = (radius + 1) + (int) std::ceil (corner) + 2 * radius + 2;
    int narrowWidth = 2 * lead + 1;
    // The right end must move by whole target pixels.
    while (narrowWidth < 2 * lead + 8 && ! isWhole ((double) (area.getWidth() - narrowWidth) * (double) scale))
        ++narrowWidth;

    const int shift = area.getWidth() - narrowWidth;
    const bool usable = rect == rect.getSmallestIntegerContainer().toFloat()
                     && area == area.getIntersection (designClip.expanded (radius + 1))
                     && shift > 0 && area.getHeight() > 2 && scale > 0.0f
                     && isWhole ((double) shift * (double) scale);
    if (! usable)
    {
        juceShadow (target, scale, rect, corner, colour, radius, offset);
        return;
    }

    // 1. The narrow shape's mask, drawn and blurred as JUCE does it for the full one.
    juce::Image narrowMask (juce::Image::SingleChannel, narrowWidth, area.getHeight(), true);
    {
        juce::Path narrow;
        narrow.addRoundedRectangle (rect.withWidth (rect.getWidth() - (float) shift), corner);
        juce::Graphics mg (narrowMask);
        mg.setColour (juce::Colours::white);
        mg.fillPath (narrow, juce::AffineTransform::translation ((float) (offset.x - area.getX()),
                                                                 (float) (offset.y - area.getY())));
    }
    juce::Image narrowBlur (juce::Image::SingleChannel, narrowWidth, area.getHeight(), true);
    {
        juce::Graphics bg (narrowBlur);
        juce::DropShadow (juce::Colours::white, radius, {}).drawForImage (bg, narrowMask);
    }

    // 2. Scaled into target pixels: the alpha that JUCE's scaled fill would
    //    give each target pixel, through the same transform up to a whole-pixel shift.
    const auto full = (area.toFloat() * scale).getSmallestIntegerContainer().expanded (1)
                          .getIntersection (target.getBounds());
    const int narrowPixels = full.getWidth() - (int) std::lround ((double) shift * (double) scale);
    juce::Image scaledNarrow (juce::Image::SingleChannel, narrowPixels, full.getHeight(), true);
    {
        juce::Graphics sg (scaledNarrow);
        sg.addTransform (juce::AffineTransform::scale (scale).translated ((float) -full.getX(), (float) -full.getY()));
        sg.setColour (juce::Colours::white);
        sg.drawImageAt (narrowBlur, area.getX(), area.getY(), true);
    }

    // 3. Widened: the middle target column, whose samples all fall among the
    //    equal middle columns, is repeated across the gap.
    const int middle = (int) std::lround ((double) (area.getX() + lead) * (double) scale) - full.getX();
    const int gap = full.getWidth() - narrowPixels;
    juce::Image mask (juce::Image::SingleChannel, full.getWidth(), full.getHeight(), false);
    {
        const juce::Image::BitmapData src (scaledNarrow, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData dst (mask, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < full.getHeight(); ++y)
        {
            const auto* from = src.getLinePointer (y);
            auto* to = dst.getLinePointer (y);
            std::memcpy (to, from, (size_t) middle);
            std::memset (to + middle, from[middle], (size_t) gap + 1);
            std::memcpy (to + middle + gap + 1, from + middle + 1, (size_t) (narrowPixels - middle - 1));
        }
    }

    // 4. The colour through that mask, unscaled.
    if (target.getFormat() == juce::Image::ARGB)
    {
        blendThroughMask (target, full.getPosition(), mask, colour);
    }
    else
    {
        juce::Graphics g (target);
        g.setColour (colour);
        g.drawImageAt (mask, full.getX(), full.getY(), true);
    }
}
} // namespace tvui
