// Whole update passes against a loopback server: the good path, every
// hostile answer the updater must refuse, and the test hook that changes
// the download on disk after it was verified.

#include "UpdaterTestSupport.h"

using namespace updatertest;

namespace
{
// Runs complete passes of a real Updater and judges them by the final state, the status text, the
// server's request counts and the recorded installer starts. A test usually serves a package and
// manifest, adjusts seams or answers, runs the pass until its thread has ended, and then checks.
// That wait matters, because the tests read the fixture's records without taking its lock. The
// fixture's startInstaller seam only records the file, so no installer is executed. The texts
// below are compared word for word, so a change of wording in the updater has to be made here too.
const char* const unreachable = "Update server not reachable. Check your internet connection.";
const char* const invalidInfo = "Update info on the server is invalid.";
const char* const downloadFailed = "Download failed.";
const char* const damaged = "Download is damaged (checksum mismatch). Nothing was changed.";
const char* const badSignature = "Update signature is not valid. Nothing was changed.";
const char* const cantUnpack = "Couldn't unpack the update.";
const char* const noInstaller = "The update package contains no installer.";
const char* const noChannel = "This build has no update channel, so it cannot check for updates.";
} // namespace

// The subclass only gives these tests their own suite name. GoogleTest builds a new fixture for
// each test, so the server, scratch folders, updater and records start fresh.
class UpdaterPass : public UpdaterFixture {};

