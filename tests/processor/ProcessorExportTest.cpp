// MIDI export (names, folders, failures) and FL Studio's piano-roll files
// (folder lookup, script bytes, exchange lines, CRLF, colours).

#include "ProcessorTestSupport.h"

#include "engine/MoodTable.h"
#include "processor/MidiExport.h"
#include "processor/PianoRollFiles.h"

#include <csignal>
#include <sys/resource.h>

namespace
{
// Climbs two levels above the folder that TV_TEST_DATA_DIR names, so moving either the test data
// or the script breaks the lookup. The tests hold the script written at run time against this
// copy.
juce::File repoScript()
{
    return juce::File (TV_TEST_DATA_DIR).getParentDirectory().getParentDirectory()
        .getChildFile ("processor/resources/Insert TALVEREN chords.pyscript");
}

// Fills in just the mood and the key. The chord list keeps its default, so a test that needs
// chords adds them itself.
tv::Progression progressionIn (int mood, const char* keyName)
{
    tv::Progression p;
    p.mood = mood;
    p.keyName = keyName;
    return p;
}

TEST (MidiFileName, StemFromMoodKeyBarsAndTempo)
{
    struct Case { int mood; const char* key; int bars; double bpm; const char* stem; const char* legal; };
    // bars is a choice index, not a bar count: 0, 1, 2 and 3 give 2, 4, 8 and 16 bars, and the
    // out-of-range 9 gives 16 as well. The tempo rounds to the nearest whole number: 89.49 becomes
    // 89, 127.6 becomes 128 and the half in 126.5 goes up to 127.
    const Case cases[] = {
        { 2, "Db major", 2, 127.6, "TALVEREN Dreamy Db-major 8bars 128bpm", "TALVEREN Dreamy Db-major 8bars 128bpm" },
        { 0, "C# minor", 1, 120.0, "TALVEREN Melancholic C#-minor 4bars 120bpm", "TALVEREN Melancholic C-minor 4bars 120bpm" },
        { 7, "F# minor", 3, 126.5, "TALVEREN Nostalgic F#-minor 16bars 127bpm", "TALVEREN Nostalgic F-minor 16bars 127bpm" },
        { 3, "A minor", 0, 89.49, "TALVEREN Aggressive A-minor 2bars 89bpm", "TALVEREN Aggressive A-minor 2bars 89bpm" },
        { 1, "E major", 9, 300.0, "TALVEREN Euphoric E-major 16bars 300bpm", "TALVEREN Euphoric E-major 16bars 300bpm" },
    };

    for (const auto& c : cases)
    {
        const auto stem = tv::midiexport::fileStem (progressionIn (c.mood, c.key), c.bars, c.bpm);
        EXPECT_EQ (stem, c.stem);
        // The stem may hold a "#", which JUCE drops from a legal file name, so "C#-minor" reaches
        // the disk as "C-minor". That is why each row has two expected texts.
        EXPECT_EQ (juce::File::createLegalFileName (stem), c.legal);
    }
}

// Saved and dragged exports land under different roots, so a test can count the files of one kind
// without seeing the other's.
class ProcessorExport : public ProcessorFixture
{
protected:
    juce::File saveFolder() const { return folders.documents().getChildFile ("TALVEREN"); }
    juce::File dragFolder() const { return folders.temp().getChildFile ("TALVEREN"); }
};

TEST_F (ProcessorExport, SavesNeverOverwriteAndDragsReuseOneName)
{
    // A fractional tempo shows the rounding in the real file name: 127.6 has to end up as the 128
    // asserted below.
    p().hostBpm = 127.6;
    const auto stem = juce::File::createLegalFileName (p().midiFileName());
    ASSERT_TRUE (stem.endsWith (" 128bpm"));

    const auto first = p().exportMidiFile (true);
    const auto second = p().exportMidiFile (true);
    const auto third = p().exportMidiFile (true);
    EXPECT_EQ (first, saveFolder().getChildFile (stem + ".mid"));
    // The counter starts at 2 and follows the stem without a space, so the second save of a name
    // ending in "128bpm" ends in "128bpm2.mid".
    EXPECT_EQ (second, saveFolder().getChildFile (stem + "2.mid"));
    EXPECT_EQ (third, saveFolder().getChildFile (stem + "3.mid"));
    EXPECT_GT (first.getSize(), 0);
    EXPECT_TRUE (first.hasIdenticalContentTo (second));

    // A drag replaces the file of the same name, even one that was larger.
    const auto dragTarget = dragFolder().getChildFile (stem + ".mid");
    dragFolder().createDirectory();
    // The old file is made far larger than an export, so that writing over its start without
    // cutting off the rest would show in the size compared below.
    dragTarget.replaceWithText (juce::String::repeatedString ("x", 100000));
    const auto dragged = p().exportMidiFile (false);
    EXPECT_EQ (dragged, dragTarget);
    EXPECT_EQ (dragged.getSize(), first.getSize());
    EXPECT_EQ (p().exportMidiFile (false), dragTarget);
    // One file after two drags means that neither a numbered copy nor a leftover temporary file
    // stays in the folder.
    EXPECT_EQ (dragFolder().getNumberOfChildFiles (juce::File::findFiles), 1);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (dragged.loadFileAsData (bytes));
    // The stream reads bytes in place (false asks for no copy), so bytes must outlive it.
    juce::MemoryInputStream in (bytes, false);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    EXPECT_EQ (midi.getTimeFormat(), 960);
    EXPECT_EQ (midi.getNumTracks(), 1);
}

TEST_F (ProcessorExport, AFolderThatCannotBeMadeGivesNoFile)
{
    // A plain file where the folder should be.
    folders.documents().createDirectory();
    saveFolder().replaceWithText ("in the way");

    const auto result = p().exportMidiFile (true);

    // Failure comes back as a default-constructed File, so a caller has to check for that before
    // using the result.
    EXPECT_EQ (result, juce::File());
    EXPECT_TRUE (saveFolder().existsAsFile());
}

TEST_F (ProcessorExport, AWriteThatFailsLeavesNoFileBehind)
{
    // A file-size limit makes the write fail the way a full disk does.
    rlimit old {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit returns an
    // error that the export can handle, so this must come before the limit is lowered.
    auto* previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    // Only the soft limit drops, so it can be raised again afterwards. Twenty bytes cannot hold
    // even a MIDI file's 14-byte header chunk and the 8-byte header of its first track, so both
    // exports must fail.
    tiny.rlim_cur = 20;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &tiny), 0);

