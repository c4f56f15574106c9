// The Insert Lab with the platform stubs: what each of the seven tests logs
// and when, the on-screen and file logs, delayed steps after the lab is gone,
// the card's click rule, its layout and paint. Scratch home, documents and
// temporary folders.

#include "processor/ScratchFolders.h"
#include "processor/TalverenProcessor.h"
#include "ui/panels/InsertLab.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace
{
// Runs the Insert Lab without a plugin host and checks what it logs, in two places: the lab's own
// logLines and the log file under the scratch folders. Most tests build a bare lab over the
// fixture's processor and palette; the paint test instead finds the lab inside a real editor. Some
// steps arrive through the message loop, so timing tests note the time before the click, pump the
// loop, and compare only while the clock shows the next step cannot have run yet. Labs are locals
// of each test, so they are gone before the processor and palette they point to.
class InsertLabTest : public ::testing::Test
{
protected:
    InsertLabTest() : folders (true), processor (std::make_unique<TalverenProcessor>()) {}

    std::unique_ptr<tvui::InsertLab> makeLab()
    {
        auto lab = std::make_unique<tvui::InsertLab> (processor.get(), &palette);
        lab->setBounds (0, 0, 1040, 720);
        lab->setVisible (true);
        return lab;
    }

    /** Runs the message loop, so that delayed steps fire. */
    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** Runs the message loop until done() or at most ms; answers the
        milliseconds since since (a JUCE millisecond counter). */
    template <typename Condition>
    static double pumpUntil (Condition done, int ms, double since)
    {
        // waited counts nominal 10 ms slices, so on a busy machine the real time can exceed ms.
        // Callers that depend on timing must therefore check the returned elapsed time. If done()
        // already holds, nothing is pumped.
        for (int waited = 0; waited < ms && ! done(); waited += 10)
            pump (10);
        return juce::Time::getMillisecondCounterHiRes() - since;
    }

    /** The texts of lines, the time stamp and its two spaces removed. */
    static std::vector<std::string> texts (const juce::StringArray& lines)
    {
        std::vector<std::string> t;
        // Cuts at the first double space only, so "9:05:03  TEST 1  []" gives "TEST 1  []" with
        // its inner spaces kept. A line without a double space would give an empty text.
        for (const auto& l : lines)
            t.push_back (l.fromFirstOccurrenceOf ("  ", false, false).toStdString());
        return t;
    }

    static juce::StringArray fileLines()
    {
        auto lines = juce::StringArray::fromLines (tvui::InsertLab::logFile().loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    juce::MouseEvent releaseAt (tvui::InsertLab& lab, juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        // Both the current and the mouse-down position are at, in the lab's own coordinates, with
        // one click and no drag. Tests pass it straight to mouseUp, with no press before it.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &lab, &lab, now, at, now, 1, false);
    }

    // Declared before the processor so that the scratch folders exist when the processor is
    // constructed and outlast its destruction.
    ScratchFolders folders;
    std::unique_ptr<TalverenProcessor> processor;
    tvui::Palette palette;
};

const char* const na = "not available on Windows";
const char* const permission = "macOS asked for permission: allow FL Studio under Accessibility, then press 5 again";
const char* const pasteHint = "now in FL's piano roll: menu > Edit > Paste from MIDI clipboard - do the chords appear?";
} // namespace

TEST_F (InsertLabTest, EachTestLogsWhatTheStubsAnswerAtItsTimes)
{
    struct Case
    {
        int n;
        // Each list holds only the lines that its step adds, not the running total. Test 3 thus
        // shows one line at once, two after the first delay and three after the second.
        std::vector<std::string> atOnce, after400ms, after1000ms;
    };
    const std::vector<Case> cases = {
        { 1, { "TEST 1  []" }, { na }, {} },
        { 2, { "TEST 2  []" }, { na }, {} },
        { 3, { "TEST 3  []" }, { na }, { na } },
        { 4, { "TEST 4  []" }, { na }, { na } },
        { 5, { "TEST 5  []", permission }, {}, {} },
        { 6, { "TEST 6  []", na, pasteHint }, {}, {} },
        { 7, { "TEST 7  []", na }, { na }, { na } },
    };

    // All seven at once, each in its own lab, so the delays run together.
    const double clicked = juce::Time::getMillisecondCounterHiRes();
    std::vector<std::unique_ptr<tvui::InsertLab>> labs;
    for (const auto& c : cases)
    {
        labs.push_back (makeLab());
        labs.back()->runTest (c.n);
        EXPECT_EQ (texts (labs.back()->logLines), c.atOnce) << "test " << c.n << " at once";
    }

    // Builds the running total per case: the immediate lines, then the first step's, then with
    // second also the last step's.
    auto linesAfter = [&] (bool second)
    {
        std::vector<std::vector<std::string>> all;
        for (const auto& c : cases)
        {
            auto expected = c.atOnce;
            expected.insert (expected.end(), c.after400ms.begin(), c.after400ms.end());
            if (second)
                expected.insert (expected.end(), c.after1000ms.begin(), c.after1000ms.end());
            all.push_back (expected);
        }
        return all;
    };
    // Compares counts only, and lets a lab with too many lines pass, so that the wait ends; the
    // text comparisons afterwards catch wrong or extra lines. The longest case has four lines, so
    // the seven-line screen limit drops none.
    auto arrived = [&] (bool second)
    {
        const auto all = linesAfter (second);
        for (size_t i = 0; i < cases.size(); ++i)
            if (labs[i]->logLines.size() < (int) all[i].size())
                return false;
        return true;
    };

    // The 150 ms steps, and (while less than 700 ms have passed) nothing more.
    const double elapsed = pumpUntil ([&] { return arrived (false); }, 650, clicked);
    // clicked was taken before the first lab was made, so elapsed overstates the age of every
    // click. Below 690 no 700 ms step can be due; on a slower run this intermediate check is left
    // out rather than failing.
    if (elapsed < 690.0)
    {
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ (texts (labs[i]->logLines), linesAfter (false)[i]) << "test " << cases[i].n << " after the first step";
    }

    pumpUntil ([&] { return arrived (true); }, 3000, clicked);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        auto expected = cases[i].atOnce;
        expected.insert (expected.end(), cases[i].after400ms.begin(), cases[i].after400ms.end());
        expected.insert (expected.end(), cases[i].after1000ms.begin(), cases[i].after1000ms.end());
        EXPECT_EQ (texts (labs[i]->logLines), expected) << "test " << cases[i].n << " after 1000 ms";
    }

    // Every line: 24-hour time with seconds, two spaces, the text.
    const std::regex stamp (R"(^\d{1,2}:\d{2}:\d{2}  \S.*$)");
    for (const auto& line : fileLines())
        EXPECT_TRUE (std::regex_match (line.toStdString(), stamp)) << line;

    // The first lab ran test 1 and holds two lines, its heading and one result, so a count still
    // at 2 shows that neither number logged anything.
    labs.front()->runTest (0);
    labs.front()->runTest (8);
    EXPECT_EQ (labs.front()->logLines.size(), 2) << "numbers outside 1..7 do nothing";
}

TEST_F (InsertLabTest, TheScreenShowsTheLastSevenLinesTheFileKeepsThemAll)
{
    {
        auto lab = makeLab();
        for (int i = 1; i <= 8; ++i)
            lab->appendLog ("line " + juce::String (i));

        ASSERT_EQ (lab->logLines.size(), 7);
        EXPECT_EQ (texts (lab->logLines)[0], "line 2");
        EXPECT_EQ (texts (lab->logLines)[6], "line 8");
    }

    // A new lab (the editor opened again) starts with an empty screen; the
    // file goes on.
    auto lab = makeLab();
    EXPECT_TRUE (lab->logLines.isEmpty());
    lab->appendLog ("line 9");

    const auto bytes = tvui::InsertLab::logFile().loadFileAsString();
    EXPECT_EQ (texts (fileLines()), std::vector<std::string> ({ "line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7", "line 8", "line 9" }));
    // Removing a CR LF pair shortens the text by two, so nine lines must differ by 18. One line
    // ended by a bare LF would bring the difference down to 16.
    EXPECT_EQ (bytes.length(), bytes.replace ("\r\n", "").length() + 2 * 9) << "CR LF after every line, no other line end";
    EXPECT_FALSE (bytes.contains ("\n\n") || bytes.startsWithChar ((juce::juce_wchar) 0xfeff));
    EXPECT_EQ (tvui::InsertLab::logFile().getParentDirectory(), folders.documents().getChildFile ("TALVEREN"));
}

TEST_F (InsertLabTest, DelayedStepsOfALabThatIsGoneDoNothing)
{
    const double clicked = juce::Time::getMillisecondCounterHiRes();
    auto lab = makeLab();
    lab->runTest (3);
    const double elapsed = pumpUntil ([&] { return lab->logLines.size() == 2; }, 650, clicked);
    // Past this point the 700 ms step may already have run, and closing the lab would prove
    // nothing.
    if (elapsed >= 690.0)
        GTEST_SKIP() << "the machine is too busy to close the lab between the two steps";
    lab.reset(); // the editor closed within 700 ms of the click
    // 800 ms is longer than the whole delay counted from the click, so the pending step's time
    // passes while the lab is gone.
    pump (800);

    EXPECT_EQ (texts (fileLines()), std::vector<std::string> ({ "TEST 3  []", na })) << "the 700 ms result is dropped";
}

TEST_F (InsertLabTest, AReleaseInsideTheCardKeepsItOpenOutsideClosesIt)
{
    auto lab = makeLab();
    // 520 - 320 = 200, the left edge of a card 640 wide that spans y 70 to 670.
    const float x0 = 1040.0f * 0.5f - 320.0f;

    struct Case
    {
        float x, y;
        bool staysOpen;
    };
    // Left and top edges belong to the card, right and bottom do not: x 839.9 keeps it open, 840
    // closes it. The first button ends at y 254 and the second starts at 260, so 256.5 falls in
    // the gap.
    const Case cases[] = {
        { x0, 70.0f, true },            { x0 + 639.9f, 669.9f, true }, { x0 + 320.0f, 256.5f, true }, // between two buttons
        { x0 + 320.0f, 560.0f, true },  { x0 - 0.1f, 300.0f, false },   { x0 + 640.0f, 300.0f, false },
        { x0 + 320.0f, 69.9f, false },  { x0 + 320.0f, 670.0f, false }, { 5.0f, 5.0f, false },
    };

    for (const auto& c : cases)
    {
        lab->setVisible (true);
        lab->mouseUp (releaseAt (*lab, { c.x, c.y }));
        EXPECT_EQ (lab->isVisible(), c.staysOpen) << c.x << ", " << c.y;
    }
}

TEST_F (InsertLabTest, ButtonsStandInTheCardAndRunTheirTests)
{
    auto lab = makeLab();
    ASSERT_EQ (lab->buttons.size(), 7);

    const char* const labels[] = { "1  Open piano roll (F7)", "2  Run last script (Cmd+Opt+Y)", "3  Both: 1, then 2",
                                   "4  Both, sent as system events to FL", "5  Both, with macOS permission (asks once)",
                                   "6  Put chords on the MIDI clipboard", "7  6 + paste (Cmd+Shift+V)" };
    for (int i = 0; i < 7; ++i)
    {
        const auto* b = lab->buttons[i];
        EXPECT_EQ (b->label, labels[i]);
        EXPECT_EQ (b->kind, 0);
        EXPECT_EQ (b->icon, 0);
        EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (230, 220 + 40 * i, 580, 34));
        EXPECT_TRUE (b->isVisible());
    }

    lab->setBounds (0, 0, 1041, 720); // x0 = 200.5: the buttons' x rounds
    // The expected value uses JUCE's own rounding of 230.5, so the check does not depend on which
    // way a half goes.
    EXPECT_EQ (lab->buttons[0]->getX(), juce::roundToInt (200.5f + 30.0f));

    // Index 4 is test 5, whose lines all come at once, so the message loop need not run here.
    lab->buttons[4]->onClick();
    EXPECT_EQ (texts (lab->logLines), std::vector<std::string> ({ "TEST 5  []", permission }));
}

