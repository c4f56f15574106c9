/*
 * Keeps copies of the pixels under the clip rectangle between paints and uses them to skip layers
 * that would come out the same. Each paint first asks placeOf whether the target qualifies, then
 * takes one of four paths: replay, plain painting after a refusal, recording, or copying the found
 * pixels and painting plainly. With nothing changing and no refusal, the first paint is plain, the
 * second records and the third replays. The paths share the saved transform, box and pixel
 * buffers, and the flags valid and refused say which buffers may be used.
 */
#include "ui/look/RepaintMemo.h"

#include "ui/look/PixelRuns.h"
#include "ui/look/RendererAccess.h"

#include <cstring>

namespace tvui
{
struct RepaintMemo::Place
{
    renderer::State* state = nullptr;
    juce::AffineTransform transform;
    // In pixels of state->image, so it can be passed straight to BitmapData.
    juce::Rectangle<int> box;
};

namespace
{
constexpr int pixelBytes = 4;

/** Marks the pixels an edge table covers in a mask of box, a byte per pixel. */
struct MaskMarker : renderer::RectanglesByLines<MaskMarker>
{
    MaskMarker (std::vector<uint8_t>& m, juce::Rectangle<int> b) : mask (m), box (b) {}

    void setEdgeTableYPos (int y) noexcept { row = y - box.getY(); }
    // The coverage level is ignored: a pixel covered only in part can still be changed by the
    // moving part, so it counts in full.
    void handleEdgeTablePixel (int x, int) noexcept { mark (x, 1); }
    void handleEdgeTablePixelFull (int x) noexcept { mark (x, 1); }
    void handleEdgeTableLine (int x, int width, int) noexcept { mark (x, width); }
    void handleEdgeTableLineFull (int x, int width) noexcept { mark (x, width); }

    void mark (int x, int width) noexcept
    {
        if (row < 0 || row >= box.getHeight())
            return;
        // Crops the run to box. With box covering columns 10 to 29, a run at x 5 of width 8 gives
        // from 10 and to 13, so three bytes are set at the start of the row.
        const int from = juce::jmax (x, box.getX()), to = juce::jmin (x + width, box.getRight());
        if (from < to)
            std::memset (mask.data() + (size_t) row * (size_t) box.getWidth() + (size_t) (from - box.getX()), 1,
                         (size_t) (to - from));
    }