    const auto saved = p().exportMidiFile (true);
    const auto dragged = p().exportMidiFile (false);

    // The limit holds for the whole process, so it is lifted before the expectations run, as a
    // failed one may have to write its report to a file.
    setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (saved, juce::File());
    EXPECT_EQ (dragged, juce::File());
    EXPECT_EQ (saveFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_EQ (dragFolder().getNumberOfChildFiles (juce::File::findFiles), 0);

    // With room again, the same export works.
    EXPECT_GT (p().exportMidiFile (true).getSize(), 0);
}

TEST_F (ProcessorExport, NoPianoRollWriterInsertsNothing)
{
    EXPECT_EQ (p().insertIntoHostPianoRoll(), 0);

    size_t handed = 0;
    p().pianoRollWriter = [&] (const std::vector<tv::NoteEv>& notes) { handed = notes.size(); return -2; };
    EXPECT_EQ (p().insertIntoHostPianoRoll(), -2);
    EXPECT_EQ (handed, p().currentNotes().size());
}

TEST_F (ProcessorExport, WithoutFlStudioNoPianoRollFilesAreWritten)
{
    EXPECT_FALSE (p().writePianoRollScript());
    // Checks the top folder rather than the files, so that not even an empty folder tree may
    // appear.
    EXPECT_FALSE (folders.documents().getChildFile ("Image-Line").exists());
}

class PianoRollFiles : public ProcessorFixture
{
protected:
    // The true is what sets this fixture apart from ProcessorExport, whose tests expect no
    // piano-roll files. It goes to the base constructor because the files are already written
    // while the processor is being constructed.
    PianoRollFiles() : ProcessorFixture (true) {}

