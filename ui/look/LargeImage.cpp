#include "ui/look/LargeImage.h"

#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tvui
{
#if defined(__linux__)
namespace
{
constexpr size_t hugePage = size_t (2) << 20;

/** Bytes a pixel in JUCE's software images of format. */
int pixelStrideOf (juce::Image::PixelFormat format)
{
    return format == juce::Image::RGB ? 3 : (format == juce::Image::ARGB ? 4 : 1);
}

/** Pixel data laid out as JUCE's own software images are (the same pixel
    and line strides), in memory of its own mapping: anonymous memory is
    zero, so the image starts cleared. */
class MappedPixelData final : public juce::ImagePixelData
{
public:
    static juce::ImagePixelData::Ptr create (juce::Image::PixelFormat format, int w, int h)
    {
        const int pixelStride = pixelStrideOf (format);
        const int lineStride = (pixelStride * juce::jmax (1, w) + 3) & ~3;
        const size_t bytes = (size_t) lineStride * (size_t) juce::jmax (1, h);

        // Whole huge pages, starting on one: map a huge page more than
        // that and use the aligned part. The rest stays mapped, untouched
        // (it takes no memory), until the image goes: unmapping it now
        // would stop every other thread of the process to flush its
        // address translations, while the editor is being built.
        const size_t length = (bytes + hugePage - 1) & ~(hugePage - 1);
        const size_t mapped = length + hugePage;
        void* base = mmap (nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            return nullptr;

        const auto start = reinterpret_cast<uintptr_t> (base);
        auto* data = reinterpret_cast<juce::uint8*> ((start + hugePage - 1) & ~(uintptr_t) (hugePage - 1));
#if defined(MADV_HUGEPAGE)
        madvise (data, length, MADV_HUGEPAGE);
#endif
        return *new MappedPixelData (format, w, h, pixelStride, lineStride, data, base, mapped);
    }

    ~MappedPixelData() override { munmap (mapping, mappedLength); }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
        bitmap.data = pixels + offset;
        bitmap.size = (size_t) (height * lineStride) - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;

        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        if (auto copy = create (pixelFormat, width, height))
        {
            std::memcpy (static_cast<MappedPixelData*> (copy.get())->pixels, pixels, (size_t) lineStride * (size_t) height);
            return copy;
        }

        // No mapping to be had: a plain image with the same lines.
        juce::Image plain (pixelFormat, width, height, false);
        const juce::Image::BitmapData to (plain, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            std::memcpy (to.getLinePointer (y), pixels + (size_t) y * (size_t) lineStride,
                         (size_t) width * (size_t) pixelStride);
        return plain.getPixelData();
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

private:
    MappedPixelData (juce::Image::PixelFormat format, int w, int h, int pixelStrideToUse, int lineStrideToUse,
                     juce::uint8* data, void* mappingToUse, size_t mappedLengthToUse)
        : juce::ImagePixelData (format, w, h),
          pixelStride (pixelStrideToUse),
          lineStride (lineStrideToUse),
          pixels (data),
          mapping (mappingToUse),
          mappedLength (mappedLengthToUse)
    {
    }

    const int pixelStride, lineStride;
    juce::uint8* const pixels;
    void* const mapping;
    const size_t mappedLength;
};
} // namespace
#endif

juce::Image largeImage (juce::Image::PixelFormat format, int w, int h)
{
#if defined(__linux__)
    if ((size_t) juce::jmax (1, w) * (size_t) juce::jmax (1, h) * (size_t) pixelStrideOf (format) >= hugePage)
        if (auto data = MappedPixelData::create (format, w, h))
            return juce::Image (std::move (data));
#endif
    return juce::Image (format, w, h, true);
}
} // namespace tvui
