// The ways the notes leave the plug-in besides its MIDI output: MIDI files,
// FL Studio's piano-roll files and the FL binding's direct insert.

#include "processor/TalverenProcessor.h"

#include "engine/MidiFileBuilder.h"
#include "engine/MoodTable.h"
#include "processor/MidiExport.h"
#include "processor/PianoRollFiles.h"

juce::String TalverenProcessor::midiFileName() const
{
    return tv::midiexport::fileStem (progression, (int) rawParam (tv::ParamIds::bars), hostBpm.load());
}

juce::File TalverenProcessor::exportMidiFile (bool save)
{
    // One reading of the tempo for both the name and the file, so that a
    // tempo change in the audio thread meanwhile cannot make them disagree.
    const auto bpm = hostBpm.load();
    const auto stem = tv::midiexport::fileStem (progression, (int) rawParam (tv::ParamIds::bars), bpm);
    const auto midi = tv::buildMidiFile (progression, currentNotes(), bpm, stem);
    return tv::midiexport::exportFile (midi, stem, save);
}

bool TalverenProcessor::writePianoRollScript()
{
    const auto& moods = tv::moodTable();
    const auto mood = (size_t) juce::jlimit (0, (int) moods.size() - 1, (int) progression.mood);
    return tv::pianoroll::writeFiles (progression, currentNotes(), moods[mood].name);
}

int TalverenProcessor::insertIntoHostPianoRoll()
{
    if (! pianoRollWriter)
        return 0;
    return pianoRollWriter (currentNotes());
}
