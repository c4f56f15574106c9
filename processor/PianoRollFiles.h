#pragma once

#include "engine/GenRecords.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The files that FL Studio's piano-roll script runner reads: a fixed Python
    script and an exchange text file describing the last progression. Both
    live in a "TALVEREN" folder under FL Studio's piano-roll scripts folder,
    and are written only when FL Studio's settings folder exists. Free
    functions, message thread (they touch the file system). */
namespace tv::pianoroll
{

/** "Insert TALVEREN chords.pyscript" */
juce::String scriptFileName();

/** "talveren_chords.txt" */
juce::String exchangeFileName();

/** The script exactly as written to disk: the repository file's bytes
    (ASCII, CRLF line ends, no byte-order mark). Any thread. */
const juce::MemoryBlock& scriptBytes();

/** FL Studio's settings folder, "Image-Line/FL Studio/Settings" under the
    user's documents folder. Whether it exists decides whether anything is
    written. */
juce::File flSettingsFolder();

/** "Piano roll scripts/TALVEREN" under flSettingsFolder(): where the script
    and the exchange file go. */
juce::File pianoRollFolder();

/** Colour index of a note in the exchange file: 5 melody, 3 bass, otherwise
    the chord index modulo 2. */
int noteColour (const NoteEv& note);

/** The exchange file's text: a header line, one "M" line per chord, one "N"
    line per note, each ending with a line feed (written as CRLF). moodName is
    the mood table's name as stored (upper case). */
juce::String exchangeText (const Progression& progression,
                           const std::vector<NoteEv>& notes,
                           const juce::String& moodName);

/** Writes the script (only when its current content differs) and the
    exchange file into pianoRollFolder(). Returns true when the exchange file
    was written; false, with nothing written, when FL Studio's settings
    folder does not exist or the folder cannot be created. */
bool writeFiles (const Progression& progression,
                 const std::vector<NoteEv>& notes,
                 const juce::String& moodName);

} // namespace tv::pianoroll
