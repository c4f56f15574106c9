/*
 * Runs numbered experiments that send keystrokes or clipboard data to the host, and logs what each
 * attempt returned. A button calls runTest, which refreshes the script files and logs a TEST line,
 * then does clipboard work at once and queues key actions through runAfterDelay. Each queued
 * action returns a text that goes to appendLog, the single way into both the on-screen list and
 * the log file. Key actions therefore report after runTest has returned, in the order of their
 * delays.
 */
#include "ui/panels/InsertLab.h"

#include "processor/TalverenProcessor.h"
#include "ui/look/PaintHelpers.h"
#include "ui/panels/PianoRollAutomation.h"

namespace tvui
{
namespace
{
// The position in this array is the link to the test: label i belongs to button i, which runs case
// i + 1 in runTest. Adding a test means changing this list, the loop in the constructor, the range
// check and the switch together.
const char* const testLabels[] = {
    "1  Open piano roll (F7)",
    "2  Run last script (Cmd+Opt+Y)",
    "3  Both: 1, then 2",
    "4  Both, sent as system events to FL",
    "5  Both, with macOS permission (asks once)",
    "6  Put chords on the MIDI clipboard",
    "7  6 + paste (Cmd+Shift+V)",
};

const char* const instructions =
    "Test which way gets the chords into the piano roll by itself. Before testing: open TALVEREN's piano roll once and "
    "run Tools > Script > TALVEREN > Insert TALVEREN chords, then close the piano roll and click a test below. Tell "
    "Quorin which number worked (or send Documents/TALVEREN/insert-lab-log.txt).";

constexpr float labCardWidth = 640.0f, labCardHeight = 600.0f, labCardTop = 70.0f;

/** Delays of the two steps of a test, counted from the click. */
constexpr int firstStepMs = 150, secondStepMs = 700;
} // namespace

InsertLab::InsertLab (TalverenProcessor* processorToUse, Palette* paletteToUse)
    : processor (processorToUse), palette (paletteToUse)
{
    for (int i = 0; i < 7; ++i)
    {
        // The array owns the button, while addAndMakeVisible only shows it. The callback copies i,
        // since the loop variable is gone by the time of a click.
        auto* button = buttons.add (new Btn (palette, testLabels[i], 0));
        button->onClick = [this, i] { runTest (i + 1); };
        addAndMakeVisible (button);
    }
}

InsertLab::~InsertLab() = default;

juce::File InsertLab::logFile()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("TALVEREN")
        .getChildFile ("insert-lab-log.txt");
}

juce::Rectangle<float> InsertLab::cardBounds() const
{
    return { (float) getWidth() * 0.5f - labCardWidth * 0.5f, labCardTop, labCardWidth, labCardHeight };
}

void InsertLab::appendLog (const juce::String& text)
{
    const auto line = juce::Time::getCurrentTime().toString (false, true, true, true) + "  " + text;

    logLines.add (line);
    // Drops lines from the front, so the eighth line pushes out the first. The file keeps them
    // all.
    while (logLines.size() > maxLogLines)
        logLines.remove (0);

    const auto file = logFile();
    if (file.getParentDirectory().createDirectory())
    {
        // Opening an existing file this way places the stream at its end, so lines are appended.
        // The stream lives for this one line and is flushed and closed when the scope ends.
        juce::FileOutputStream out (file);
        if (out.openedOk())
            out.writeText (line + "\r\n", false, false, nullptr);
    }

    repaint();
}

void InsertLab::runAfterDelay (int ms, std::function<juce::String()> action)
{
    // The lab may be gone when the delay ends (the editor closed): only a
    // weak reference is held, and a step of a lab that is gone does nothing.
    juce::Component::SafePointer<InsertLab> lab (this);
    // The action is called inside the check, so for a lab that is gone neither the keystroke nor
    // the log line happens. It is moved into the timer's callback because it must outlive this
    // call.
    juce::Timer::callAfterDelay (ms, [lab, action = std::move (action)]
    {
        if (lab != nullptr)
            lab->appendLog (action());
    });
}