TEST_F (InsertLabTest, TestSixWritesAMidiFileAndThePianoRollFiles)
{
    const auto exchange = folders.pianoRollFolder().getChildFile ("talveren_chords.txt");
    // Leftovers are removed first, so that the file found below, and the count of exactly one MIDI
    // file, can only come from this run.
    exchange.deleteFile();
    const auto midiFolder = folders.temp().getChildFile ("TALVEREN");
    midiFolder.deleteRecursively();

    auto lab = makeLab();
    lab->runTest (6);

    EXPECT_TRUE (exchange.existsAsFile()) << "the piano-roll file writer ran";
    EXPECT_EQ (midiFolder.findChildFiles (juce::File::findFiles, false, "*.mid").size(), 1);
}

TEST_F (InsertLabTest, ALogFileThatCannotBeWrittenIsSkipped)
{
    tvui::InsertLab::logFile().createDirectory(); // its name taken by a folder
    auto lab = makeLab();
    lab->appendLog ("still shown");
    EXPECT_EQ (texts (lab->logLines), std::vector<std::string> ({ "still shown" }));
}

TEST_F (InsertLabTest, PaintsOverTheContentTheCardAndTheLogBox)
{
    // The content's own lab, shown over the editor at scale 1.
    processor->setUiScale (1.0f, false);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto* content = editor->getChildComponent (0);
    tvui::InsertLab* lab = nullptr;
    // The lab is found by type among the content's direct children; nesting it deeper would leave
    // lab null.
    for (auto* child : content->getChildren())
        if (auto* l = dynamic_cast<tvui::InsertLab*> (child))
            lab = l;
    ASSERT_NE (lab, nullptr);
    EXPECT_EQ (lab->getBounds(), content->getLocalBounds());

    lab->setVisible (true);
    // Test 6 logs three lines at once and the loop adds six, so the log box is painted with its
    // full seven.
    lab->runTest (6);
    for (int i = 0; i < 6; ++i)
        lab->appendLog ("a long line of the log number " + juce::String (i));

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    auto file = juce::File (TV_BINARY_DIR).getChildFile ("ui-snapshots").getChildFile ("insert-lab.png");
    file.getParentDirectory().createDirectory();
    // A JUCE FileOutputStream appends to an existing file, so an old snapshot must go first. The
    // block below closes the stream once the image is written.
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    auto near = [] (juce::Colour a, juce::Colour b, int tolerance) {
        // The tolerance bounds the sum of the three channel differences, not each one; alpha is
        // ignored.
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    };

    // At scale 1 image pixels equal editor coordinates: x 210 lies between the card's edge at 200
    // and the buttons' left edge at 230.
    EXPECT_TRUE (near (image.getPixelAt (210, 480), palette.panelDark, 6)) << "card";
    EXPECT_TRUE (near (image.getPixelAt (805, 630), palette.panel, 6)) << "log box, right of the text";
    // Outside the card the veil darkens the content to nearly the background.
    EXPECT_TRUE (near (image.getPixelAt (100, 700), palette.bg, 60)) << "veil";

    // The processor must forget its active editor before the unique_ptr deletes it at the end of
    // the test.
    editor->processor.editorBeingDeleted (editor.get());
}
