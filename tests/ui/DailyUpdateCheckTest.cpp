// The update check that opening the editor runs at most once a day, against
// the updater and a loopback server (127.0.0.1 only).

#include "ui/ActionTestSupport.h"

#include "update/LoopbackServer.h"

namespace
{
// Each test opens an editor with a chosen stored check time, or with part of the update channel
// removed, and then looks for a check from several sides: the request count on the local server,
// the updater's thread and state, and the "lastUpdateCheck" setting. The fixture points the
// processor's updater at that server. A test that replaces the processor must call useServer again
// before it opens the editor, because the updater belongs to the processor.
constexpr juce::int64 hourMs = 3600000;
constexpr const char* manifestPath = "/updates/win.json";

class DailyUpdateCheckTest : public uitest::ControlsFixture
{
protected:
    DailyUpdateCheckTest() : ControlsFixture (false, false)
    {
        // A newer version on the loopback server.
        auto manifest = std::make_unique<juce::DynamicObject>();
        manifest->setProperty ("version", "9.9.9");
        manifest->setProperty ("url", server.url ("/pkg/update.zip"));
        manifest->setProperty ("sha256", juce::String::repeatedString ("a", 64));
        manifest->setProperty ("sig", "1");
        // release() gives up the unique_ptr's ownership, and the var then keeps the object alive
        // by reference count.
        server.serve (manifestPath, juce::JSON::toString (juce::var (manifest.release())));

        useServer (processor->updater);
    }

    // Works on any updater, so that a second or replaced processor can use the same server and its
    // request count.
    void useServer (tv::Updater& updater)
    {
        updater.manifestUrl = server.url (manifestPath);
        // Any key makes a channel; these checks never get to a package.
        updater.publicKey = "3," + juce::String::repeatedString ("c", 512);
        updater.seams.allowLoopbackHttp = true;
        // Reports failure without running anything, so no test can launch an installer.
        updater.seams.startInstaller = [] (const juce::File&) { return false; };
    }

    /** Waits until the updater's pass has ended. */
    bool waitForPass()
    {
        // Gives up after 500 waits of 10 ms, about 5 seconds. If no thread is running it returns
        // true at once, which is how the cases that expect no check get through.
        for (int i = 0; i < 500 && processor->updater.isThreadRunning(); ++i)
            juce::Thread::sleep (10);
        return ! processor->updater.isThreadRunning();
    }

