// Leftovers of earlier passes: a pass folder whose pass is gone (its lock
// file free, as a crashed or killed host leaves it) is removed by the next
// pass of any instance; a folder that a live pass holds never is, in this
// process or another.

#include "UpdaterTestSupport.h"
#include "update/PassFolder.h"

using namespace updatertest;

namespace
{
/** A pass folder as a pass that died left it: lock file, download, unpacked installer. */
juce::File leftover (const juce::File& base, const juce::String& name, bool withLock)
{
    const auto folder = base.getChildFile (name);
    folder.getChildFile ("unpacked").createDirectory();
    folder.getChildFile ("update.zip").replaceWithText ("PK partial download");
    folder.getChildFile ("unpacked/setup.exe").replaceWithText ("MZ");

    if (withLock)
        folder.getChildFile (tv::PassFolder::lockFileName).create();

    return folder;
}
} // namespace

TEST (PassFolder, RemovesOnlyWhatNoLivePassHolds)
{
    ScratchFolders scratch (false);
    const auto base = tv::PassFolder::baseFolder();
    const auto now = juce::Time::getCurrentTime();
    const auto daysAgo = [now] (double d) { return now - juce::RelativeTime::days (d); };

    const auto stale = leftover (base, "pass-stale", true);
    const auto staleLockless = leftover (base, "pass-old-lockless", false);
    staleLockless.setLastModificationTime (daysAgo (2.0));
    // Without a lock file a folder may be a pass between making its folder
    // and its lock: a recent one stays.
    const auto freshLockless = leftover (base, "pass-new-lockless", false);
    freshLockless.setLastModificationTime (daysAgo (0.5));
    // Not ours to judge: anything that is not a pass folder.
    const auto other = leftover (base, "other", true);
    other.setLastModificationTime (daysAgo (30.0));

    // A live pass, and a recent live one whose folder is days old.
    tv::PassFolder live (base);
    ASSERT_TRUE (live.folder.isDirectory());
    live.folder.getChildFile ("update.zip").replaceWithText ("PK downloading");
    tv::PassFolder liveOld (base);
    ASSERT_TRUE (liveOld.folder.isDirectory());
    liveOld.folder.setLastModificationTime (daysAgo (3.0));

    tv::PassFolder::removeStale (base, now, [] { return false; });

    EXPECT_FALSE (stale.exists());
    EXPECT_FALSE (staleLockless.exists());
    EXPECT_TRUE (freshLockless.getChildFile ("update.zip").existsAsFile());
    EXPECT_TRUE (other.getChildFile ("update.zip").existsAsFile());
    EXPECT_EQ (live.folder.getChildFile ("update.zip").loadFileAsString(), "PK downloading");
    EXPECT_TRUE (liveOld.folder.getChildFile (tv::PassFolder::lockFileName).existsAsFile());

    // A stop request ends the sweep before it touches anything.
    const auto another = leftover (base, "pass-another", true);
    tv::PassFolder::removeStale (base, now, [] { return true; });
    EXPECT_TRUE (another.exists());
}

TEST (PassFolder, ALockEndsWithItsHolder)
{
    ScratchFolders scratch (false);
    const auto base = tv::PassFolder::baseFolder();
    juce::File folder;
    {
        tv::PassFolder pass (base);
        folder = pass.folder;
        ASSERT_TRUE (folder.isDirectory());

        // Held: nobody else takes it, nor can a second pass make its lock.
        tv::PassLock other;
        EXPECT_FALSE (other.takeOver (folder.getChildFile (tv::PassFolder::lockFileName)));
        EXPECT_FALSE (other.create (folder.getChildFile (tv::PassFolder::lockFileName)));
    }
    EXPECT_FALSE (folder.exists()); // an ended pass takes its folder along

    // A lock file nobody holds any more, as a killed process leaves it.
    const auto lockFile = leftover (base, "pass-dead", true).getChildFile (tv::PassFolder::lockFileName);
    tv::PassLock first, second;
    EXPECT_TRUE (first.takeOver (lockFile));
    EXPECT_FALSE (second.takeOver (lockFile));
    first.release();
    EXPECT_TRUE (second.takeOver (lockFile));
}

class UpdaterLeftovers : public UpdaterFixture {};

TEST_F (UpdaterLeftovers, APassRemovesADeadPassesFolderAndKeepsALiveOnesDownload)
{
    const auto base = tv::PassFolder::baseFolder();

    // Another instance mid-download, from a server of its own that trickles.
    LoopbackServer slowServer;
    const auto package = makeZip ({ { "setup.exe", juce::MemoryBlock (1 << 20, true) } });
    juce::String json, error;
    ASSERT_TRUE (tvsign::makeManifest (testKey (0), "1.2.0", slowServer.url (packagePath), package, json, error, true)) << error;
    slowServer.serve (manifestPath, json);
    LoopbackServer::Answer trickle;
    trickle.body = package;
    trickle.pieceBytes = 2000;
    trickle.pauseMs = 20;
    slowServer.serve (packagePath, trickle);

    auto other = std::make_unique<tv::Updater> (slowServer.url (manifestPath), "1.1.2", testKey (0).publicKey);
    other->seams.allowLoopbackHttp = true;
    other->seams.startInstaller = [] (const juce::File&) { return false; };
    other->start (true);
    ASSERT_TRUE (slowServer.waitForRequest (packagePath, 10000));
    juce::Thread::sleep (200);
    ASSERT_EQ (other->state.load(), tv::UpdateState::downloading);

    // This instance's check-only pass sweeps, and so does its install pass.
    for (const bool install : { false, true })
    {
        SCOPED_TRACE (install ? "install pass" : "check-only pass");
        const auto dead = leftover (base, "pass-" + juce::Uuid().toString(), true);
        servePackage (goodPackage());
        runPass (install);
        EXPECT_FALSE (dead.exists());

        const auto folders = base.findChildFiles (juce::File::findDirectories, false, "pass-*");
        ASSERT_EQ (folders.size(), 1);
        EXPECT_TRUE (folders[0].getChildFile ("update.zip").existsAsFile());
        EXPECT_EQ (other->state.load(), tv::UpdateState::downloading);
    }

    EXPECT_EQ (updater->state.load(), tv::UpdateState::installerStarted);
    other.reset();
    EXPECT_EQ (base.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
