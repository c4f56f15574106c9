#pragma once

#include <juce_core/juce_core.h>

namespace tvui
{
/** One keystroke for FL Studio: a macOS virtual key code, the character it
    types (empty for none) and its modifier keys. */
struct KeyAction
{
    int keyCode = 0;
    juce::String character;
    bool cmd = false;
    bool option = false;
    bool shift = false;

    /** F7: FL Studio opens the piano roll. */
    static KeyAction openPianoRoll() { return { 98, {}, false, false, false }; }
    /** Cmd+Opt+Y: FL Studio runs the last piano-roll script. */
    static KeyAction runLastScript() { return { 16, "y", true, true, false }; }
    /** Cmd+Shift+V: paste from the MIDI clipboard. */
    static KeyAction paste() { return { 9, "v", true, false, true }; }
};

/** The platform layer the Insert Lab's tests call to reach FL Studio by
    itself. Where keystrokes and the MIDI clipboard cannot be reached (the
    Windows deliverables, and this build alike), every operation answers
    as a stub: nothing is sent, and the answers say so. Message thread. */
namespace PianoRollAutomation
{
/** Sends the keystroke to FL Studio; mode 0 plainly, 2 as system events, 3
    with the accessibility permission. Returns a text to log. */
juce::String sendKeyAction (const KeyAction& action, int mode);

/** Puts the MIDI file's notes on the MIDI clipboard. Returns a text to log. */
juce::String copyMidiToClipboard (const juce::File& midiFile);

/** Whether keystrokes may be sent with the permission; asks for it when
    prompt is true. */
bool hasAccessibilityPermission (bool prompt);

/** The name of the application in front, or empty. */
juce::String frontmostAppName();
} // namespace PianoRollAutomation
} // namespace tvui
