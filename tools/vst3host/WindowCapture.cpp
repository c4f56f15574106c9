// Kept free of JUCE's headers: <windows.h> and JUCE's names do not mix well
// in one translation unit.
#include "WindowCapture.h"

#include "tools/common/WindowsApi.h"

namespace vst3host
{
#if defined (_WIN32)
WindowPixels captureNativeWindow (void* nativeHandle)
{
    WindowPixels result;
    auto hwnd = static_cast<HWND> (nativeHandle);
    RECT client {};

    if (hwnd == nullptr || ! GetClientRect (hwnd, &client))
        return result;

    // JUCE paints a window's invalidated areas at the display's vertical
    // blank (DXGI's WaitForVBlank), which wine's DXGI never reports: the
    // window and its children are redrawn now, as an expose would, so the
    // pixels read are the editor's current ones.
    RedrawWindow (hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);

    const int w = client.right - client.left, h = client.bottom - client.top;
    if (w <= 0 || h <= 0)
        return result;

    HDC windowDc = GetDC (hwnd);
    HDC memoryDc = CreateCompatibleDC (windowDc);

    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection (memoryDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);

    if (bitmap != nullptr && bits != nullptr)
    {
        auto previous = SelectObject (memoryDc, bitmap);

        if (BitBlt (memoryDc, 0, 0, w, h, windowDc, 0, 0, SRCCOPY | CAPTUREBLT))
        {
            GdiFlush();
            const auto* pixels = static_cast<const std::uint32_t*> (bits);
            result.width = w;
            result.height = h;
            result.argb.resize ((size_t) w * (size_t) h);

            for (size_t i = 0; i < result.argb.size(); ++i)
                result.argb[i] = 0xff000000u | (pixels[i] & 0x00ffffffu); // BGRX reads as 0x00RRGGBB
        }

        SelectObject (memoryDc, previous);
    }

    if (bitmap != nullptr)
        DeleteObject (bitmap);

    DeleteDC (memoryDc);
    ReleaseDC (hwnd, windowDc);
    return result;
}
#else
WindowPixels captureNativeWindow (void*)
{
    return {};
}
#endif
} // namespace vst3host
