#include "processor/MidiExport.h"

#include "engine/MoodTable.h"

namespace tv::midiexport
{

juce::String fileStem (const Progression& progression, int barsChoice, double bpm)
{
    const auto& moods = moodTable();
    const juce::String moodName (moods[(size_t) juce::jlimit (0, (int) moods.size() - 1, (int) progression.mood)].name);
    static const int barCounts[] = { 2, 4, 8, 16 };

    juce::String stem ("TALVEREN ");
    stem << moodName.substring (0, 1).toUpperCase() << moodName.substring (1).toLowerCase()
         << " " << progression.keyName.replace (" ", "-")
         << " " << barCounts[juce::jlimit (0, 3, barsChoice)] << "bars "
         << (juce::int64) roundHalfAway (bpm) << "bpm";
    return stem;
}

juce::File folder (bool save)
{
    return juce::File::getSpecialLocation (save ? juce::File::userDocumentsDirectory
                                                : juce::File::tempDirectory)
        .getChildFile ("TALVEREN");
}

juce::File targetFile (const juce::File& folder, const juce::String& stem, bool save)
{
    auto file = folder.getChildFile (juce::File::createLegalFileName (stem) + ".mid");
    return save ? file.getNonexistentSibling (false) : file;
}

bool writeMidiFile (const juce::MidiFile& midi, const juce::File& target)
{
    // Built in memory first, so that the size on disk can be checked below:
    // FileOutputStream reports a short write from its buffer to nobody.
    juce::MemoryOutputStream bytes;
    if (! midi.writeTo (bytes, 1))
        return false;

    target.deleteFile();

    bool written = false;
    {
        juce::FileOutputStream out (target, 32768);

        // FileOutputStream appends to an existing file; if the old file could
        // not be deleted, start it afresh rather than append a second song.
        written = out.openedOk()
               && out.setPosition (0)
               && out.truncate().wasOk()
               && out.write (bytes.getData(), bytes.getDataSize());

        out.flush();
        written = written && out.getStatus().wasOk();
    }

    written = written && target.getSize() == (juce::int64) bytes.getDataSize();

    if (! written)
        target.deleteFile();

    return written;
}

juce::File exportFile (const juce::MidiFile& midi, const juce::String& stem, bool save)
{
    const auto dir = folder (save);
    dir.createDirectory();

    const auto target = targetFile (dir, stem, save);
    return writeMidiFile (midi, target) ? target : juce::File();
}

} // namespace tv::midiexport
