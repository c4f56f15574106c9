#pragma once

#include <juce_graphics/juce_graphics.h>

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
