/*
 * Runs an Xvfb server as a child process and makes, destroys and inspects windows on it through
 * one Xlib connection. start learns the display number from a pipe, exports it as DISPLAY and
 * connects; the window methods need that connection, and stop closes it before ending the server.
 * X errors arrive through a process-wide handler that only counts them, and query uses that count
 * to tell whether a window still exists.
 */
#include "PrivateDisplay.h"

#include <X11/Xlib.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace flhost
{
namespace
{
// Atomic because the handler runs on whichever thread is using Xlib. It is never reset, so compare
// readings taken before and after.
std::atomic<int> xErrors { 0 };

// Returning lets the program go on, where Xlib's default handler would end the process.
int countError (Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}

Display* asDisplay (void* d) { return static_cast<Display*> (d); }
} // namespace

PrivateDisplay::~PrivateDisplay()
{
    stop();
}

int PrivateDisplay::errorCount()
{
    return xErrors.load();
}

bool PrivateDisplay::start()
{
    int fds[2];
    if (pipe (fds) != 0)
        return false;

    serverPid = fork();
    if (serverPid == 0)
    {
        close (fds[0]);
        // Xvfb reports each display number it finds taken while it looks
        // for a free one: not worth a line in the report.
        if (const int devNull = open ("/dev/null", O_WRONLY); devNull >= 0)
            dup2 (devNull, 2);
        // The write end stays open across execlp, so Xvfb can be told its number as text.
        const auto fd = std::to_string (fds[1]);
        execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp",
                "-screen", "0", "1600x1200x24", (char*) nullptr);
        // Reached only when Xvfb could not be run. The parent then sees the pipe close with no
        // number in it; _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit (127);
    }

    // Must be closed before reading: while the parent holds a write end, a dead child would never
    // show as end of file.
    close (fds[1]);
    if (serverPid < 0)
    {
        close (fds[0]);
        return false;
    }

    // Xvfb writes the display number it chose, then a newline.
    std::string number;
    // The 10 second limit applies to each byte, not to the whole number.
    pollfd p { fds[0], POLLIN, 0 };
    while (poll (&p, 1, 10000) > 0)
    {
        char c = 0;
        if (read (fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close (fds[0]);

    // serverPid stays set here, so stop still ends and reaps the child.
    if (number.empty())
        return false;

    name = ":" + number;
    setenv ("DISPLAY", name.c_str(), 1);

    // Comes before the other Xlib calls, as Xlib requires for use from several threads.
    XInitThreads();
    XSetErrorHandler (countError);
    display = XOpenDisplay (name.c_str());
    return display != nullptr;
}

void PrivateDisplay::stop()
{
    // The connection goes first: Xlib ends the process when it finds its server gone.
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
    display = nullptr;

    // The guard matters beyond tidiness, since kill with -1 would signal every process this user
    // may signal. waitpid then reaps the child.
    if (serverPid > 0)
    {
        kill (serverPid, SIGTERM);
        waitpid (serverPid, nullptr, 0);
    }
    serverPid = -1;
}

uintptr_t PrivateDisplay::createParentWindow (int width, int height)
{
    auto* d = asDisplay (display);
    const auto window = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);
    XMapWindow (d, window);
    // Waits until the server has handled both requests, so other connections can use the window at
    // once.
    XSync (d, False);
    return (uintptr_t) window;
}

void PrivateDisplay::destroyWindow (uintptr_t window)
{
    auto* d = asDisplay (display);
    XDestroyWindow (d, (Window) window);
    XSync (d, False);
}

PrivateDisplay::WindowInfo PrivateDisplay::query (uintptr_t window)
{
    auto* d = asDisplay (display);
    // Flushes out errors from earlier requests, so that they land in the baseline count and not
    // against this window.
    XSync (d, False);
    const int errorsBefore = xErrors.load();

    WindowInfo info;
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (d, (Window) window, &attributes) == 0 || xErrors.load() != errorsBefore)
        return info;

    info.exists = true;
    info.width = attributes.width;
    info.height = attributes.height;

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (d, (Window) window, &root, &parent, &children, &count) != 0)
    {
        info.parent = (uintptr_t) parent;
        info.children = (int) count;
        if (children != nullptr)
            XFree (children);
    }

    return info;
}
} // namespace flhost
