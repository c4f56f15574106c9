#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tvui
{
/** Draws image stretched over area, as g.drawImage (image, area,
    RectanglePlacement::stretchToFit) does, to the same bits.

    The accent texture is resampled for several components on every one of
    its frames, and JUCE's software renderer spends most of an idle editor's
    time doing it; the dense backdrop is brought down to the window's pixels
    this way too, as a window first paints. For an RGB image under a
    scale-and-move transform, drawn with smoothing by the software renderer
    onto an ARGB image (how the window on Linux and every snapshot are
    drawn) or an RGB one of four-byte pixels (the window on Windows), this
    walks the same clip, the same spans and the same fixed-point bilinear
    filter, with what does not change along a span worked out once. Anything
    else goes to g.drawImage. */
void drawImageStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area);

/** Draws image under transform, as g.drawImageTransformed (image, transform)
    does, to the same bits.

    The window's backdrop is copied from an image at the window's pixels
    under every repaint, whose clip is a list of small rectangles spread
    over the whole window; the renderer turns such a copy into an edge table
    of the whole window, cut by each rectangle's complement. When the draw
    is unsmoothed, moves by whole pixels only and the clip is such a list,
    this blends the pixels of each rectangle directly, as the renderer's
    image fill blends them, onto ARGB or four-byte RGB pixels. Anything else
    goes to g.drawImageTransformed. */
void drawImageTransformed (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform);
} // namespace tvui
