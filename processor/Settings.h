#pragma once

#include <juce_core/juce_core.h>

/** The per-user settings file shared by every instance and both deliverables:
    "settings.txt" in the folder "TALVEREN" under the user application-data
    folder, one key=value line each, CRLF between lines. There is no lock
    between instances: each write rewrites the whole file and the last
    writer wins. Message thread. */
namespace tv
{
/** The settings file's location (it may not exist). */
juce::File settingsFile();

/** The value after the first "=" of the first line that begins with key
    followed by "="; an empty string when the file or the key is missing.
    Keys are case-sensitive; LF, CR and CRLF line ends are all accepted. */
juce::String readSetting (const juce::String& key);

/** Replaces every line for key with key=value, or appends one, drops blank
    lines, and rewrites the file with CRLF line ends (creating its folder).
    A file that cannot be written stays as it was; nothing is reported.
    value must not contain line breaks. */
void writeSetting (const juce::String& key, const juce::String& value);
} // namespace tv
