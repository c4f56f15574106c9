#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tvui
{
/** A cleared software image of w × h pixels (format RGB, ARGB or
    SingleChannel) that draws, reads and copies exactly as a juce::Image of
    the same format does. The editor's dense backdrop layers are megabytes
    each and are made fresh when a process first opens an editor, where
    touching every new 4 KiB page costs as much as drawing into it; on Linux
    the memory of a large one comes in huge pages where the system allows
    it. Elsewhere, and for small images, it is a plain juce::Image. */
juce::Image largeImage (juce::Image::PixelFormat format, int w, int h);
} // namespace tvui
