// The About panel: the version from the build's one version source, the
// name field kept in the settings file (scratch home), the card's click
// area, the status line, and the update button driving the real updater
// against a loopback server of this test's own (127.0.0.1 only).

#include "ui/ControlTestSupport.h"
#include "ui/UiTestSupport.h"
#include "update/UpdaterTestSupport.h"

#include "processor/Settings.h"
#include "tools/tvsign/ManifestSigner.h"

#include <mutex>

namespace
{
using tvui::AboutPanel;
using tvui::UpdBtn;
using uitest::clickAt;
using uitest::EditorFixture;

constexpr const char* manifestPath = "/updates/win.json";
constexpr const char* packagePath = "/pkg/update-1.2.0.zip";

/** Counts the repaints a component asks for: JUCE hands each to the
    component's cached image, which here only counts (it is owned by the
    component, so the count lives outside). */
struct RepaintCounter : juce::CachedComponentImage
{
    explicit RepaintCounter (int& countToUse) : count (countToUse) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}
    int& count;
};

class About : public EditorFixture
{
protected:
    About()
    {
        auto& updater = processor->updater;
        updater.manifestUrl = server.url (manifestPath);
        updater.publicKey = updatertest::testKey (0).publicKey;
        updater.seams.allowLoopbackHttp = true;
        updater.seams.startInstaller = [this] (const juce::File& installer)
        {
            const std::lock_guard<std::mutex> g (startedLock);
            started.push_back (installer);
            return true;
        };
        uitest::skipDailyCheck();
        openEditor();
        panel().setVisible (true);
    }

    ~About() override { processor->updater.waitForThreadToExit (20000); }

    AboutPanel& panel() { return content().aboutPanel; }
    UpdBtn& button() { return *panel().updateButton; }
    tv::Updater& updater() { return processor->updater; }

    /** Lets the message loop deliver what is pending (text-change messages). */
    static void pumpMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    void servePackage (const juce::MemoryBlock& package, const LoopbackServer::Answer& shape = {})
    {
        juce::String json, error;
        ASSERT_TRUE (tvsign::makeManifest (updatertest::testKey (0), "1.2.0", server.url (packagePath), package, json,
                                           error, true))
            << error;
        server.serve (manifestPath, json);
        auto answer = shape;
        answer.body = package;
        server.serve (packagePath, answer);
    }

    static juce::MemoryBlock package (int installerBytes)
    {
        juce::MemoryBlock installer;
        installer.setSize ((size_t) installerBytes);
        juce::Random random (3);
        for (size_t i = 0; i < installer.getSize(); ++i)
            installer[i] = (char) random.nextInt (256);
        return updatertest::makeZip ({ { "setup.exe", installer } });
    }

    void waitForPass() { ASSERT_TRUE (updater().waitForThreadToExit (20000)) << "the pass did not end"; }

    juce::Image snapshotButton() { return button().createComponentSnapshot (button().getLocalBounds(), false, 1.0f); }

    /** The status line the panel paints now. */
    AboutPanel::StatusLine status()
    {
        return AboutPanel::statusLine (*panel().palette, updater().state.load(), updater().getStatusText());
    }

    LoopbackServer server;
    std::mutex startedLock;
    std::vector<juce::File> started;
};

TEST_F (About, ItsPaintNeverAsksForAnotherAndTheTickRepaintsOnlyOnAChange)
{
    int repaints = 0;
    panel().setCachedComponentImage (new RepaintCounter (repaints));
    juce::Image canvas (juce::Image::ARGB, panel().getWidth(), panel().getHeight(), true);

    struct Row
    {
        int state;
        const char* text;
    };
    const Row rows[] = {
        { tv::UpdateState::idle, "" },
        { tv::UpdateState::failed, "Update server not reachable. Check your internet connection." },
        { tv::UpdateState::upToDate, "You have the latest version." },
        { tv::UpdateState::updateAvailable, "Version 1.2.0 is available." },
        { tv::UpdateState::installerStarted, "The installer is running." },
    };
    for (const auto& row : rows)
    {
        updater().setStatus (row.state, row.text);

        repaints = 0;
        juce::Graphics g (canvas);
        panel().paint (g);
        EXPECT_EQ (repaints, 0) << row.state;

        // The first step after the change repaints, the next ones do not;
        // one whose texture moved repaints the header alone.
        panel().tick (false);
        EXPECT_EQ (repaints, 1) << row.state;
        panel().tick (false);
        panel().tick (false);
        EXPECT_EQ (repaints, 1) << row.state;
        panel().tick (true);
        EXPECT_EQ (repaints, 2) << row.state;
    }

    // A new progress value is a change.
    updater().progress = 0.5f;
    repaints = 0;
    panel().tick (false);
    EXPECT_EQ (repaints, 1);
    updater().progress = 0.0f;

    panel().setCachedComponentImage (nullptr);
}

