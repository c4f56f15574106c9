#pragma once

#include <cstdint>
#include <string>

namespace flhost
{
/** A private Xvfb server for this run and one Xlib connection to it, for
    the parent windows the editor is attached to. Xlib's error handler is
    process-wide, so the one installed here also keeps the library's own
    connection from ending the process on a harmless error (Xvfb has no
    window manager).

    On Windows (PrivateDisplayWin.cpp) the parent windows are Win32
    windows on the desktop the process runs on; under wine the test stage
    starts the private Xvfb behind it. */
class PrivateDisplay
{
public:
    ~PrivateDisplay();

    /** Starts Xvfb on a free display and points DISPLAY at it (on Windows:
        checks that a window can be made). */
    bool start();
    void stop();

    /** A mapped top-level window, as a host's plug-in frame. */
    uintptr_t createParentWindow (int width, int height);
    void destroyWindow (uintptr_t window);

    struct WindowInfo
    {
        bool exists = false;
        int width = 0, height = 0;
        uintptr_t parent = 0;
        int children = 0;
    };
    WindowInfo query (uintptr_t window);

    /** X errors seen so far (from any connection in this process). */
    static int errorCount();

    std::string name;

private:
    int serverPid = -1;
    void* display = nullptr;
};
} // namespace flhost
