// The Windows side of PrivateDisplay: the host's plug-in frames are plain
// Win32 top-level windows on the desktop this process runs on (under wine,
// the private X display the test stage started), and queries go through
// the window manager's own calls.

#include "PrivateDisplay.h"

#include "tools/common/WindowsApi.h"

#include <cstdlib>

namespace flhost
{
namespace
{
const wchar_t* frameClassName = L"TalverenFakeFlHostFrame";

bool registerFrameClass()
{
    static const bool registered = [] {
        WNDCLASSEXW wc {};
        wc.cbSize = sizeof (wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW (nullptr);
        wc.hbrBackground = (HBRUSH) GetStockObject (BLACK_BRUSH);
        wc.lpszClassName = frameClassName;
        return RegisterClassExW (&wc) != 0;
    }();
    return registered;
}

HWND asWindow (uintptr_t window) { return reinterpret_cast<HWND> (window); }
} // namespace

PrivateDisplay::~PrivateDisplay()
{
    stop();
}

int PrivateDisplay::errorCount()
{
    return 0; // Win32 reports errors per call; there is no asynchronous error stream
}

bool PrivateDisplay::start()
{
    // No window of ours can exist without a desktop: under wine that needs
    // an X display (DISPLAY), which the test stage provides.
    const char* x = std::getenv ("DISPLAY");
    name = std::string ("the desktop") + (x != nullptr ? std::string (" on X display ") + x : std::string());

    if (! registerFrameClass())
        return false;

    const auto probe = createParentWindow (16, 16);
    if (probe == 0)
        return false;

    destroyWindow (probe);
    return true;
}

void PrivateDisplay::stop()
{
}

uintptr_t PrivateDisplay::createParentWindow (int width, int height)
{
    RECT frame { 0, 0, width, height };
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    AdjustWindowRect (&frame, style, FALSE);

    const auto window = CreateWindowExW (0, frameClassName, L"Fake FL host", style | WS_VISIBLE, 0, 0,
                                         frame.right - frame.left, frame.bottom - frame.top,
                                         nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
    return reinterpret_cast<uintptr_t> (window);
}

void PrivateDisplay::destroyWindow (uintptr_t window)
{
    DestroyWindow (asWindow (window));
}

PrivateDisplay::WindowInfo PrivateDisplay::query (uintptr_t window)
{
    WindowInfo info;
    const auto hwnd = asWindow (window);
    RECT client {};

    if (hwnd == nullptr || ! IsWindow (hwnd) || ! GetClientRect (hwnd, &client))
        return info;

    info.exists = true;
    info.width = client.right - client.left;
    info.height = client.bottom - client.top;

    // The window it is a child of; 0 for a top-level window, as the X11
    // side reports the root for one.
    info.parent = (GetWindowLongW (hwnd, GWL_STYLE) & WS_CHILD) != 0 ? reinterpret_cast<uintptr_t> (GetParent (hwnd)) : 0;

    for (auto child = GetWindow (hwnd, GW_CHILD); child != nullptr; child = GetWindow (child, GW_HWNDNEXT))
        ++info.children;

    return info;
}
} // namespace flhost