    LoopbackServer server;
};

TEST_F (DailyUpdateCheckTest, StoredTimesTable)
{
    const auto now = juce::Time::currentTimeMillis();

    struct Case { const char* what; bool stored; juce::String value; bool checks; };
    // The 23 and 25 hour rows sit on either side of the one-day limit. The last value is the
    // lowest signed 64-bit number, so subtracting it directly from the current time would
    // overflow.
    const Case cases[] = {
        { "never checked", false, {}, true },
        { "empty value", true, "", true },
        { "not a number", true, "yesterday", true },
        { "an hour ago", true, juce::String (now - hourMs), false },
        { "23 hours ago", true, juce::String (now - 23 * hourMs), false },
        { "25 hours ago", true, juce::String (now - 25 * hourMs), true },
        // A time in the future would stop every check until that date.
        { "in ten days", true, juce::String (now + 240 * hourMs), true },
        { "a minute ahead", true, juce::String (now + 60000), true },
        { "negative", true, "-5", true },
        { "far past the 64-bit range", true, "-9223372036854775808", true },
    };

    for (const auto& c : cases)
    {
        // The editor has to go before the processor it belongs to. A new processor per case also
        // starts with an updater that has no result from the previous row.
        closeEditor();
        processor = std::make_unique<TalverenProcessor>();
        useServer (processor->updater);
        // The server outlives the cases and its count keeps growing, so each case compares against
        // its own starting count.
        const int requestsBefore = server.requestsFor (manifestPath);

        // Removes the time written by the previous case; otherwise "never checked" would find one.
        tv::settingsFile().deleteFile();
        if (c.stored)
            tv::writeSetting ("lastUpdateCheck", c.value);

        const auto opened = juce::Time::currentTimeMillis();
        openEditor();
        ASSERT_TRUE (waitForPass()) << c.what;

        const auto stored = tv::readSetting ("lastUpdateCheck");
        if (c.checks)
        {
            EXPECT_EQ (server.requestsFor (manifestPath), requestsBefore + 1) << c.what;
            EXPECT_EQ (processor->updater.state.load(), tv::UpdateState::updateAvailable) << c.what;
            // The stored time must fall between the opening and now, which shows that even a
            // future value was replaced.
            EXPECT_GE (stored.getLargeIntValue(), opened) << c.what;
            EXPECT_LE (stored.getLargeIntValue(), juce::Time::currentTimeMillis()) << c.what;

            tick();
            EXPECT_TRUE (content().aboutBtn.active) << c.what;
        }
        else
        {
            EXPECT_EQ (server.requestsFor (manifestPath), requestsBefore) << c.what;
            EXPECT_EQ (processor->updater.state.load(), tv::UpdateState::idle) << c.what;
            // A skipped check leaves the old time alone, so reopening often can't keep pushing the
            // next check back.
            EXPECT_EQ (stored, c.value) << c.what;
            tick();
            EXPECT_FALSE (content().aboutBtn.active) << c.what;
        }
    }
}

TEST_F (DailyUpdateCheckTest, OpeningTwiceWithinADayChecksOnce)
{
    openEditor();
    ASSERT_TRUE (waitForPass());
    EXPECT_EQ (server.requestsFor (manifestPath), 1);

    // Another instance too: the time is in the shared settings file.
    closeEditor();
    openEditor();
    auto other = std::make_unique<TalverenProcessor>();
    useServer (other->updater);
    std::unique_ptr<juce::AudioProcessorEditor> otherEditor (other->createEditorIfNeeded());
    // No pass is expected here, so there is nothing to wait for; the pause gives an unwanted
    // request time to arrive and be counted.
    juce::Thread::sleep (100);

    EXPECT_EQ (server.requestsFor (manifestPath), 1);
    EXPECT_FALSE (other->updater.isThreadRunning());
    otherEditor.reset();
}

TEST_F (DailyUpdateCheckTest, AFailedCheckWaitsADay)
{
    LoopbackServer::Answer down;
    down.status = 503;
    // Replaces the manifest that the constructor served at the same path.
    server.serve (manifestPath, down);
    openEditor();
    ASSERT_TRUE (waitForPass());
    EXPECT_EQ (processor->updater.state.load(), tv::UpdateState::failed);
    EXPECT_EQ (server.requestsFor (manifestPath), 1);

    // The time was written first: the next opening does not retry.
    closeEditor();
    openEditor();
    juce::Thread::sleep (100);
    EXPECT_EQ (server.requestsFor (manifestPath), 1);
    EXPECT_FALSE (processor->updater.isThreadRunning());
}

TEST_F (DailyUpdateCheckTest, ABuildWithoutAChannelNeverChecks)
{
    // Neither half alone is a channel.
    for (const bool keepServer : { false, true })
    {
        SCOPED_TRACE (keepServer ? "server without key" : "key without server");
        closeEditor();
        processor = std::make_unique<TalverenProcessor>();
        useServer (processor->updater);
        if (keepServer)
            processor->updater.publicKey = {};
        else
            processor->updater.manifestUrl = {};
        // With no stored time a check would be due, so only the incomplete channel can hold it
        // back.
        tv::settingsFile().deleteFile();

        openEditor();
        juce::Thread::sleep (100);
        EXPECT_FALSE (processor->updater.isThreadRunning());
        EXPECT_EQ (processor->updater.state.load(), tv::UpdateState::idle); // no failure shown
        // The plain zero works because each test gets its own fixture and server, and neither pass
        // of the loop may add a request.
        EXPECT_EQ (server.requestsFor (manifestPath), 0);
        // Nothing written that would hold back a build with a channel.
        EXPECT_TRUE (tv::readSetting ("lastUpdateCheck").isEmpty());
    }
}
} // namespace
