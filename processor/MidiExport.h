#pragma once

#include "engine/GenRecords.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Where and under what name the loop goes out as a MIDI file. Free
    functions; the file-system ones run on the message thread. */
namespace tv::midiexport
{

/** The file name stem, without extension: "TALVEREN ", the mood name with
    only its first letter upper case, " ", the key name with "-" for spaces,
    " ", the bars (2, 4, 8 or 16 for barsChoice 0..3, clamped), "bars ", the
    tempo rounded half away from zero, "bpm".
    For example "TALVEREN Dreamy Db-major 8bars 128bpm". */
juce::String fileStem (const Progression& progression, int barsChoice, double bpm);

/** "TALVEREN" under the user's documents folder (save) or under the
    system's temporary folder (drag). */
juce::File folder (bool save);

/** The file an export writes: the legal form of stem plus ".mid" in folder.
    When saving, the first free name with 2, 3, ... appended to the stem;
    a drag always reuses the same name. */
juce::File targetFile (const juce::File& folder, const juce::String& stem, bool save);

/** Writes midi as a type 1 file over whatever target holds. Returns false,
    with target deleted, when the file cannot be opened or written, so that a
    failed export never leaves a partial file behind. */
bool writeMidiFile (const juce::MidiFile& midi, const juce::File& target);

/** Creates the folder, picks the target and writes midi there. Returns the
    file written, or an invalid juce::File (juce::File() with an empty path)
    when it could not be written. */
juce::File exportFile (const juce::MidiFile& midi, const juce::String& stem, bool save);

} // namespace tv::midiexport
