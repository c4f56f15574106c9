/*
 * Keeps key=value texts in one per-user file that is parsed afresh on every read and write;
 * nothing is cached, so a change made by another instance is seen on the next call.
 */
#include "processor/Settings.h"

namespace tv
{
namespace
{
    juce::StringArray settingsLines()
    {
        juce::StringArray lines;
        const auto file = settingsFile();

        if (file.existsAsFile())
            lines.addLines (file.loadFileAsString()); // splits at LF, CR and CRLF

        return lines;
    }

    bool isLineFor (const juce::String& line, const juce::String& key)
    {
        // The "=" belongs to the prefix, so the key "ui" does not match a line "uiScale=2".
        return line.startsWith (key + "=");
    }
} // namespace

juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("TALVEREN")
        .getChildFile ("settings.txt");
}

juce::String readSetting (const juce::String& key)
{
    for (const auto& line : settingsLines())
        if (isLineFor (line, key))
            return line.fromFirstOccurrenceOf ("=", false, false);

    return {};
}

void writeSetting (const juce::String& key, const juce::String& value)
{
    const auto file = settingsFile();

    if (file.getParentDirectory().createDirectory().failed())
        return;

    auto lines = settingsLines();
    lines.removeEmptyStrings (true);

    const auto newLine = key + "=" + value;
    bool replaced = false;

    for (auto& line : lines)
    {
        if (isLineFor (line, key))
        {
            line = newLine;
            replaced = true;
        }
    }

    if (! replaced)
        lines.add (newLine);

    // replaceWithText writes a temporary file first and then puts it in place of the old one,
    // turning each LF into CRLF.
    file.replaceWithText (lines.joinIntoString ("\n"), false, false, "\r\n");
}
} // namespace tv