TEST_F (About, TheCardHidesWhatLiesUnderItsOpaqueAreaAtEveryScale)
{
    // Painted over white and over black, the panel gives the same pixels
    // wherever its opaque area holds the whole pixel: nothing under it can
    // show there, so what lies under it need not be painted.
    updater().setStatus (tv::UpdateState::failed, "Update server not reachable. Check your internet connection.");
    for (const float scale : { 0.5f, 0.75f, 1.0f, 1.25f })
    {
        const auto paintOver = [&] (juce::Colour under)
        {
            juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) panel().getWidth() * scale),
                               (int) std::ceil ((float) panel().getHeight() * scale), true);
            juce::Graphics g (image);
            g.fillAll (under);
            g.addTransform (juce::AffineTransform::scale (scale));
            panel().paintEntireComponent (g, false);
            return image;
        };
        const auto overWhite = paintOver (juce::Colours::white), overBlack = paintOver (juce::Colours::black);
        int checked = 0, differ = 0;
        for (const auto& area : panel().opaqueArea())
        {
            const auto r = area.toFloat() * scale;
            for (int y = (int) std::ceil (r.getY()); y < (int) std::floor (r.getBottom()); ++y)
                for (int x = (int) std::ceil (r.getX()); x < (int) std::floor (r.getRight()); ++x, ++checked)
                    differ += overWhite.getPixelAt (x, y) != overBlack.getPixelAt (x, y) ? 1 : 0;
        }
        EXPECT_GT (checked, 100000 * scale * scale) << scale;
        EXPECT_EQ (differ, 0) << scale;
    }
}

TEST_F (About, WhatTheCardHidesIsNeitherRepaintedNorPaintedByTheBand)
{
    auto& c = content();
    editor->createComponentSnapshot (editor->getLocalBounds()); // the backdrop's accents are the mood's now
    c.tick (1.0f / 30.0f); // and what the first tick sees is seen
    int flowRepaints = 0;
    c.flowSeg.setCachedComponentImage (new RepaintCounter (flowRepaints));
    flowRepaints = 0; // the counter's own arrival
    const auto texture = [&]
    {
        c.tick (1.0f / 30.0f);
        c.tick (1.0f / 30.0f);
    };

    // The flow field lies wholly under the card: its texture frames are not
    // repainted while the panel is open, and are once it is closed.
    texture();
    texture();
    EXPECT_EQ (flowRepaints, 0);
    panel().setVisible (false);
    texture();
    EXPECT_GT (flowRepaints, 0);
    c.flowSeg.setCachedComponentImage (nullptr);

    // The band draws nothing where the card hides it, and all of itself
    // when the panel is closed.
    const auto paintBand = [&]
    {
        juce::Image image (juce::Image::ARGB, c.moodBand.getWidth(), c.moodBand.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff123456));
        c.moodBand.paint (g);
        return image;
    };
    const auto marked = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y) == juce::Colour (0xff123456) ? 1 : 0;
        return count;
    };
    EXPECT_TRUE (c.hiddenByAbout (c.moodBand).isEmpty());
    const auto closed = paintBand();
    panel().setVisible (true);
    const auto hidden = c.hiddenByAbout (c.moodBand);
    ASSERT_FALSE (hidden.isEmpty());
    const auto open = paintBand();
    for (const auto& area : hidden)
    {
        EXPECT_EQ (marked (open, area), area.getWidth() * area.getHeight()) << area.toString();
        EXPECT_EQ (marked (closed, area), 0) << area.toString();
    }
}

TEST_F (About, VersionComesFromTheBuildsOneVersionSource)
{
    EXPECT_EQ (AboutPanel::versionText(), "VERSION " + updater().currentVersion);
    EXPECT_EQ (AboutPanel::versionText(), juce::String ("VERSION ") + TV_VERSION_STRING);
}

