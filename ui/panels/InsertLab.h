#pragma once

#include "ui/controls/Btn.h"
#include "ui/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TalverenProcessor;

namespace tvui
{
/** The hidden test overlay for getting the chords into FL Studio's piano
    roll without the user's help (opened with Alt + PIANO ROLL). Seven
    numbered tests run through PianoRollAutomation; every step is logged on
    screen (the last 7 lines) and to "insert-lab-log.txt" in the folder
    "TALVEREN" under the documents folder (every line, CR LF). It covers the
    whole content; a release outside its card hides it. Message thread,
    delayed steps included. */
class InsertLab : public juce::Component
{
public:
    /** processor and palette are not owned and outlive the component. */
    InsertLab (TalverenProcessor* processorToUse, Palette* paletteToUse);
    ~InsertLab() override;

    /** Adds a time-stamped line (24-hour time with seconds, two spaces,
        text) on screen and to the log file, and repaints. A log file that
        cannot be written is skipped; the line still shows. */
    void appendLog (const juce::String& text);

    /** Runs test n (1..7): rewrites the piano-roll files, logs the TEST line,
        then the test's steps, some of them delayed from now. Other numbers
        do nothing. */
    void runTest (int n);

    /** After ms milliseconds, on the message thread, logs what action
        returns, but only if this lab still exists then. */
    void runAfterDelay (int ms, std::function<juce::String()> action);

    /** A release inside the card does nothing; anywhere else hides the lab. */
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The card, centred: 640 × 600 at y 70, x0 = width / 2 − 320. */
    juce::Rectangle<float> cardBounds() const;

    /** The log file (it may not exist). */
    static juce::File logFile();

    /** How many log lines show. */
    static constexpr int maxLogLines = 7;

    TalverenProcessor* processor;
    Palette* palette;
    /** The seven test buttons; button i runs test i + 1. */
    juce::OwnedArray<Btn> buttons;
    /** The last lines logged, oldest first, at most maxLogLines. */
    juce::StringArray logLines;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsertLab)
};
} // namespace tvui
