#include "ui/look/SharedImages.h"

#include "ui/look/Theme.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace tvui
{
namespace
{
std::atomic<int> liveImages { 0 };

size_t bytesOf (const juce::Image& image)
{
    if (image.isNull())
        return 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return (size_t) data.lineStride * (size_t) data.height;
}
} // namespace

SharedImages::SharedImages()
{
    ++liveImages;
}

SharedImages::~SharedImages()
{
    --liveImages;
}

int SharedImages::liveCount()
{
    return liveImages.load();
}

namespace
{
/** One more holder of the shared images for a while after an editor closed.
    Deleted when JUCE's GUI run time shuts down (which a host may do and then
    start again in the same process, as FL does when its last instance goes
    and a new one comes): a timer kept past that would still count as
    running and corrupt the next run time's timer queue on its next start. */
class KeptImages : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    ~KeptImages() override
    {
        release();
        clearSingletonInstance();
    }

    void hold()
    {
        if (images == nullptr)
            images = std::make_unique<juce::SharedResourcePointer<SharedImages>>();
        startTimer (SharedImages::keepMs);
    }

    void release()
    {
        stopTimer();
        images.reset();
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (KeptImages)

private:
    void timerCallback() override { release(); }

    std::unique_ptr<juce::SharedResourcePointer<SharedImages>> images;
};

JUCE_IMPLEMENT_SINGLETON (KeptImages)
} // namespace

void SharedImages::keepAfterClose()
{
    KeptImages::getInstance()->hold();
}

void SharedImages::releaseKept()
{
    if (auto* kept = KeptImages::getInstanceWithoutCreating())
        kept->release();
}

const std::vector<int8_t>& SharedImages::dither (int width, int height)
{
    if (width != ditherWidth || height != ditherHeight || ditherTable.empty())
    {
        ditherTable = makeDitherTable (width, height);
        ditherWidth = width;
        ditherHeight = height;
    }
    return ditherTable;
}

const juce::Image& SharedImages::grainTile()
{
    if (grain.isNull())
        grain = makeGrainTile();
    return grain;
}

void SharedImages::offerGrainTile (const juce::Image& made)
{
    if (grain.isNull())
        grain = made;
}

juce::Image SharedImages::find (const Key& key)
{
    for (auto& e : entries)
    {
        if (e.key == key)
        {
            e.lastUse = ++useClock;
            return e.image;
        }
    }
    return {};
}

const TitleRender* SharedImages::findTitle (float renderScale)
{
    for (const auto& t : titles)
        if (t.first == renderScale)
            return &t.second;
    return nullptr;
}

void SharedImages::storeTitle (float renderScale, const TitleRender& title)
{
    titles.erase (std::remove_if (titles.begin(), titles.end(), [&] (const auto& t) { return t.first == renderScale; }),
                  titles.end());
    titles.insert (titles.begin(), { renderScale, title });
    if (titles.size() > 2)
        titles.pop_back();
}

size_t SharedImages::heldBytes() const
{
    size_t total = 0;
    for (const auto& e : entries)
        total += bytesOf (e.image);
    return total;
}

void SharedImages::store (const Key& key, const juce::Image& image)
{
    entries.erase (std::remove_if (entries.begin(), entries.end(), [&] (const Entry& e) { return e.key == key; }),
                   entries.end());
    entries.push_back ({ key, image, ++useClock });

    while (entries.size() > 1 && heldBytes() > budgetBytes)
    {
        auto oldest = std::min_element (entries.begin(), entries.end() - 1,
                                        [] (const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        entries.erase (oldest);
    }
}
} // namespace tvui
