/*
 * Answers every call as a fixed stub: both actions ignore their arguments and return one shared
 * text, the queries false and an empty string.
 */
#include "ui/panels/PianoRollAutomation.h"

namespace tvui::PianoRollAutomation
{
namespace
{
const char* const notAvailable = "not available on Windows";
}

juce::String sendKeyAction (const KeyAction&, int)
{
    return notAvailable;
}

juce::String copyMidiToClipboard (const juce::File&)
{
    return notAvailable;
}

bool hasAccessibilityPermission (bool)
{
    return false;
}

juce::String frontmostAppName()
{
    return {};
}
} // namespace tvui::PianoRollAutomation
