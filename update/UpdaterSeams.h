#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

namespace tv
{
/** What the updater does to the outside world besides reading from the
    network, and the limits it reads under: the plug-in keeps the defaults,
    tests replace them so that no program is ever started and a loopback
    server can stand in for the update server. Set before a pass starts,
    on the message thread; read by the updater thread. */
struct UpdaterSeams
{
    /** Starts the installer copy with no arguments, never through a
        command interpreter; true when it started. The default uses
        ShellExecute on Windows (which also raises the elevation prompt an
        installer asks for) and an argument-list exec elsewhere. */
    std::function<bool (const juce::File& installer)> startInstaller = startWithoutShell;

    /** Accept plain http on 127.0.0.1 besides https (tests only). */
    bool allowLoopbackHttp = false;

    /** Largest manifest read, in bytes. */
    size_t maxManifestBytes = 64 * 1024;

    /** Largest package downloaded, in bytes. */
    size_t maxPackageBytes = size_t (512) * 1024 * 1024;

    /** Called on the updater thread after the package passed its checks and
        before it is unpacked, with the pass folder that holds the written
        download (tests use it to tamper with the files on disk). */
    std::function<void (const juce::File& passFolder)> afterVerify;

    /** The steps of an install pass after the download, in order. */
    enum class Step { verify, unpack, copy, start };

    /** Called on the updater thread as each of those steps begins (tests
        destroy the updater there to see that every step ends at once). */
    std::function<void (Step)> stepStarted;

    /** Called by every setStatus, on the thread that called it, after the
        state changed (tests record the order of the states with it). */
    std::function<void (int state, const juce::String& text)> statusChanged;

    /** The default installer start. */
    static bool startWithoutShell (const juce::File& installer);
};
} // namespace tv
