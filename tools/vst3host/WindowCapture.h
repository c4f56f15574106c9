#pragma once

#include <cstdint>
#include <vector>

namespace vst3host
{
/** The pixels of a native window's client area, as 0xAARRGGBB, row by row. */
struct WindowPixels
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

/** Reads what a top-level native window shows in its client area, child
    windows included (a hosted plug-in's editor draws into a child window of
    its own, which the host's component snapshot cannot see). Windows only;
    elsewhere, and on failure, the result is empty. Message thread. */
WindowPixels captureNativeWindow (void* nativeHandle);
} // namespace vst3host
