// Destroying an updater (or the processor that owns one) returns at once
// wherever its pass is: waiting on a slow server (the network stream is
// cancelled), or hashing, unpacking, copying or starting a large package
// (each works in pieces that look at the exit flag). The thread ends by
// itself, never killed (a killed thread inside libcurl would abort this
// whole test process).

#include "processor/TalverenProcessor.h"
#include "UpdaterTestSupport.h"
#include "update/PassFolder.h"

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

TEST_F (UpdaterShutdown, DestroyAtEachStepAfterTheDownloadReturnsWithinASecond)
{
    using Step = tv::UpdaterSeams::Step;
    constexpr size_t mib = 1 << 20;

    // The hash needs many package bytes; unpacking and copying need one
    // large entry, which deflates to almost nothing (zeros) so that the
    // download stays short.
    struct Case { const char* what; Step step; size_t installerBytes; int compression; };
    const Case cases[] = {
        { "verify a 384 MiB package",   Step::verify, 384 * mib, 0 },
        { "unpack a 512 MiB entry",     Step::unpack, 512 * mib, 1 },
        { "copy a 512 MiB installer",   Step::copy,   512 * mib, 1 },
        { "start the installer",        Step::start,  1 * mib,   1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        {
            const auto package = makeZip ({ { "setup.exe", juce::MemoryBlock (c.installerBytes, true) } }, c.compression);
            servePackage (package);
        }

        updater = std::make_unique<tv::Updater> (server.url (manifestPath), "1.1.2", testKey (0).publicKey);
        useTestSeams (*updater);
        updater->seams.maxPackageBytes = 600 * mib;
        started.clear();

        // Destroyed as the step begins, so the stop arrives inside it; the
        // start is a single call, so it must see the stop before it runs.
        juce::WaitableEvent reached (true);
        auto* u = updater.get();
        updater->seams.stepStarted = [&reached, u, &c] (Step s)
        {
            if (s != c.step)
                return;

            reached.signal();

            if (s == Step::start)
                for (int i = 0; i < 5000 && ! u->threadShouldExit(); ++i)
                    juce::Thread::sleep (1);
        };

        updater->start (true);
        while (! reached.wait (10) && updater->isThreadRunning()) {}
        ASSERT_TRUE (reached.wait (0)) << "the step was never reached: " << updater->getStatusText();
        EXPECT_LT (destroyTimed (updater), 1000.0);
        EXPECT_TRUE (started.empty());
        EXPECT_FALSE (installerCopy().exists());
        EXPECT_EQ (tv::PassFolder::baseFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}