// Three passes run on one updater, so the recorded states and texts pile up across them and are
// checked as one sequence at the end.
TEST_F (UpdaterPass, GoodPathFromUpToDateToInstallerStarted)
{
    // The server announces the running version: up to date.
    servePackage (goodPackage(), "1.1.2");
    // Install is requested on purpose: with the same version announced, even an installing pass
    // must stop at upToDate.
    runPass (true);
    EXPECT_EQ (updater->state.load(), tv::UpdateState::upToDate);
    EXPECT_EQ (updater->getStatusText(), "You have the latest version (1.1.2).");

    // A newer one, check only: available, nothing downloaded.
    servePackage (goodPackage());
    runPass (false);
    EXPECT_EQ (updater->state.load(), tv::UpdateState::updateAvailable);
    EXPECT_EQ (updater->getStatusText(), "Version 1.2.0 is available.");
    EXPECT_EQ (updater->getLatestVersion(), "1.2.0");
    // The count covers both passes so far, so the up-to-date pass didn't fetch the package either.
    EXPECT_EQ (server.requestsFor (packagePath), 0);

    // Install: downloading, verifying, installing, started.
    runPass (true);
    EXPECT_EQ (updater->state.load(), tv::UpdateState::installerStarted);
    EXPECT_EQ (updater->getStatusText(), "The installer for 1.2.0 has started - follow it, then restart your DAW.");
    EXPECT_EQ (updater->progress.load(), 1.0f);

    // The passes contribute 1, 2, then 1, 3, then 1, 4, 5, 5, 6. Texts share these indexes, so
    // texts[5] belongs to state 4 (downloading), and texts[6] and texts[7] are the two texts shown
    // during state 5.
    const std::vector<int> expectedStates { 1, 2, 1, 3, 1, 4, 5, 5, 6 };
    EXPECT_EQ (states, expectedStates);
    EXPECT_EQ (texts[5], "Downloading 1.2.0...");
    EXPECT_EQ (texts[6], "Verifying...");
    EXPECT_EQ (texts[7], "Installing...");

    ASSERT_EQ (started.size(), 1u);
    EXPECT_EQ (started[0], installerCopy());
    // These bytes were read inside the startInstaller call, so they show what the installer held
    // at that moment. The next line reads the file again to check that it outlives the pass.
    EXPECT_EQ (startedBytes[0], installerBytes());
    EXPECT_EQ (installerCopy().loadFileAsString(), installerBytes().toString());

    // The pass folder is gone; only the installer copy stays.
    EXPECT_EQ (scratch.temp().getChildFile ("TALVEREN-update").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (UpdaterPass, RedirectsAreFollowedWhenEveryHopIsAllowed)
{
    // Package address -> absolute redirect -> path-only redirect -> package.
    const auto package = goodPackage();
    // Has to come before the redirects are served: it also puts the package itself at packagePath,
    // and the redirect answer below then takes its place.
    servePackage (package);
    server.serve ("/cdn/real.zip", package);

    LoopbackServer::Answer first, second;
    first.status = 301;
    first.headers.set ("Location", server.url ("/hop/two"));
    second.status = 307;
    // With no scheme or host, the updater has to resolve this against the address of the hop that
    // sent it.
    second.headers.set ("Location", "/cdn/real.zip");
    server.serve (packagePath, first);
    server.serve ("/hop/two", second);

    runPass (true);
    EXPECT_EQ (updater->state.load(), tv::UpdateState::installerStarted);
    EXPECT_EQ (server.requestsFor ("/cdn/real.zip"), 1);
    ASSERT_EQ (started.size(), 1u);
    EXPECT_EQ (startedBytes[0], installerBytes());
}

TEST_F (UpdaterPass, StartWhileRunningIsIgnored)
{
    // A manifest that takes a moment to arrive keeps the first pass running.
    servePackage (goodPackage());
    LoopbackServer::Answer slow;
    // The signature "00" isn't valid, but a check-only pass ends at updateAvailable without
    // looking at it. If the second start had turned this into an installing pass, the package
    // would be requested and the count below would not be 0.
    slow.body = bytesOf (manifestJson ("1.2.0", server.url (packagePath), tv::PackageVerifier::sha256Hex (goodPackage()), "00"));
    slow.stallMs = 500;
    server.serve (manifestPath, slow);

    updater->start (false);
    // Makes sure the first pass is under way before the second start. The 500 ms stall then keeps
    // it waiting for its manifest while that call is made.
    ASSERT_TRUE (server.waitForRequest (manifestPath, 5000));
    updater->start (true); // ignored: the running pass stays check-only
    ASSERT_TRUE (waitUntilEnded (*updater, 20000));

    EXPECT_EQ (updater->state.load(), tv::UpdateState::updateAvailable);
    EXPECT_EQ (server.requestsFor (packagePath), 0);
    // Exactly one pass was recorded: checking, then available. A second one would add another 1.
    EXPECT_EQ (states, (std::vector<int> { 1, 3 }));
}

TEST_F (UpdaterPass, UnknownLengthKeepsProgressAtZeroUntilTheInstallerStarts)
{
    auto package = goodPackage();
    servePackage (package);
    LoopbackServer::Answer noLength;
    noLength.body = package;
    // -1 sends the body without announcing a length, so the updater has no total to work out a
    // fraction from.
    noLength.announcedLength = -1;
    server.serve (packagePath, noLength);

    runPass (true);
    EXPECT_EQ (updater->state.load(), tv::UpdateState::installerStarted);
    // Captured inside startInstaller, before the pass sets the final 1.0. The field starts at -1,
    // so 0.0 also shows that the seam ran.
    EXPECT_EQ (progressAtStart, 0.0f);
    EXPECT_EQ (updater->progress.load(), 1.0f);
}

TEST_F (UpdaterPass, TooSmallAnnouncedLengthKeepsProgressWithinRange)
{
    // A server that says fewer bytes than it sends: whatever the client does
    // with the excess, the bar never passes its end.
    const auto package = makeZip ({ { "setup.exe", juce::MemoryBlock (300000, true) } });
    servePackage (package);
    LoopbackServer::Answer lying;
    lying.body = package;
    // The manifest describes the whole package, but only a third of its length is announced.
    // Dividing all the received bytes by this number would give a progress of about 3.
    lying.announcedLength = (juce::int64) package.getSize() / 3;
    // Small pieces with pauses stretch the download: 300,000 stored bytes need at least 19 pieces
    // of 16,384, which gives the loop below time to see values in between.
    lying.pieceBytes = 16384;
    lying.pauseMs = 2;
    server.serve (packagePath, lying);

    // Started directly because runPass would block until the end, and progress has to be sampled
    // while the thread runs.
    updater->start (true);
    float highest = 0.0f;

    while (updater->isThreadRunning())
    {
        highest = juce::jmax (highest, updater->progress.load());
        juce::Thread::sleep (1);
    }

    EXPECT_LE (highest, 1.0f);
    EXPECT_GE (highest, 0.0f);
    expectFailure (damaged); // only the announced third arrived
}

// Each row runs an installing pass that has to end in failed with the given text. The package at
// packagePath is genuine, so rows that use it fail because of what their manifest says.
TEST_F (UpdaterPass, HostileAnswersFailWithTheirTextAndStartNothing)
{
    const auto package = goodPackage();
    const auto sha = tv::PackageVerifier::sha256Hex (package);
    const auto sig = tvsign::signDigest (sha, testKey (0).privateKey);
    const auto pkgUrl = server.url (packagePath);
    server.serve (packagePath, package);

    // A signed package with the given contents, served at its own path.
    int served = 0;
    // Signing with the accepted key carries the contents past the digest and signature checks, so
    // the failure has to come from unpacking or from the search for an installer. The counter
    // gives each package its own path because the whole table is built, and every package served,
    // before the first pass runs.
    const auto signedPackage = [&] (const juce::MemoryBlock& zip)
    {
        const auto path = "/pkg/signed" + juce::String (++served) + ".zip";
        server.serve (path, zip);
        const auto s = tv::PackageVerifier::sha256Hex (zip);
        return manifestJson ("1.2.0", server.url (path), s, tvsign::signDigest (s, testKey (0).privateKey));
    };

    LoopbackServer::Answer notFound;
    notFound.status = 404;
    notFound.body = bytesOf ("<html>not here</html>");
    server.serve ("/pkg/missing.zip", notFound);
    server.serve ("/updates/missing.json", notFound);

    LoopbackServer::Answer toHttp;
    toHttp.status = 302;
    toHttp.headers.set ("Location", "http://127.0.0.2:1/evil.zip");
    server.serve ("/pkg/redirect.zip", toHttp);
    LoopbackServer::Answer manifestToHttp = toHttp;
    manifestToHttp.headers.set ("Location", "http://example.invalid/updates/win.json");
    server.serve ("/updates/redirect.json", manifestToHttp);

    // The bytes 0xff and 0xfe can't occur in valid UTF-8. The array has no closing zero, so it is
    // served with its explicit size and not as a string.
    const unsigned char notUtf8[] = { '{', '"', 0xff, 0xfe, 0xc3, '"', '}' };
    server.serve ("/updates/binary.json", juce::MemoryBlock (notUtf8, sizeof (notUtf8)));

    LoopbackServer::Answer truncated;
    truncated.body = package;
    truncated.body.setSize (package.getSize() / 2);
    // Half of the body is sent under the full length. The row expects the checksum text and not
    // "Download failed.", so a download that is cut short is left to the digest check.
    truncated.announcedLength = (juce::int64) package.getSize();
    server.serve ("/pkg/truncated.zip", truncated);

    const auto outsideFile = scratch.temp().getChildFile ("outside-target.exe");
    ASSERT_TRUE (outsideFile.replaceWithText ("outside"));
    const auto linkZip = makeLinkZip (outsideFile, scratch.temp());

    struct Case
    {
        const char* what;
        juce::String manifest;   // served at the manifest path unless manifestAt is set
        const char* text;
        // Rows with three values leave this null and have their manifest served at manifestPath.
        // The three rows that set it use an answer served above, and their empty manifest text is
        // never sent.
        const char* manifestAt = nullptr;
    };

    // The expected text shows which stage refused the row. A digest of the wrong length is invalid
    // info, while a well-formed but wrong one is damage. In "wrong digest" the signature doesn't
    // match the announced digest either, yet damage is expected, so the digest has to be compared
    // before the signature.
    const Case cases[] = {
        { "sha with 63 digits", manifestJson ("1.2.0", pkgUrl, sha.substring (1), sig), invalidInfo },
        { "sha with 65 digits", manifestJson ("1.2.0", pkgUrl, sha + "0", sig), invalidInfo },
        { "wrong digest",       manifestJson ("1.2.0", pkgUrl, tv::PackageVerifier::sha256Hex (bytesOf ("x")), sig), damaged },
        { "missing sig",        manifestJson ("1.2.0", pkgUrl, sha, ""), badSignature },
        { "wrong sig",          manifestJson ("1.2.0", pkgUrl, sha, "1234abcd"), badSignature },
        { "sig zero",           manifestJson ("1.2.0", pkgUrl, sha, "0"), badSignature },
        { "negative sig",       manifestJson ("1.2.0", pkgUrl, sha, "-" + sig), badSignature },
        { "sig without hex",    manifestJson ("1.2.0", pkgUrl, sha, "xyz"), badSignature },
        { "another key's sig",  manifestJson ("1.2.0", pkgUrl, sha, tvsign::signDigest (sha, testKey (1).privateKey)), badSignature },
        { "not JSON",           "<html>maintenance</html>", invalidInfo },
        { "missing url",        "{\"version\":\"1.2.0\",\"sha256\":\"" + sha + "\",\"sig\":\"" + sig + "\"}", invalidInfo },
        { "manifest 404",       {}, unreachable, "/updates/missing.json" },
        { "package 404",        manifestJson ("1.2.0", server.url ("/pkg/missing.zip"), sha, sig), downloadFailed },
        { "manifest redirect to http", {}, unreachable, "/updates/redirect.json" },
        { "package redirect to http",  manifestJson ("1.2.0", server.url ("/pkg/redirect.zip"), sha, sig), downloadFailed },
        { "file url",           manifestJson ("1.2.0", "file://" + scratch.temp().getChildFile ("x.zip").getFullPathName(), sha, sig), downloadFailed },
        { "plain http elsewhere", manifestJson ("1.2.0", "http://example.invalid/p.zip", sha, sig), downloadFailed },
        { "no installer",       signedPackage (makeZip ({ { "readme.txt", bytesOf ("no exe here") } })), noInstaller },
        { "entry outside",      signedPackage (makeZip ({ { "../setup.exe", installerBytes() } })), cantUnpack },
        { "symlink entry",      signedPackage (linkZip), cantUnpack },
        { "not a zip",          signedPackage (bytesOf ("signed, but not an archive")), cantUnpack },
        { "truncated download", manifestJson ("1.2.0", server.url ("/pkg/truncated.zip"), sha, sig), damaged },
        { "oversized manifest", manifestJson ("1.2.0", pkgUrl, sha, sig + juce::String::repeatedString (" ", 70000)), invalidInfo },
        { "deeply nested JSON", juce::String::repeatedString ("[", 60000), invalidInfo },
        { "manifest not UTF-8", {}, invalidInfo, "/updates/binary.json" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        states.clear();
        // The manifest address is passed to the constructor, so each row needs its own updater. A
        // new one also can't pass on the failed state left by the row before.
        updater = std::make_unique<tv::Updater> (server.url (c.manifestAt != nullptr ? c.manifestAt : manifestPath),
                                                 "1.1.2", testKey (0).publicKey);
        // The seams belong to the updater object, so they have to be set again on each new one.
        // The started list is deliberately kept, and expectFailure therefore notices a start from
        // any earlier row.
        useTestSeams (*updater);

        if (c.manifestAt == nullptr)
            server.serve (manifestPath, c.manifest);

        runPass (true);
        expectFailure (c.text);
        EXPECT_FALSE (installerCopy().exists());
        EXPECT_EQ (scratch.temp().getChildFile ("setup.exe").exists(), false);
        // The working folder has to be emptied after a failed pass as well as after a good one.
        EXPECT_EQ (scratch.temp().getChildFile ("TALVEREN-update").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }

    // The link row must not have written through the link to its target.
    EXPECT_EQ (outsideFile.loadFileAsString(), "outside");
}

// The package, digest and signature are all good here, which leaves the version text as the only
// reason to refuse.
TEST_F (UpdaterPass, VersionTextsThatCouldReachACommandAreRefused)
{
    const auto package = goodPackage();
    const auto sha = tv::PackageVerifier::sha256Hex (package);
    const auto sig = tvsign::signDigest (sha, testKey (0).privateKey);
    server.serve (packagePath, package);

    // Four texts carry shell syntax or a line break. The 200 nines are plain digits and have to be
    // refused for their length alone.
    const juce::String versions[] = { "9$(touch X)", "9.0\ntouch X", juce::String::repeatedString ("9", 200),
                                      "9 & touch X", "9`touch X`" };

    for (const auto& v : versions)
    {
        SCOPED_TRACE (v);
        server.serve (manifestPath, manifestJson (v, server.url (packagePath), sha, sig));
        runPass (true);
        expectFailure (invalidInfo);
    }

    // The refusal has to come while the manifest is read, before any download.
    EXPECT_EQ (server.requestsFor (packagePath), 0);
    // A shell that ran "touch X" from one of these texts would leave this file in the working
    // directory.
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory().getChildFile ("X").exists(), false);
    EXPECT_EQ (scratch.temp().findChildFiles (juce::File::findFilesAndDirectories, true).size(), 0);
}

TEST_F (UpdaterPass, RewritingTheDownloadAfterVerificationChangesNothingInstalled)
{
    servePackage (goodPackage());
    // A valid archive with the same entry name, so an updater that read the file again would
    // unpack it without trouble, and the byte comparison at the end would show "MZ evil".
    const auto evil = makeZip ({ { "setup.exe", bytesOf ("MZ evil") } });
    int hookCalls = 0;

    updater->seams.afterVerify = [&] (const juce::File& passFolder)
    {
        ++hookCalls;
        const auto download = passFolder.getChildFile ("update.zip");
        // If the download weren't there, replaceWithData would simply create a new file and the
        // test would prove nothing.
        EXPECT_TRUE (download.existsAsFile());
        EXPECT_TRUE (download.replaceWithData (evil.getData(), evil.getSize()));
    };

    runPass (true);
    // Without this count the test would also pass if the hook were never called.
    EXPECT_EQ (hookCalls, 1);
    EXPECT_EQ (updater->state.load(), tv::UpdateState::installerStarted);
    ASSERT_EQ (started.size(), 1u);
    EXPECT_EQ (startedBytes[0], installerBytes());
}

TEST_F (UpdaterPass, PackagesBeyondTheCapFailAsDownloadFailed)
{
    updater->seams.maxPackageBytes = 4096;
    // Stored without compression, so the archive stays above 20,000 bytes. Deflated zeros would
    // shrink below the 4,096-byte cap.
    const auto big = makeZip ({ { "setup.exe", juce::MemoryBlock (20000, true) } });
    ASSERT_GT (big.getSize(), 4096u);

    // Announced too large, and too large without any announcement.
    for (const auto announced : { (juce::int64) -2, (juce::int64) -1 })
    {
        servePackage (big);
        LoopbackServer::Answer a;
        a.body = big;
        // With -2 the real size is announced, so it is known to be too large from the start. With
        // -1 nothing is announced, and the cap has to be applied to the bytes as they arrive.
        a.announcedLength = announced;
        server.serve (packagePath, a);
        runPass (true);
        expectFailure (downloadFailed);
    }
}

TEST (UpdaterWithoutChannel, NeverStartsAPassAndSaysTheBuildHasNoChannel)
{
    // Either half missing is no channel: a server whose packages nothing can
    // verify would only fail after a full download.
    ScratchFolders scratch (false);
    LoopbackServer server;
    server.serve ("/updates/win.json", juce::String ("{}"));

    struct Case { const char* what; juce::String url, key; };
    const Case cases[] = {
        { "neither", {}, {} },
        { "no key", server.url ("/updates/win.json"), {} },
        { "no server", {}, testKey (0).publicKey },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        tv::Updater updater (c.url, "1.1.2", c.key);
        // Plain http to the test server is allowed, so a missing half of the channel is the only
        // reason left not to start.
        updater.seams.allowLoopbackHttp = true;
        EXPECT_FALSE (updater.hasChannel());

        for (const bool install : { false, true })
        {
            updater.start (install);
            // No wait is needed: start has to return with the failure already set and no thread
            // running.
            EXPECT_FALSE (updater.isThreadRunning());
            EXPECT_EQ (updater.state.load(), tv::UpdateState::failed);
            EXPECT_EQ (updater.getStatusText(), noChannel);
        }
    }

    // Covers all six starts, two for each of the three rows, including the row that has a server
    // address but no key.
    EXPECT_EQ (server.requestsFor ("/updates/win.json"), 0);
    // The opposite case, with both halves present, so a hasChannel that always answered false
    // would fail here.
    EXPECT_TRUE (tv::Updater (server.url ("/updates/win.json"), "1.1.2", testKey (0).publicKey).hasChannel());
}