TEST_F (About, NameIsStoredTrimmedAndReloadWritesNothing)
{
    auto& name = panel().nameEditor;
    EXPECT_TRUE (name.isEmpty()); // no settings file yet
    EXPECT_EQ (name.getTextToShowWhenEmpty(), "Your name");

    name.insertTextAtCaret ("  Ada Lovelace  ");
    pumpMessages();
    EXPECT_EQ (tv::readSetting ("name"), "Ada Lovelace");

    // Line breaks from a paste never reach the file as extra settings.
    tv::writeSetting ("scale", "0.75");
    name.selectAll();
    name.insertTextAtCaret ("Bob\r\nscale=1.25");
    pumpMessages();
    EXPECT_EQ (tv::readSetting ("scale"), "0.75");
    EXPECT_EQ (tv::readSetting ("name"), "Bob  scale=1.25");
    juce::StringArray lines;
    lines.addLines (tv::settingsFile().loadFileAsString());
    EXPECT_TRUE (lines.contains ("name=Bob  scale=1.25"));
    EXPECT_TRUE (lines.contains ("scale=0.75"));
    EXPECT_FALSE (lines.contains ("scale=1.25"));

    // Another instance stored a name: the panel shows it and writes nothing back.
    tv::writeSetting ("name", "Grace");
    const auto file = tv::settingsFile();
    const auto before = file.loadFileAsString();
    const auto stamp = juce::Time (2001, 0, 1, 0, 0);
    file.setLastModificationTime (stamp);

    panel().reloadName();
    pumpMessages();
    EXPECT_EQ (name.getText(), "Grace");
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (file.getLastModificationTime(), stamp);

    // Reopening the editor shows the stored name too.
    openEditor();
    EXPECT_EQ (panel().nameEditor.getText(), "Grace");
}

