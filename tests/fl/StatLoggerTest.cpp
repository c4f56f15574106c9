// The statistics line and when it is written; the log's folder made on
// demand and an unwritable log skipped.

#include "fl/FlNativeLog.h"
#include "fl/FlVoices.h"
#include "fl/StatLogger.h"
#include "processor/ScratchFolders.h"

#include <gtest/gtest.h>

namespace
{
// Drops what precedes the first double space of a log line and keeps the rest if it is a
// statistics line. A line without a double space yields an empty string and is skipped.
juce::StringArray statisticsLines()
{
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (fl::nativeLogFile().loadFileAsString()))
        if (line.fromFirstOccurrenceOf ("  ", false, false).startsWith ("voices:"))
            lines.add (line.fromFirstOccurrenceOf ("  ", false, false));
    return lines;
}
} // namespace

TEST (StatLogger, FirstTickAlwaysLogsThenOnlyChanges)
{
    const ScratchFolders folders (false);
    VoiceCounters counters;
    // The logger reads these same counters at each tick, so they are declared first and outlive
    // it.
    StatLogger logger (counters);

    // The callback is called directly, so no message loop has to run. Ticks two and four find the
    // counters unchanged and add no line.
    logger.timerCallback();
    logger.timerCallback();
    counters.started = 7;
    counters.refused = 1;
    counters.endedToldHost = 5;
    counters.freedByHost = 4;
    logger.timerCallback();
    logger.timerCallback();

    const juce::StringArray expected { "voices: 0 started, 0 ended (told FL), 0 freed by FL, 0 refused",
                                       "voices: 7 started, 5 ended (told FL), 4 freed by FL, 1 refused" };
    EXPECT_EQ (statisticsLines(), expected);
}

TEST (FlNativeLog, MakesItsFolderAndSkipsALogItCannotWrite)
{
    const ScratchFolders folders (false);
    // Without this the test could not tell a folder made by the log from one already there.
    ASSERT_FALSE (fl::nativeLogFile().getParentDirectory().exists());

    fl::writeNativeLog ("first");
    const auto text = fl::nativeLogFile().loadFileAsString();
    EXPECT_TRUE (text.endsWith ("  first\r\n"));

    // The log's name taken by a folder: nothing is written, nothing thrown.
    fl::nativeLogFile().deleteFile();
    // A folder under the log's own name makes opening it as a file fail.
    fl::nativeLogFile().createDirectory();
    fl::writeNativeLog ("second");
    EXPECT_TRUE (fl::nativeLogFile().isDirectory());
}
