#include "update/Updater.h"

#include "update/PackageUnpacker.h"
#include "update/PackageVerifier.h"
#include "update/PassFolder.h"
#include "update/UpdateManifest.h"

namespace tv
{
namespace
{
namespace texts
{
const char* const checking = "Checking for updates...";
const char* const threadFailed = "Couldn't start the update check.";
const char* const noChannel = "This build has no update channel, so it cannot check for updates.";
const char* const unreachable = "Update server not reachable. Check your internet connection.";
const char* const invalidInfo = "Update info on the server is invalid.";
const char* const downloadFailed = "Download failed.";
const char* const cantWrite = "Can't write the download.";
const char* const verifying = "Verifying...";
const char* const damaged = "Download is damaged (checksum mismatch). Nothing was changed.";
const char* const badSignature = "Update signature is not valid. Nothing was changed.";
const char* const installing = "Installing...";
const char* const cantUnpack = "Couldn't unpack the update.";
const char* const noInstaller = "The update package contains no installer.";
const char* const cantStart = "Couldn't start the installer.";
} // namespace texts

constexpr int manifestTimeoutMs = 8000;
constexpr int packageTimeoutMs = 15000;
// The manifest is read in small pieces so that a stop request is seen
// between them; the package in the larger pieces a download deserves.
constexpr int manifestPieceBytes = 4096;
constexpr int packagePieceBytes = 65536;
constexpr int fileBufferBytes = 32768;

} // namespace

bool UpdaterSeams::startWithoutShell (const juce::File& installer)
{
   #if JUCE_WINDOWS
    // ShellExecute opens the file itself, with no command interpreter
    // parsing the name, and shows the elevation prompt installers need.
    return juce::Process::openDocument (installer.getFullPathName(), {});
   #else
    // File::startAsProcess would hand the name to /bin/sh.
    installer.setExecutePermission (true);
    juce::ChildProcess process;
    return process.start (juce::StringArray { installer.getFullPathName() }, 0);
   #endif
}

Updater::Updater (juce::String manifestUrlIn, juce::String currentVersionIn, juce::String publicKeyIn)
    : juce::Thread ("TALVEREN updater"),
      manifestUrl (std::move (manifestUrlIn)),
      currentVersion (std::move (currentVersionIn)),
      publicKey (std::move (publicKeyIn))
{
}

Updater::~Updater()
{
    // Never stopThread with a time-out: a thread still inside libcurl when
    // the time-out ends would be killed, and that aborts the host. A
    // cancelled stream returns from its connect or read within moments,
    // and every other step of a pass is short or looks at the exit flag.
    signalThreadShouldExit();
    connection.cancel();
    waitForThreadToExit (-1);
}

void Updater::start (bool installIfNewerIn)
{
    if (isThreadRunning())
        return;

    // Without a server and a key a check can only fail, and "not reachable"
    // would blame the user's connection for what is a property of the build.
    if (! hasChannel())
    {
        fail (texts::noChannel);
        return;
    }

    installIfNewer = installIfNewerIn;
    setStatus (UpdateState::checking, texts::checking);

    if (! startThread())
        fail (texts::threadFailed);
}

bool Updater::hasChannel() const
{
    return manifestUrl.isNotEmpty() && publicKey.isNotEmpty();
}

void Updater::setStatus (int code, const juce::String& text)
{
    {
        const juce::ScopedLock sl (lock);
        statusText = text;
    }

    state.exchange (code);

    if (seams.statusChanged != nullptr)
        seams.statusChanged (code, text);
}

juce::String Updater::getStatusText() const
{
    const juce::ScopedLock sl (lock);
    return statusText;
}

juce::String Updater::getLatestVersion() const
{
    const juce::ScopedLock sl (lock);
    return latestVersion;
}

void Updater::fail (const juce::String& text)
{
    setStatus (UpdateState::failed, text);
}

void Updater::run()
{
    progress = 0.0f;

    // A pass that a crash or a killed host ended kept its folder, download
    // and unpacked installer included; the next pass of any instance
    // removes such leftovers, never a folder that a live pass holds.
    PassFolder::removeStale (PassFolder::baseFolder(), juce::Time::getCurrentTime(),
                             [this] { return threadShouldExit(); });

    juce::String text;

    if (readManifest (text) != Outcome::done)
        return;

    const auto manifest = UpdateManifest::parse (text);

    if (! manifest)
    {
        fail (texts::invalidInfo);
        return;
    }

    {
        const juce::ScopedLock sl (lock);
        latestVersion = manifest->version;
    }

    if (compareVersions (manifest->version, currentVersion) <= 0)
    {
        setStatus (UpdateState::upToDate, "You have the latest version (" + currentVersion + ").");
        return;
    }

    if (! installIfNewer)
    {
        setStatus (UpdateState::updateAvailable, "Version " + manifest->version + " is available.");
        return;
    }

    if (threadShouldExit())
        return;

    setStatus (UpdateState::downloading, "Downloading " + manifest->version + "...");
    install (*manifest);
}

Updater::Outcome Updater::readManifest (juce::String& text)
{
    if (! connection.open (manifestUrl, manifestTimeoutMs, seams.allowLoopbackHttp))
    {
        if (threadShouldExit())
            return Outcome::stopped;

        fail (texts::unreachable);
        return Outcome::failed;
    }

    juce::MemoryOutputStream bytes;
    const auto read = readAnswer (manifestPieceBytes, (juce::int64) seams.maxManifestBytes,
                                  [&bytes] (const char* data, int n) { return bytes.write (data, (size_t) n); });

    if (read == Read::stopped)
        return Outcome::stopped;

    // Too long, or not UTF-8 (a binary answer): not a manifest.
    if (read != Read::complete
        || ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getDataSize()))
    {
        fail (texts::invalidInfo);
        return Outcome::failed;
    }