    juce::File script() const   { return folders.pianoRollFolder().getChildFile ("Insert TALVEREN chords.pyscript"); }
    juce::File exchange() const { return folders.pianoRollFolder().getChildFile ("talveren_chords.txt"); }
};

TEST_F (PianoRollFiles, ConstructionWritesTheScriptAsTheRepositoryKeepsIt)
{
    // The constructor's first regeneration already wrote both files.
    ASSERT_TRUE (script().existsAsFile());
    ASSERT_TRUE (exchange().existsAsFile());
    EXPECT_TRUE (script().hasIdenticalContentTo (repoScript()));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (repoScript().loadFileAsData (bytes));
    // The bytes built into the program must equal the repository's file, so an edit to the script
    // without a rebuild of its embedded copy fails here.
    EXPECT_EQ (bytes, tv::pianoroll::scriptBytes());
    for (size_t i = 0; i < bytes.getSize(); ++i)
        ASSERT_LT ((unsigned char) bytes[i], 0x80u) << "not plain ASCII at byte " << i;
    const auto text = bytes.toString();
    // With each CRLF pair taken out, any CR or LF still found stands alone; -1 means there is
    // none.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1);
    EXPECT_TRUE (text.endsWith ("\r\n"));
}

TEST_F (PianoRollFiles, ARegenerationRewritesTheExchangeFileButNotAnUnchangedScript)
{
    // A time far in the past, so that any write made during the test is sure to change it. This
    // shows a rewrite even where the content stays the same.
    const juce::Time longAgo (2001, 0, 1, 0, 0);
    ASSERT_TRUE (script().setLastModificationTime (longAgo));
    ASSERT_TRUE (exchange().setLastModificationTime (longAgo));

    p().regenerate();
    EXPECT_EQ (script().getLastModificationTime(), longAgo);
    EXPECT_NE (exchange().getLastModificationTime(), longAgo);

    // A script changed on disk is put back.
    script().replaceWithText ("print('old')\n");
    EXPECT_TRUE (p().writePianoRollScript());
    EXPECT_TRUE (script().hasIdenticalContentTo (repoScript()));
}

TEST_F (PianoRollFiles, ExchangeFileDescribesTheCurrentLoopWithCrlfLines)
{
    // With the melody on, the loop holds melody notes, which the search for colour 5 at the end of
    // this test relies on.
    p().setParam (tv::ParamIds::melody, 1.0f);
    settle();

    juce::MemoryBlock bytes;
    ASSERT_TRUE (exchange().loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_TRUE (text.endsWith ("\r\n"));
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1);

    const juce::String moodName (tv::moodTable()[(size_t) p().progression.mood].name);
    // exchangeText ends its lines with a bare LF and the file has CRLF, so the expected text is
    // converted before the two are compared.
    const auto expected = tv::pianoroll::exchangeText (p().progression, p().currentNotes(), moodName);
    EXPECT_TRUE (text.startsWith ("# TALVEREN|" + moodName + "|" + p().progression.keyName + "\r\n"));
    EXPECT_EQ (text, expected.replace ("\n", "\r\n"));
    EXPECT_TRUE (text.contains ("|5\r\n"));
}

TEST (ExchangeText, LinesFieldsAndColours)
{
    auto prog = progressionIn (2, "Db major");
    prog.chords.resize (2);
    prog.chords[0].start = 0.0;
    prog.chords[0].name = "Dbmaj7";
    prog.chords[1].start = 2.5;
    prog.chords[1].name = "Bbm7/F";

    auto note = [] (double start, double length, int number, float velocity, int chord, bool bass, bool melody)
    {
        tv::NoteEv n;
        n.start = start;
        n.length = length;
        n.note = number;
        n.velocity = velocity;
        n.chordIndex = chord;
        n.isBass = bass;
        n.isMelody = melody;
        return n;
    };

    // The last note has chord index 3 although there are just two chords, so a note's line must
    // not depend on looking its chord up.
    const std::vector<tv::NoteEv> notes {
        note (0.0, 2.5, 61, 0.85f, 0, false, false),
        note (0.0, 2.5, 37, 0.8f, 0, true, false),
        note (2.5, 1.5, 65, 0.8f, 1, false, false),
        note (2.5, 1.5, 41, 0.7f, 1, true, false),
        note (3.25, 0.125, 77, 1.0f, 1, false, true),
        note (4.0, 2.0, 61, 0.85f, 3, false, false),
    };

    // Chord markers come before the notes. Times have four decimals and velocities three. The last
    // field is the colour: bass notes get 3 and the melody note 5, whatever their chord; of the
    // others, index 0 gets 0 while 1 and 3 both get 1.
    EXPECT_EQ (tv::pianoroll::exchangeText (prog, notes, "DREAMY"),
               "# TALVEREN|DREAMY|Db major\n"
               "M|0.0000|Dbmaj7\n"
               "M|2.5000|Bbm7/F\n"
               "N|0.0000|2.5000|61|0.850|0\n"
               "N|0.0000|2.5000|37|0.800|3\n"
               "N|2.5000|1.5000|65|0.800|1\n"
               "N|2.5000|1.5000|41|0.700|3\n"
               "N|3.2500|0.1250|77|1.000|5\n"
               "N|4.0000|2.0000|61|0.850|1\n");
}
} // namespace
