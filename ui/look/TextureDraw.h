#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tvui
{
/** Draws image stretched over area, as g.drawImage (image, area,
    RectanglePlacement::stretchToFit) does, to the same bits.

    The accent texture is resampled for several components on every one of
    its frames, and JUCE's software renderer spends most of an idle editor's
    time doing it; the dense backdrop is brought down to the window's pixels
    this way too, as a window first paints. For an RGB image under a
    scale-and-move transform, drawn with smoothing onto an ARGB image by the
    software renderer (how the window and every snapshot are drawn), this
    walks the same clip, the same spans and the same fixed-point bilinear
    filter, with what does not change along a span worked out once. Anything
    else goes to g.drawImage. */
void drawImageStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area);

/** While one lives, drawImageStretched keeps, for its draws on the message
    thread, which source columns each span's pixels read and with what
    weights. That depends only on where the span starts, how it steps and
    the source's width, and the texture is drawn through the same spans
    (the same clip shapes, the same rows of rounded ends and arcs) on every
    one of its frames; only the rows' pixels change. The first one made on
    the message thread serves every draw there until it goes; others serve
    nothing. At most maxLayouts layouts taking budgetBytes are kept, least
    recently used first out. */
class StretchLayouts
{
public:
    StretchLayouts();
    ~StretchLayouts();

    /** How many layouts are kept now. */
    int size() const;
    /** Bytes the kept layouts take. */
    size_t heldBytes() const;

    static constexpr size_t maxLayouts = 1024;
    static constexpr size_t budgetBytes = 8u * 1024u * 1024u;

    struct Layout;
    struct Store;

private:
    std::unique_ptr<Store> store;
    JUCE_DECLARE_NON_COPYABLE (StretchLayouts)
};

/** Draws image under transform, as g.drawImageTransformed (image, transform)
    does, to the same bits.

    The window's backdrop is copied from an image at the window's pixels
    under every repaint, whose clip is a list of small rectangles spread
    over the whole window; the renderer turns such a copy into an edge table
    of the whole window, cut by each rectangle's complement. When the draw
    is unsmoothed, moves by whole pixels only and the clip is such a list,
    this blends the pixels of each rectangle directly, as the renderer's
    image fill blends them. Anything else goes to g.drawImageTransformed. */
void drawImageTransformed (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform);
} // namespace tvui
