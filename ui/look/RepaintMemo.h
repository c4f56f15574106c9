#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace tvui
{
/** What a component painted the last time its clip was one rectangle, kept
    so that a repaint which only a moving part needs (a texture drifting
    through a clip) replays the rest instead of painting it again.

    A paint is split in three: the layers under the moving part, the moving
    part, which draws only inside a clip it reports with noteMovingClip,
    and the layers over it. A recorded paint keeps the pixels found in the
    clip before any layer, those under the moving part, and the finished
    ones. A later paint replays them when its inputs are the same (the
    caller's word for everything but the moving part), the transform and
    the clip rectangle are the same and the pixels found in the clip are
    the same bytes: the finished pixels go back, those the moving part's
    clip covers get their under pixels back, and only the moving part is
    painted again. The same integer blends on the same bytes give the same
    bits, so a replay is byte for byte the paint it stands for.

    That holds only while the over layers touch none of the moving part's
    pixels, and a record checks it: it paints the over layers once on those
    pixels cleared to transparent black, where any blend that does
    something leaves a non-zero byte (on RGB pixels, once more on white),
    and keeps nothing where one does.

    Only into an image of four-byte pixels of the software renderer (ARGB,
    or RGB as a window on Windows paints into), under a one-rectangle clip;
    anything else paints as it always does. Message thread. */
class RepaintMemo
{
public:
    using Layers = std::function<void (juce::Graphics&)>;

    /** Paints under, moving and over into g, replaying the last recorded
        paint where it can. sameInputs: whether everything under and over
        read (sizes, values, colours, hover) is what the last paint read. */
    void paint (juce::Graphics& g, bool sameInputs, const Layers& under, const Layers& moving, const Layers& over);

    /** Called by the moving part once its clip is set: the pixels it may
        touch. Does nothing unless a paint is being recorded. */
    void noteMovingClip (juce::Graphics& g);

    /** Forgets the recorded paint and its pixels. */
    void clear();

    /** How the last paint went, for tests. */
    enum class Last
    {
        plain,
        recorded,
        refused,
        replayed
    };
    Last last() const noexcept { return lastPaint; }

private:
    struct Place;
    bool placeOf (juce::Graphics& g, Place& place) const;
    bool replay (juce::Graphics& g, const Place& place, const Layers& moving);
    void record (juce::Graphics& g, const Place& place, const Layers& under, const Layers& moving,
                 const Layers& over);

    bool valid = false, refused = false, recording = false, maskNoted = false;
    juce::AffineTransform transform;
    juce::Rectangle<int> box;
    // Per pixel of box, row by row: 4 bytes each; the mask a byte each.
    std::vector<uint8_t> before, underPixels, after, mask;
    Last lastPaint = Last::plain;
};
} // namespace tvui
