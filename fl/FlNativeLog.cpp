/*
 * Appends diagnostic lines to a size-limited text file, working out the path and checking folder
 * and size afresh on each call, so no state is kept between calls.
 */
#include "fl/FlNativeLog.h"

namespace fl
{
juce::File nativeLogFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("TALVEREN")
        .getChildFile ("fl-native.log");
}

void writeNativeLog (const juce::String& text) noexcept
{
    try
    {
        const auto file = nativeLogFile();

        if (! file.getParentDirectory().createDirectory())
            return;

        if (file.getSize() > nativeLogLimit)
            file.deleteFile();

        const auto line = juce::Time::getCurrentTime().toString (true, true, true, false) + "  " + text + "\r\n";

        // FileOutputStream starts at the end of an existing file, so earlier lines stay.
        juce::FileOutputStream out (file);
        if (out.openedOk())
            out.writeText (line, false, false, nullptr);
    }
    catch (...)
    {
        // The log is a diagnostic: it never takes the host down.
    }
}
} // namespace fl