    text = bytes.toUTF8();
    return Outcome::done;
}

Updater::Read Updater::readAnswer (int pieceBytes, juce::int64 cap, const std::function<bool (const char*, int)>& take)
{
    auto result = connection.getTotalLength() > cap ? Read::tooLarge : Read::complete;
    juce::HeapBlock<char> piece (pieceBytes);
    juce::int64 sum = 0;

    // Looks at the exit flag before every piece; a read blocked on a slow
    // server is ended by the destructor cancelling the stream.
    while (result == Read::complete && ! threadShouldExit())
    {
        const auto n = connection.read (piece, pieceBytes);

        if (n < 1)
            break;

        if (sum + n > cap)
            result = Read::tooLarge;
        else if (! take (piece, n))
            result = Read::refused;

        sum += n;
    }

    connection.close();
    return threadShouldExit() ? Read::stopped : result;
}

void Updater::install (const UpdateManifest& manifest)
{
    PassFolder pass (PassFolder::baseFolder());

    if (pass.folder == juce::File())
    {
        fail (texts::cantWrite);
        return;
    }

    juce::MemoryBlock package;

    if (download (manifest, pass.folder, package) != Outcome::done)
        return;

    setStatus (UpdateState::installing, texts::verifying);
    reachStep (UpdaterSeams::Step::verify);

    const auto stopRequested = [this] { return threadShouldExit(); };
    const auto digest = PackageVerifier::sha256Hex (package, stopRequested);

    if (threadShouldExit())
        return;

    if (digest != manifest.sha256)
    {
        fail (texts::damaged);
        return;
    }

    if (! PackageVerifier::verifySignature (manifest.sha256, manifest.sig, publicKey))
    {
        fail (texts::badSignature);
        return;
    }

    if (seams.afterVerify != nullptr)
        seams.afterVerify (pass.folder);

    setStatus (UpdateState::installing, texts::installing);

    // Unpacked from the verified bytes in memory, never from the file on
    // disk, which anything else could have changed since.
    const auto unpacked = pass.folder.getChildFile ("unpacked");
    reachStep (UpdaterSeams::Step::unpack);

    if (! PackageUnpacker::unpack (package, unpacked, stopRequested))
    {
        if (! threadShouldExit())
            fail (texts::cantUnpack);

        return;
    }

    const auto installer = PackageUnpacker::findInstaller (unpacked);

    if (installer == juce::File())
    {
        fail (texts::noInstaller);
        return;
    }

    if (! startInstaller (manifest, installer))
    {
        if (! threadShouldExit())
            fail (texts::cantStart);

        return;
    }

    progress = 1.0f;
    setStatus (UpdateState::installerStarted,
               "The installer for " + manifest.version + " has started - follow it, then restart your DAW.");
}

Updater::Outcome Updater::download (const UpdateManifest& manifest, const juce::File& passFolder,
                                    juce::MemoryBlock& package)
{
    const auto stopOrFail = [this] (const char* text)
    {
        connection.close();

        if (threadShouldExit())
            return Outcome::stopped;

        fail (text);
        return Outcome::failed;
    };

    if (! connection.open (manifest.url, packageTimeoutMs, seams.allowLoopbackHttp))
        return stopOrFail (texts::downloadFailed);

    // The pass folder is new, so this never appends to an older file.
    juce::FileOutputStream file (passFolder.getChildFile ("update.zip"), fileBufferBytes);

    if (! file.openedOk())
        return stopOrFail (texts::cantWrite);

    juce::MemoryOutputStream memory (package, false);
    const auto total = connection.getTotalLength();
    juce::int64 sum = 0;

    const auto read = readAnswer (packagePieceBytes, (juce::int64) seams.maxPackageBytes,
                                  [&] (const char* data, int n)
                                  {
                                      if (! file.write (data, (size_t) n) || ! memory.write (data, (size_t) n))
                                          return false;

                                      sum += n;

                                      // A server whose announced length is too small
                                      // never pushes the bar past its end.
                                      if (total > 0)
                                          progress = (float) juce::jlimit (0.0, 1.0, (double) sum / (double) total);

                                      return true;
                                  });

    if (read == Read::stopped)
        return Outcome::stopped;

    if (read == Read::tooLarge)
        return stopOrFail (texts::downloadFailed);

    file.flush();
    memory.flush();

    if (read == Read::refused || file.getStatus().failed())
        return stopOrFail (texts::cantWrite);

    return Outcome::done;
}

bool Updater::startInstaller (const UpdateManifest& manifest, const juce::File& installer)
{
    const auto target = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile (juce::File::createLegalFileName ("TALVEREN-Setup-" + manifest.version + ".exe"));

    if (target.exists() && ! target.deleteFile())
        return false;

    reachStep (UpdaterSeams::Step::copy);

    if (! PackageUnpacker::copyFile (installer, target, [this] { return threadShouldExit(); }))
        return false;

    reachStep (UpdaterSeams::Step::start);

    // A host closing the plug-in during the copy gets no installer started
    // behind its back; the copy goes, as a half one would.
    if (threadShouldExit())
    {
        target.deleteFile();
        return false;
    }

    return seams.startInstaller != nullptr
        && seams.startInstaller (target);
}

void Updater::reachStep (UpdaterSeams::Step step)
{
    if (seams.stepStarted != nullptr)
        seams.stepStarted (step);
}
} // namespace tv
