#pragma once

#include "update/UpdateConnection.h"
#include "update/UpdateVersion.h"
#include "update/UpdaterSeams.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace tv
{
struct UpdateManifest;

/** The values of Updater::state. */
namespace UpdateState
{
enum : int
{
    idle = 0,             ///< no pass has run since construction
    checking = 1,
    upToDate = 2,
    updateAvailable = 3,  ///< found by a pass without install
    downloading = 4,
    installing = 5,       ///< verifying, then installing
    installerStarted = 6,
    failed = 7
};
}

/** The update thread. One pass reads the manifest from the update server
    and either reports whether a newer version exists or, when asked to
    install, downloads the package into memory, checks its SHA-256 digest
    and RSA signature, unpacks exactly those bytes into a folder of its own
    under "TALVEREN-update" in the temporary folder, copies the installer
    next to that folder and starts it.

    The editor polls state and progress (atomics) and copies statusText and
    latestVersion under lock; isThreadRunning tells whether a pass runs.

    Destroying the updater ends a running pass at once: it cancels the
    network stream in use, the hash, unpacking and installer copy look at
    the exit flag between pieces of a megabyte, no installer is started
    once it is set, and the destructor waits for the thread to finish,
    without a time-out and without ever killing it.

    Each pass first removes the pass folders that earlier passes left
    behind and no live pass holds (PassFolder). */
class Updater : public juce::Thread
{
public:
    /** manifestUrl: address of the manifest (https; empty when the build has
        no update server);
        currentVersion: the running version; publicKey: the RSA key that
        verifies packages, "e,n" in hexadecimal (one exponent digit, 512
        modulus digits). Not started. Message thread. */
    Updater (juce::String manifestUrl, juce::String currentVersion, juce::String publicKey);

    /** Stops a running pass (cancelling its network stream) and waits for
        the thread to end. Message thread. */
    ~Updater() override;

    /** Starts a pass unless one is running (then nothing happens and the
        running pass keeps its installIfNewer). installIfNewer: download
        and install a newer version instead of only reporting it. Without
        an update channel no pass starts: the state becomes failed at once,
        with a text saying that this build has none. Message thread. */
    void start (bool installIfNewer);

    /** True when the updater has both a manifest address and a package
        key, the two halves of an update channel. Message thread. */
    bool hasChannel() const;

    /** Sets statusText under lock, then state (an UpdateState value).
        Updater thread, or the message thread while no pass runs. */
    void setStatus (int code, const juce::String& text);

    /** Copies of statusText and latestVersion, taken under lock. Any thread. */
    juce::String getStatusText() const;
    juce::String getLatestVersion() const;

    /** One pass. Updater thread. */
    void run() override;

    /** Address of the manifest. Set before a pass starts; message thread. */
    juce::String manifestUrl;
    /** The running version, as the About panel shows it. */
    const juce::String currentVersion;
    /** The package verification key. Set before a pass starts; message thread. */
    juce::String publicKey;

    /** An UpdateState value. */
    std::atomic<int> state { UpdateState::idle };
    /** Download progress, 0..1; 0 while the server's length is unknown. */
    std::atomic<float> progress { 0.0f };

    /** Guards statusText and latestVersion. */
    juce::CriticalSection lock;
    /** The last status message; under lock. */
    juce::String statusText;
    /** The version the last manifest announced; under lock. */
    juce::String latestVersion;

    /** Installer start, limits and test hooks; see UpdaterSeams. Set before
        a pass starts; message thread. */
    UpdaterSeams seams;

private:
    enum class Outcome { done, failed, stopped };
    enum class Read { complete, stopped, tooLarge, refused };

    Outcome readManifest (juce::String& text);
    Read readAnswer (int pieceBytes, juce::int64 cap, const std::function<bool (const char*, int)>& take);
    void install (const UpdateManifest& manifest);
    Outcome download (const UpdateManifest& manifest, const juce::File& passFolder, juce::MemoryBlock& bytes);
    bool startInstaller (const UpdateManifest& manifest, const juce::File& installer);
    void fail (const juce::String& text);
    void reachStep (UpdaterSeams::Step step);

    bool installIfNewer = false; // written by start before the thread runs
    UpdateConnection connection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Updater)
};
} // namespace tv