    std::vector<uint8_t>& mask;
    juce::Rectangle<int> box;
    int row = 0;
};

// The buffers are packed, without the padding an image line may have, so their rows are found with
// this and the image's with getLinePointer.
size_t rowBytes (juce::Rectangle<int> box) { return (size_t) box.getWidth() * pixelBytes; }

void copyOut (const juce::Image::BitmapData& data, juce::Rectangle<int> box, std::vector<uint8_t>& to)
{
    to.resize (rowBytes (box) * (size_t) box.getHeight());
    for (int y = 0; y < box.getHeight(); ++y)
        std::memcpy (to.data() + (size_t) y * rowBytes (box), data.getLinePointer (y), rowBytes (box));
}

void copyIn (const juce::Image::BitmapData& data, juce::Rectangle<int> box, const std::vector<uint8_t>& from)
{
    for (int y = 0; y < box.getHeight(); ++y)
        std::memcpy (data.getLinePointer (y), from.data() + (size_t) y * rowBytes (box), rowBytes (box));
}

bool sameBytes (const juce::Image::BitmapData& data, juce::Rectangle<int> box, const std::vector<uint8_t>& kept)
{
    // This also keeps memcmp inside the buffer. Equal sizes don't prove equal shapes, as 2 by 8
    // and 4 by 4 pixels both take 64 bytes, so paint compares the boxes first.
    if (kept.size() != rowBytes (box) * (size_t) box.getHeight())
        return false;
    for (int y = 0; y < box.getHeight(); ++y)
        if (std::memcmp (data.getLinePointer (y), kept.data() + (size_t) y * rowBytes (box), rowBytes (box)) != 0)
            return false;
    return true;
}

/** Calls f (pixel, keptPixel) for each masked pixel of box. */
template <typename F>
void forMasked (const juce::Image::BitmapData& data, juce::Rectangle<int> box, const std::vector<uint8_t>& mask,
                const std::vector<uint8_t>& kept, F&& f)
{
    const auto w = (size_t) box.getWidth();
    for (int y = 0; y < box.getHeight(); ++y)
    {
        // Mask rows step by w bytes and kept rows by four times that: with w 10, pixel (3, 2) is
        // mask byte 23 and starts at kept byte 92.
        const auto* m = mask.data() + (size_t) y * w;
        auto* line = data.getLinePointer (y);
        const auto* keptLine = kept.data() + (size_t) y * rowBytes (box);
        for (size_t x = 0; x < w; ++x)
            if (m[x] != 0)
                f (line + x * pixelBytes, keptLine + x * pixelBytes);
    }
}
} // namespace

bool RepaintMemo::placeOf (juce::Graphics& g, Place& place) const
{
    auto* state = renderer::softwareState (g);
    if (state == nullptr || state->clip == nullptr || g.getInternalContext().isClipEmpty()
        || state->transparencyLayerAlpha != 1.0f || ! pixelRuns::fourBytePixels (state->image))
        return false;
    auto* rectangles = dynamic_cast<renderer::RectangleListRegion*> (state->clip.get());
    if (rectangles == nullptr || rectangles->clip.getNumRectangles() != 1)
        return false;

    place.state = state;
    place.transform = state->transform.getTransformWith ({});
    place.box = rectangles->clip.getRectangle (0);
    return ! place.box.isEmpty();
}

void RepaintMemo::paint (juce::Graphics& g, bool sameInputs, const Layers& under, const Layers& moving,
                         const Layers& over)
{
    const auto plainly = [&]
    {
        under (g);
        moving (g);
        over (g);
        lastPaint = Last::plain;
    };

    Place place;
    if (! placeOf (g, place))
    {
        // The emptied box can't equal a placed one, which is never empty, so the next paint that
        // qualifies starts from a fresh copy.
        clear();
        plainly();
        return;
    }

    const bool samePlace = sameInputs && place.transform == transform && place.box == box;
    // A failed replay has drawn nothing yet, so painting can go on below. valid is still true
    // then, which skips the recording and leads to a new copy.
    if (samePlace && valid && replay (g, place, moving))
        return;
    if (samePlace && refused)
    {
        plainly();
        return;
    }

    const juce::Image::BitmapData data (place.state->image, place.box.getX(), place.box.getY(), place.box.getWidth(),
                                        place.box.getHeight(), juce::Image::BitmapData::readWrite);

    // Recording costs the over layers twice: it waits until a paint finds
    // what the last one found, so that a stretch of changing paints (a
    // mood's colours fading) costs one copy each.
    if (samePlace && ! valid && ! before.empty() && sameBytes (data, place.box, before))
    {
        record (g, place, under, moving, over);
        return;
    }

    valid = false;
    refused = false;
    transform = place.transform;
    box = place.box;
    // Must come before any layer draws, because the next paint compares these bytes with what it
    // finds.
    copyOut (data, box, before);
    plainly();
}

bool RepaintMemo::replay (juce::Graphics& g, const Place& place, const Layers& moving)
{
    {
        const juce::Image::BitmapData data (place.state->image, box.getX(), box.getY(), box.getWidth(),
                                            box.getHeight(), juce::Image::BitmapData::readWrite);
        if (! sameBytes (data, box, before))
            return false;
        // This brings back the moving part's old pixels too; the masked copy after it replaces
        // them with what lay under.
        copyIn (data, box, after);
        forMasked (data, box, mask, underPixels,
                   [] (uint8_t* pixel, const uint8_t* kept) { std::memcpy (pixel, kept, pixelBytes); });
    }
    moving (g);
    lastPaint = Last::replayed;
    return true;
}

void RepaintMemo::record (juce::Graphics& g, const Place& place, const Layers& under, const Layers& moving,
                          const Layers& over)
{
    const juce::Image::BitmapData data (place.state->image, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                                        juce::Image::BitmapData::readWrite);
    under (g);
    // The whole box is copied because the mask isn't known until the moving part has run.
    copyOut (data, box, underPixels);

    // Sized and zeroed before moving runs, since noteMovingClip marks straight into it.
    mask.assign ((size_t) box.getWidth() * (size_t) box.getHeight(), 0);
    recording = true;
    // If the moving part never reports its clip, this stays false and the recording is refused.
    maskNoted = false;
    moving (g);
    recording = false;

    std::vector<uint8_t> movingDone;
    // The trials below overwrite the picture, so it is saved here to be put back.
    copyOut (data, box, movingDone);

    // The over layers on the moving part's pixels cleared: any of them that
    // blends anything there leaves a byte that is not zero, in ARGB at
    // least its alpha. An RGB pixel has none, and a black one blended over
    // black leaves it black: there the layers go over white once more,
    // where anything blended with some alpha leaves less than white.
    const bool rgb = data.pixelFormat == juce::Image::RGB;
    bool overTouches = false;
    for (const uint8_t sentinel : { (uint8_t) 0, (uint8_t) 255 })
    {
        if (sentinel != 0 && ! rgb)
            break;
        forMasked (data, box, mask, movingDone,
                   [sentinel] (uint8_t* pixel, const uint8_t*) { std::memset (pixel, sentinel, pixelBytes); });
        over (g);
        forMasked (data, box, mask, movingDone,
                   [&overTouches, sentinel] (uint8_t* pixel, const uint8_t*)
                   {
                       for (int i = 0; i < pixelBytes; ++i)
                           overTouches = overTouches || pixel[i] != sentinel;
                   });
    }

    // Undoes the trials, including what over drew outside the mask, before the real pass. So over
    // runs twice on ARGB and three times on RGB, and the picture is complete even when the
    // recording is refused.
    copyIn (data, box, movingDone);
    over (g);
    copyOut (data, box, after);

    valid = maskNoted && ! overTouches;
    refused = ! valid;
    lastPaint = valid ? Last::recorded : Last::refused;
    if (refused)
    {
        // Not worth trying again until the inputs or the place change.
        before.clear();
        // transform and box stay, so that paint can recognise the refused place and skip the
        // copying.
        underPixels.clear();
        after.clear();
        mask.clear();
    }
}

void RepaintMemo::noteMovingClip (juce::Graphics& g)
{
    if (! recording)
        return;
    auto* state = renderer::softwareState (g);
    if (state == nullptr || state->clip == nullptr)
    {
        maskNoted = false;
        return;
    }
    if (g.getInternalContext().isClipEmpty())
    {
        // An empty clip lets the moving part draw nothing, so an unmarked mask is a complete
        // answer.
        maskNoted = true;
        return;
    }

    MaskMarker marker (mask, box);
    if (auto* region = dynamic_cast<renderer::EdgeTableRegion*> (state->clip.get()))
    {
        region->edgeTable.iterate (marker);
        maskNoted = true;
    }
    else if (auto* rectangles = dynamic_cast<renderer::RectangleListRegion*> (state->clip.get()))
    {
        for (const auto& r : rectangles->clip)
            marker.handleEdgeTableRectangleFull (r.getX(), r.getY(), r.getWidth(), r.getHeight());
        maskNoted = true;
    }
    else
        maskNoted = false;
}

void RepaintMemo::clear()
{
    // lastPaint is left alone, and maskNoted is reset by the next recording.
    valid = false;
    refused = false;
    recording = false;
    transform = {};
    box = {};
    before.clear();
    underPixels.clear();
    after.clear();
    mask.clear();
}
} // namespace tvui
