#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstring>

/** Where two pictures differ: the number of pixels and the smallest
    rectangle holding them. Pictures of different sizes differ everywhere
    (count is then one more than the first picture has pixels). */
struct PixelDifference
{
    int count = 0;
    juce::Rectangle<int> where;
};

inline PixelDifference pixelDifference (const juce::Image& a, const juce::Image& b)
{
    PixelDifference d;
    if (a.getBounds() != b.getBounds())
        return { a.getWidth() * a.getHeight() + 1, a.getBounds().getUnion (b.getBounds()) };

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                d.where = d.count++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : d.where.getUnion ({ x, y, 1, 1 });
    return d;
}

/** True when both pictures have the same size and pixels. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    return pixelDifference (a, b).count == 0;
}

/** True when both pictures have the same size, format and bytes. */
inline bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (da.width * da.pixelStride)) != 0)
            return false;
    return true;
}

/** A picture of the given format whose every pixel is unlike its
    neighbours, a quarter of them clear and a quarter partly transparent
    (where the format has alpha), so that a pixel taken from elsewhere or
    blended otherwise shows. */
inline juce::Image noisyPicture (juce::Image::PixelFormat format, int w, int h, juce::int64 seed)
{
    juce::Image image (format, w, h, true);
    juce::Random random (seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int pick = random.nextInt (4);
            const auto alpha = (juce::uint8) (pick == 0 ? 0 : (pick == 1 ? random.nextInt (256) : 255));
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                  (juce::uint8) random.nextInt (256), alpha));
        }
    return image;
}