TEST_F (About, ClicksInsideTheCardKeepItOpen)
{
    ASSERT_EQ (panel().getWidth(), 1040);
    const auto x0 = 250.0f;
    EXPECT_EQ (panel().cardBounds(), juce::Rectangle<float> (x0, 110.0f, 540.0f, 500.0f));

    struct Row
    {
        const char* what;
        float x, y;
        bool staysOpen;
    };
    const Row rows[] = {
        { "empty part of the card",  x0 + 20.0f,   300.0f, true },
        { "top left corner",         x0,           110.0f, true },
        { "last pixel of the card",  x0 + 539.9f,  609.9f, true },
        { "y 610",                   x0 + 200.0f,  610.0f, false },
        { "x0 + 540",                x0 + 540.0f,  300.0f, false },
        { "above the card",          x0 + 200.0f,  109.9f, false },
        { "left of the card",        x0 - 0.1f,    300.0f, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        panel().setVisible (true);
        clickAt (panel(), { row.x, row.y });
        EXPECT_EQ (panel().isVisible(), row.staysOpen);
    }
}

TEST_F (About, NameFieldAndButtonSitInTheCard)
{
    EXPECT_EQ (panel().nameEditor.getBounds(), juce::Rectangle<int> (290, 356, 460, 38));
    EXPECT_EQ (button().getBounds(), juce::Rectangle<int> (290, 446, 460, 42));
}

TEST (AboutTexts, StatusLineAndButtonLabelByState)
{
    tvui::Palette palette;
    palette.accent = { juce::Colour (0xff3366cc), juce::Colour (0xff112233), juce::Colour (0xffaabbcc) };
    const juce::String idle ("One click: download, verify and install. Then reopen TALVEREN.");

    struct Row
    {
        int state;
        juce::String statusText, line;
        juce::Colour colour;
        juce::String label;
    };
    const Row rows[] = {
        { 0, "", idle, palette.muted, "CHECK FOR UPDATES" },
        { 1, "Checking for updates...", "Checking for updates...", palette.muted, "CHECKING..." },
        { 2, "You have the latest version (1.1.2).", "You have the latest version (1.1.2).", palette.muted, "CHECK FOR UPDATES" },
        { 3, "Version 1.2.0 is available.", "Version 1.2.0 is available.", palette.muted, "INSTALL UPDATE 1.2.0" },
        { 4, "Downloading 1.2.0...", "Downloading 1.2.0...", palette.muted, "DOWNLOADING..." },
        { 5, "Verifying...", "Verifying...", palette.muted, "INSTALLING..." },
        { 6, "The installer for 1.2.0 has started", "The installer for 1.2.0 has started",
          juce::Colour (0xff3366cc).interpolatedWith (juce::Colours::white, 0.5f), "CHECK FOR UPDATES" },
        { 7, "Download failed.", "Download failed.", juce::Colour (0xffff8a7a), "CHECK FOR UPDATES" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.state);
        const auto line = AboutPanel::statusLine (palette, row.state, row.statusText);
        EXPECT_EQ (line.text, row.line);
        EXPECT_EQ (line.colour, row.colour);
        EXPECT_EQ (UpdBtn::labelFor (row.state, "1.2.0"), row.label);
    }
}

TEST_F (About, AnUpdateFoundByACheckInstallsWithOneClick)
{
    servePackage (package (200));
    EXPECT_EQ (status().text, "One click: download, verify and install. Then reopen TALVEREN.");

    // A check-only pass, as the daily check runs it.
    updater().start (false);
    waitForPass();
    ASSERT_EQ (updater().state.load(), tv::UpdateState::updateAvailable);
    EXPECT_EQ (UpdBtn::labelFor (updater().state.load(), updater().getLatestVersion()), "INSTALL UPDATE 1.2.0");
    EXPECT_EQ (status().text, "Version 1.2.0 is available.");

    // Idle button: a cream pill.
    const auto idle = snapshotButton();
    EXPECT_LT (uitest::colourDistance (idle.getPixelAt (30, 21), panel().palette->text), 6);

    // The release counts wherever JUCE delivers it, here far off the button.
    button().mouseUp (uitest::mouseAt (button(), { -80.0f, -30.0f }, { 20.0f, 20.0f }));
    waitForPass();
    EXPECT_EQ (updater().state.load(), tv::UpdateState::installerStarted);
    ASSERT_EQ (started.size(), 1u);
    EXPECT_EQ (started[0].getFileName(), "TALVEREN-Setup-1.2.0.exe");
    EXPECT_EQ (status().colour, panel().palette->accent[0].interpolatedWith (juce::Colours::white, 0.5f));
    EXPECT_TRUE (status().text.startsWith ("The installer for 1.2.0 has started"));
    EXPECT_EQ (server.requestsFor (packagePath), 1);
}

TEST_F (About, WhileDownloadingTheButtonShowsProgressAndIgnoresClicks)
{
    // About 400 kB in 40 pieces with pauses: the download takes a while.
    LoopbackServer::Answer slow;
    slow.pieceBytes = 10000;
    slow.pauseMs = 20;
    servePackage (package (400000), slow);

    clickAt (button(), { 100.0f, 20.0f });
    const auto deadline = juce::Time::getMillisecondCounter() + 15000;
    while (updater().progress.load() < 0.1f && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);
    ASSERT_EQ (updater().state.load(), tv::UpdateState::downloading);
    ASSERT_TRUE (updater().isThreadRunning());

    const auto before = updater().progress.load();
    const auto image = snapshotButton();
    const auto after = updater().progress.load();

    // A panel pill with a lighter bar from the left whose end follows the progress.
    // Read along the middle row, left of the centred label.
    const auto& pal = *panel().palette;
    const auto r = button().getLocalBounds().toFloat().reduced (1.0f);
    const int y = (int) r.getCentreY();
    EXPECT_LT (uitest::colourDistance (image.getPixelAt ((int) r.getRight() - 25, y), pal.panel), 6);
    int barEnd = 0;
    for (int x = 25; x < 150; ++x)
        if (uitest::colourDistance (image.getPixelAt (x, y), pal.panel) > 20)
            barEnd = x;
    EXPECT_GE ((float) barEnd, juce::jmin (149.0f, r.getX() + r.getWidth() * before - 2.0f));
    EXPECT_LE ((float) barEnd, r.getX() + r.getWidth() * after + 2.0f);
    EXPECT_GT (barEnd, 40);

    // Clicks during the pass start nothing.
    clickAt (button(), { 100.0f, 20.0f });
    clickAt (button(), { 100.0f, 20.0f });
    waitForPass();
    EXPECT_EQ (server.requestsFor (manifestPath), 1);
    EXPECT_EQ (updater().state.load(), tv::UpdateState::installerStarted);
}

TEST_F (About, AFailedPassShowsItsTextInTheFailureColour)
{
    server.serve (manifestPath, updatertest::manifestJson ("1.2.0", server.url (packagePath), "abc", "00"));
    clickAt (button(), { 100.0f, 20.0f });
    waitForPass();
    EXPECT_EQ (updater().state.load(), tv::UpdateState::failed);
    EXPECT_EQ (status().text, "Update info on the server is invalid.");
    EXPECT_EQ (status().colour, juce::Colour (0xffff8a7a));
    EXPECT_TRUE (started.empty());

    // The button is back to a cream pill and a click tries again.
    EXPECT_LT (uitest::colourDistance (snapshotButton().getPixelAt (30, 21), panel().palette->text), 6);
    clickAt (button(), { 100.0f, 20.0f });
    waitForPass();
    EXPECT_EQ (server.requestsFor (manifestPath), 2);
}
TEST_F (About, WithoutAChannelTheButtonSaysSoAndReachesNoServer)
{
    updater().manifestUrl = {};
    updater().publicKey = {};

    clickAt (button(), { 100.0f, 20.0f });
    EXPECT_FALSE (updater().isThreadRunning());
    EXPECT_EQ (updater().state.load(), tv::UpdateState::failed);
    EXPECT_EQ (status().text, "This build has no update channel, so it cannot check for updates.");
    EXPECT_EQ (status().colour, juce::Colour (0xffff8a7a));
    EXPECT_EQ (UpdBtn::labelFor (updater().state.load(), updater().getLatestVersion()), "CHECK FOR UPDATES");
    EXPECT_EQ (server.requestsFor (manifestPath), 0);
    EXPECT_TRUE (started.empty());
}
} // namespace
