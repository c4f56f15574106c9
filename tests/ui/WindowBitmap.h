#pragma once

// An image laid out as JUCE on Windows lays out the picture a plug-in's
// window paints into: an RGB image whose pixels are four bytes apart (on
// every 32-bit display), the bottom line first, so that the line stride is
// negative. The fourth byte of each pixel is never written by JUCE's
// renderer; here it starts as a marker, so that a fill which writes it shows.

#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <vector>

namespace uitest
{
class WindowBitmapData final : public juce::ImagePixelData
{
public:
    static constexpr juce::uint8 unusedByte = 0x5a;

    WindowBitmapData (int w, int h)
        : juce::ImagePixelData (juce::Image::RGB, w, h),
          stride ((w * 4 + 3) & ~3),
          bytes ((size_t) stride * (size_t) h)
    {
        for (size_t i = 3; i < bytes.size(); i += 4)
            bytes[i] = unusedByte;
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override
    {
        // Line 0 is the last in memory, as in a bottom-up device-independent bitmap.
        auto* top = bytes.data() + (size_t) stride * (size_t) (height - 1);
        bitmap.data = top + x * 4 - y * stride;
        bitmap.size = (size_t) (stride * (height - y)) - (size_t) x * 4;
        bitmap.pixelFormat = juce::Image::RGB;
        bitmap.lineStride = -stride;
        bitmap.pixelStride = 4;

        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        auto* copy = new WindowBitmapData (width, height);
        copy->bytes = bytes;
        return *copy;
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

    /** True when every pixel's fourth byte is still the marker. */
    bool unusedBytesUntouched() const
    {
        for (size_t i = 3; i < bytes.size(); i += 4)
            if (bytes[i] != unusedByte)
                return false;
        return true;
    }

private:
    const int stride;
    std::vector<juce::uint8> bytes;
};

/** A w × h picture as a Windows plug-in window paints into, cleared to black. */
inline juce::Image windowBitmap (int w, int h)
{
    return juce::Image (*new WindowBitmapData (w, h));
}

/** The colour bytes of an image in any RGB or ARGB layout, as an ARGB image
    whose alpha is 255, for comparing pictures whose layouts differ. */
inline juce::Image colourBytes (const juce::Image& image)
{
    juce::Image out (juce::Image::ARGB, image.getWidth(), image.getHeight(), false);
    const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (out, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto* p = from.getPixelPointer (x, y);
            auto* q = to.getPixelPointer (x, y);
            // PixelRGB and PixelARGB keep blue, green, red in their first
            // three bytes on a little-endian processor.
            std::memcpy (q, p, 3);
            q[3] = 255;
        }
    return out;
}
} // namespace uitest
