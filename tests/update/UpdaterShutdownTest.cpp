// Destroying an updater (or the processor that owns one) while its pass
// waits on a slow server returns at once: the network stream is cancelled
// and the thread ends by itself, never killed (a killed thread inside
// libcurl would abort this whole test process).

#include "processor/TalverenProcessor.h"
#include "UpdaterTestSupport.h"

using namespace updatertest;

namespace
{
/** A body that arrives a few bytes at a time, fast enough that the
    network library never gives up on it, slow enough never to end here. */
LoopbackServer::Answer trickle (const juce::MemoryBlock& body)
{
    LoopbackServer::Answer a;
    a.body = body;
    a.pieceBytes = 200;
    a.pauseMs = 50;
    return a;
}

/** Milliseconds taken to destroy p, also printed. */
template <typename T>
double destroyTimed (std::unique_ptr<T>& p)
{
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    p.reset();
    const auto ms = juce::Time::getMillisecondCounterHiRes() - t0;
    std::cout << "destroyed in " << ms << " ms\n";
    return ms;
}
} // namespace

class UpdaterShutdown : public UpdaterFixture
{
protected:
    /** A package that takes minutes to trickle out, behind a manifest for it. */
    void serveSlowPackage (tv::Updater& u)
    {
        const auto package = makeZip ({ { "setup.exe", juce::MemoryBlock (1 << 20, true) } });
        servePackage (package);
        server.serve (packagePath, trickle (package));
        u.start (true);
        ASSERT_TRUE (server.waitForRequest (packagePath, 10000)) << "the download never started";
        juce::Thread::sleep (300); // well inside the first 64 KiB piece
        ASSERT_EQ (u.state.load(), tv::UpdateState::downloading);
    }
};

TEST_F (UpdaterShutdown, DestroyWhileTheServerHasNotAnswered)
{
    LoopbackServer::Answer stalled;
    stalled.stallMs = 60000;
    server.serve (manifestPath, stalled);

    updater->start (false);
    ASSERT_TRUE (server.waitForRequest (manifestPath, 5000));
    juce::Thread::sleep (200);

    // With not a byte arriving, JUCE's curl loop notices the cancel only
    // when its wait for the socket ends, at most 980 ms later.
    EXPECT_LT (destroyTimed (updater), 1500.0);
}

TEST_F (UpdaterShutdown, DestroyDuringTheManifestRead)
{
    const auto sha = juce::String::repeatedString ("0", 64);
    auto json = manifestJson ("1.2.0", server.url (packagePath), sha, juce::String::repeatedString ("1", 40000));
    server.serve (manifestPath, trickle (bytesOf (json)));

    updater->start (false);
    ASSERT_TRUE (server.waitForRequest (manifestPath, 5000));
    juce::Thread::sleep (300);
    ASSERT_TRUE (updater->isThreadRunning());
    EXPECT_LT (destroyTimed (updater), 1000.0);
    EXPECT_EQ (states, (std::vector<int> { 1 })); // stopped silently
}

TEST_F (UpdaterShutdown, DestroyDuringTheDownload)
{
    serveSlowPackage (*updater);
    EXPECT_LT (destroyTimed (updater), 1000.0);
    EXPECT_EQ (states.back(), tv::UpdateState::downloading); // ends silently in state 4
    EXPECT_TRUE (started.empty());
}

TEST_F (UpdaterShutdown, DestroyingTheProcessorMidDownloadReturnsWithinASecond)
{
    auto processor = std::make_unique<TalverenProcessor>();
    auto& u = processor->updater;
    u.manifestUrl = server.url (manifestPath);
    u.publicKey = testKey (0).publicKey;
    useTestSeams (u);

    serveSlowPackage (u);
    EXPECT_LT (destroyTimed (processor), 1000.0);
}
