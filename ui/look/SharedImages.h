#pragma once

#include "ui/look/Theme.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tvui
{
/** What every open editor in the process paints from and that does not
    depend on the instance: the accent texture's dither table, the grain
    tile and the rendered backdrop layers, keyed by what they were rendered
    for. Each editor's content holds it through a
    juce::SharedResourcePointer<SharedImages>: the first one makes it, the
    last one to close releases it (and with it every image). The images are
    bounded by a byte budget, least recently used first out. Message thread. */
class SharedImages
{
public:
    SharedImages();
    ~SharedImages();

    /** The dither table for a texture of width × height (makeDitherTable). */
    const std::vector<int8_t>& dither (int width, int height);

    /** The film-grain tile (makeGrainTile). */
    const juce::Image& grainTile();
    /** Keeps made (makeGrainTile's picture, made elsewhere) as the grain
        tile when there is none yet. */
    void offerGrainTile (const juce::Image& made);

    /** What a cached image was rendered for. */
    struct Key
    {
        enum Kind { cards, backdrop, window };
        Kind kind = cards;
        /** Pixels per design pixel of the image. */
        float scale = 0.0f;
        /** For a window image, the density of the layers it was drawn from. */
        float density = 0.0f;
        /** The accents it shows (ARGB); zero for layers that show none. */
        std::array<juce::uint32, 3> accents {};

        bool operator== (const Key& other) const
        {
            return kind == other.kind && scale == other.scale && density == other.density && accents == other.accents;
        }
    };

    /** The image stored under key, or a null image. */
    juce::Image find (const Key& key);
    /** Stores image under key (replacing what was there), then drops the
        least recently used images until the cache fits its budget; the
        image just stored always stays. */
    void store (const Key& key, const juce::Image& image);

    /** The title rendered at renderScale, or nullptr. The last two are kept. */
    const TitleRender* findTitle (float renderScale);
    void storeTitle (float renderScale, const TitleRender& title);

    /** Bytes of pixels the images may take together. */
    static constexpr size_t budgetBytes = 80u * 1024u * 1024u;
    /** Bytes of pixels held now. */
    size_t heldBytes() const;
    /** The number of images held now. */
    int imageCount() const { return (int) entries.size(); }

    /** How many SharedImages exist in the process now (0 or 1 while
        editors use SharedResourcePointer). */
    static int liveCount();

    /** Called as an editor closes: keeps the images for keepMs more, so a
        window opened again soon finds them; each call starts the time
        again. They go when it is over and no editor holds them, or when
        JUCE's GUI run time shuts down. */
    static void keepAfterClose();
    /** Ends keepAfterClose's time now (for tests and tools). */
    static void releaseKept();
    static constexpr int keepMs = 60000;

private:
    struct Entry
    {
        Key key;
        juce::Image image;
        juce::uint64 lastUse = 0;
    };
    std::vector<Entry> entries;
    juce::uint64 useClock = 0;
    std::vector<int8_t> ditherTable;
    int ditherWidth = 0, ditherHeight = 0;
    juce::Image grain;
    std::vector<std::pair<float, TitleRender>> titles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedImages)
};
} // namespace tvui