void InsertLab::runTest (int n)
{
    if (n < 1 || n > 7)
        return;

    namespace automation = PianoRollAutomation;

    // Comes before the test's own steps, so the script files are rewritten by the time a delayed
    // step asks for the script to run.
    if (processor != nullptr)
        processor->writePianoRollScript();

    appendLog ("TEST " + juce::String (n) + "  [" + automation::frontmostAppName() + "]");

    // Both delays count from now, not from one another, so the second action follows the first by
    // about 700 − 150 = 550 ms. The inner lambdas copy mode because they run after this function
    // has returned.
    auto bothSteps = [this] (int mode)
    {
        runAfterDelay (firstStepMs, [mode] { return automation::sendKeyAction (KeyAction::openPianoRoll(), mode); });
        runAfterDelay (secondStepMs, [mode] { return automation::sendKeyAction (KeyAction::runLastScript(), mode); });
    };

    auto exportToClipboard = [this]
    {
        // Without a processor an empty File is handed on, and whatever text the copy returns is
        // logged. This runs at once, so in test 7 the clipboard step comes before both keystrokes.
        const auto file = processor != nullptr ? processor->exportMidiFile (false) : juce::File();
        appendLog (automation::copyMidiToClipboard (file));
    };

    switch (n)
    {
        case 1:
            runAfterDelay (firstStepMs, [] { return automation::sendKeyAction (KeyAction::openPianoRoll(), 0); });
            break;

        case 2:
            runAfterDelay (firstStepMs, [] { return automation::sendKeyAction (KeyAction::runLastScript(), 0); });
            break;

        case 3:
            bothSteps (0);
            break;

        case 4:
            bothSteps (2);
            break;

        case 5:
            // Without the permission no key action is queued, just the hint is logged, and the
            // test has to be started again by hand.
            if (automation::hasAccessibilityPermission (true))
                bothSteps (3);
            else
                appendLog ("macOS asked for permission: allow FL Studio under Accessibility, then press 5 again");
            break;

        case 6:
            exportToClipboard();
            appendLog ("now in FL's piano roll: menu > Edit > Paste from MIDI clipboard - do the chords appear?");
            break;

        case 7:
            exportToClipboard();
            runAfterDelay (firstStepMs, [] { return automation::sendKeyAction (KeyAction::openPianoRoll(), 0); });
            runAfterDelay (secondStepMs, [] { return automation::sendKeyAction (KeyAction::paste(), 0); });
            break;

        default:
            break;
    }
}

void InsertLab::mouseUp (const juce::MouseEvent& e)
{
    const auto card = cardBounds();
    const auto p = e.position;
    // Left and top edges count as inside, right and bottom as outside. At width 1000 the card
    // spans x 180 to 820, so a release at 819.5 keeps the lab open and one at 820 hides it.
    const bool insideCard = p.x >= card.getX() && p.x < card.getRight() && p.y >= card.getY() && p.y < card.getBottom();

    if (! insideCard)
        setVisible (false);
}

void InsertLab::resized()
{
    const float x0 = cardBounds().getX();

    // Rows are 40 apart and 34 high, so the seventh runs from 460 to 494 and ends above the log
    // box, which paint puts at y 508.
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (juce::roundToInt (x0 + 30.0f), 220 + 40 * i, 580, 34);
}

void InsertLab::paint (juce::Graphics& g)
{
    const auto card = cardBounds();
    const float x0 = card.getX();

    g.fillAll (palette->bg.withAlpha (0.82f));

    g.setColour (palette->panelDark);
    g.fillRoundedRectangle (card, 18.0f);
    g.setColour (palette->text.withAlpha (0.18f));
    // These literals are the card constants with a half-pixel inset (70 + 0.5, 640 − 1, 600 − 1)
    // and must change along with them.
    g.drawRoundedRectangle (x0 + 0.5f, 70.5f, 639.0f, 599.0f, 18.0f, 1.0f);

    g.setFont (titleFont (26.0f));
    g.setColour (palette->text);
    g.drawText ("Insert Lab", juce::Rectangle<float> (x0 + 30.0f, 92.0f, 580.0f, 34.0f), juce::Justification::centredLeft);

    g.setFont (uiFont (11.5f, false));
    g.setColour (palette->muted);
    g.drawFittedText (instructions, juce::Rectangle<int> (juce::roundToInt (x0 + 30.0f), 126, 580, 70), juce::Justification::topLeft, 4);

    g.setColour (palette->panel);
    g.fillRoundedRectangle (x0 + 30.0f, 508.0f, 580.0f, 130.0f, 8.0f);

    g.setFont (logFont (10.5f));
    g.setColour (palette->text.withAlpha (0.85f));

    // Seven lines of 16 use 112 of the 114 pixels. The remaining height caps each row, so an
    // eighth line would get 2 pixels and later ones none, rather than run out of the box.
    float y = 516.0f, left = 114.0f;
    for (const auto& line : logLines)
    {
        const float h = juce::jmin (16.0f, left);
        g.drawText (line, juce::Rectangle<float> (x0 + 40.0f, y, 560.0f, h), juce::Justification::centredLeft);
        y += h;
        left -= h;
    }
}
} // namespace tvui
