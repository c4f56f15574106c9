#pragma once

#include <juce_core/juce_core.h>

namespace fl
{
/** The FL build's diagnostic log: "fl-native.log" in the folder "TALVEREN"
    under the user application-data folder (it may not exist). */
juce::File nativeLogFile();

/** The largest log that is still appended to; a longer one is deleted
    before the next line, so the log starts again. */
constexpr juce::int64 nativeLogLimit = 200000;

/** Appends one line: the local date and time, two spaces, text, CR LF
    (UTF-8, no byte-order mark), creating the folder when missing. Opens,
    appends and closes the file for each line, so instances and threads
    never interleave within a line. Does nothing when the file cannot be
    written; never throws. Any thread but the audio thread. */
void writeNativeLog (const juce::String& text) noexcept;
} // namespace fl
