#include "processor/PianoRollFiles.h"

// The script's bytes, generated at build time from
// processor/resources/Insert TALVEREN chords.pyscript.
extern const unsigned char talverenPianoRollScriptData[];
extern const unsigned int talverenPianoRollScriptSize;

namespace tv::pianoroll
{

juce::String scriptFileName()   { return "Insert TALVEREN chords.pyscript"; }
juce::String exchangeFileName() { return "talveren_chords.txt"; }

const juce::MemoryBlock& scriptBytes()
{
    // The repository keeps the script with CRLF line ends, exactly as FL
    // Studio gets it, so its bytes are written unchanged.
    static const juce::MemoryBlock bytes (talverenPianoRollScriptData, talverenPianoRollScriptSize);
    return bytes;
}

juce::File flSettingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Image-Line")
        .getChildFile ("FL Studio")
        .getChildFile ("Settings");
}

juce::File pianoRollFolder()
{
    return flSettingsFolder().getChildFile ("Piano roll scripts").getChildFile ("TALVEREN");
}

int noteColour (const NoteEv& note)
{
    if (note.isMelody)
        return 5;
    if (note.isBass)
        return 3;
    return posMod (note.chordIndex, 2);
}

juce::String exchangeText (const Progression& progression,
                           const std::vector<NoteEv>& notes,
                           const juce::String& moodName)
{
    // String (double, 4) always uses a point and never switches to
    // scientific notation for the magnitudes a loop can have.
    juce::String text;
    text << "# TALVEREN|" << moodName << "|" << progression.keyName << "\n";

    for (const auto& chord : progression.chords)
        text << "M|" << juce::String (chord.start, 4) << "|" << chord.name << "\n";

    for (const auto& note : notes)
        text << "N|" << juce::String (note.start, 4)
             << "|" << juce::String (note.length, 4)
             << "|" << note.note
             << "|" << juce::String ((double) note.velocity, 3)
             << "|" << noteColour (note) << "\n";

    return text;
}

bool writeFiles (const Progression& progression,
                 const std::vector<NoteEv>& notes,
                 const juce::String& moodName)
{
    // Without FL Studio there is nobody to read these files: write nothing.
    if (! flSettingsFolder().isDirectory())
        return false;

    const auto folder = pianoRollFolder();
    if (! folder.createDirectory())
        return false;

    // The script only changes with a new build, so an unchanged file is left
    // alone instead of being rewritten on every regeneration.
    const auto script = folder.getChildFile (scriptFileName());
    juce::MemoryBlock current;
    if (! script.existsAsFile() || ! script.loadFileAsData (current) || current != scriptBytes())
        script.replaceWithData (scriptBytes().getData(), scriptBytes().getSize());

    return folder.getChildFile (exchangeFileName())
        .replaceWithText (exchangeText (progression, notes, moodName), false, false, "\r\n");
}

} // namespace tv::pianoroll
