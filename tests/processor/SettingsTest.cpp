// The per-user settings file, always inside a scratch home.

#include "ScratchFolders.h"
#include "processor/Settings.h"
#include "processor/TalverenProcessor.h"

#include <gtest/gtest.h>

namespace
{
// GoogleTest builds a new fixture for each test, so each starts with an empty scratch home and no
// settings file. The folders member redirects HOME before a test body runs and outlives any
// processor created there. Tests prepare and inspect the file through writeRaw and rawText, apart
// from the setting functions under test.
class Settings : public ::testing::Test
{
protected:
    ScratchFolders folders { false };

    juce::File file() const { return tv::settingsFile(); }

    // Creates the folder first, as no setting may have been written yet. The nullptr keeps line
    // ends as given; JUCE's default would turn them all into CRLF and defeat the LF and CR cases.
    void writeRaw (const juce::String& text)
    {
        file().getParentDirectory().createDirectory();
        file().replaceWithText (text, false, false, nullptr);
    }

    juce::String rawText() const
    {
        juce::MemoryBlock bytes;
        file().loadFileAsData (bytes);
        return bytes.toString();
    }
};
} // namespace

TEST_F (Settings, TheFileLivesInTheScratchHome)
{
    EXPECT_TRUE (file().isAChildOf (folders.home()));
    EXPECT_EQ (file().getFileName(), "settings.txt");
    EXPECT_EQ (file().getParentDirectory().getFileName(), "TALVEREN");
}

TEST_F (Settings, WritingCreatesTheFolderAndOneLineWithoutLineEnd)
{
    EXPECT_EQ (tv::readSetting ("scale"), "");
    tv::writeSetting ("scale", "0.85");
    EXPECT_EQ (rawText(), "scale=0.85");
    EXPECT_EQ (tv::readSetting ("scale"), "0.85");
}

// Replacing both matches in place means no old value is left behind the first one.
TEST_F (Settings, FirstMatchReadsEveryMatchIsReplacedBlankLinesGo)
{
    writeRaw ("name=Ann\r\n\r\nscale=0.75\r\nscale=0.90");
    EXPECT_EQ (tv::readSetting ("scale"), "0.75");

    tv::writeSetting ("scale", "1.00");
    EXPECT_EQ (rawText(), "name=Ann\r\nscale=1.00\r\nscale=1.00");
}

// Only the first "=" separates key from value. An unmatched key is appended, and the final "\n"
// leaves no blank line before it.
TEST_F (Settings, KeysMatchExactlyAndValuesMayHoldEquals)
{
    writeRaw ("scaled=0.6\n scale=0.7\nScale=0.8\nname=a=b=c\n");
    EXPECT_EQ (tv::readSetting ("scale"), "");
    EXPECT_EQ (tv::readSetting ("name"), "a=b=c");

    tv::writeSetting ("lastUpdateCheck", "1700000000000");
    EXPECT_EQ (rawText(), "scaled=0.6\r\n scale=0.7\r\nScale=0.8\r\nname=a=b=c\r\nlastUpdateCheck=1700000000000");
}

// A lone "\r" must end a line too, or b would be swallowed into the value of scale.
TEST_F (Settings, LfAndCrLineEndsReadAndAreRewrittenAsCrlf)
{
    writeRaw ("a=1\nscale=0.6\rb=2");
    EXPECT_EQ (tv::readSetting ("scale"), "0.6");
    EXPECT_EQ (tv::readSetting ("b"), "2");
    tv::writeSetting ("a", "3");
    EXPECT_EQ (rawText(), "a=3\r\nscale=0.6\r\nb=2");
}

TEST_F (Settings, AnUnwritableFileIsLeftAsItWas)
{
    // The folder's place is taken by a file: nothing can be written.
    file().getParentDirectory().getParentDirectory().createDirectory();
    file().getParentDirectory().replaceWithText ("not a folder");
    // The failure is silent: the call returns normally and the setting then reads as empty.
    tv::writeSetting ("scale", "0.85");
    EXPECT_EQ (tv::readSetting ("scale"), "");
    EXPECT_EQ (file().getParentDirectory().loadFileAsString(), "not a folder");
}

TEST_F (Settings, TheProcessorTakesOnlyAScaleWithinRange)
{
    // Both limits, 0.5 and 1.25, are included. A value outside falls back to 0.5 and is not
    // clamped, so 1.26 gives 0.5 rather than 1.25.
    const std::pair<const char*, float> cases[] = {
        { "scale=1.25", 1.25f }, { "scale=0.5", 0.5f }, { "scale=0.85", 0.85f }, { "scale=1.26", 0.5f },
        { "scale=0.4", 0.5f },   { "scale=big", 0.5f }, { "name=x", 0.5f },      { "scale=nan", 0.5f },
    };

    for (const auto& [text, expected] : cases)
    {
        writeRaw (text);
        // Built after the file is written, and anew for each row, because the scale is checked
        // straight after construction.
        TalverenProcessor p;
        EXPECT_FLOAT_EQ (p.uiScale, expected) << text;
    }
}
