#include "engine/MidiFileBuilder.h"

#include <algorithm>
#include <cmath>

namespace tv
{
namespace
{
constexpr int ticksPerQuarterNote = 960;

/** Microseconds per quarter note. Below 20 BPM, and for a tempo that is not
    a finite number (a broken host value), 20 BPM is used. */
int microsecondsPerQuarterNote (double tempo)
{
    const double bpm = std::isfinite (tempo) ? std::max (tempo, 20.0) : 20.0;
    return (int) std::lround (60000000.0 / bpm);
}
} // namespace

juce::MidiFile buildMidiFile (const Progression& progression,
                              const std::vector<NoteEv>& notes,
                              double tempo,
                              const juce::String& trackName)
{
    juce::MidiMessageSequence sequence;

    // Events at equal ticks keep the order in which they are added, so the
    // meta events lead and each chord's marker precedes its notes.
    sequence.addEvent (juce::MidiMessage::textMetaEvent (3, trackName), 0.0);
    sequence.addEvent (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarterNote (tempo)), 0.0);
    sequence.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);

    for (const auto& chord : progression.chords)
        sequence.addEvent (juce::MidiMessage::textMetaEvent (6, chord.name), chord.start * ticksPerQuarterNote);

    for (const auto& note : notes)
    {
        sequence.addEvent (juce::MidiMessage::noteOn (1, note.note, note.velocity),
                           note.start * ticksPerQuarterNote);
        sequence.addEvent (juce::MidiMessage::noteOff (1, note.note),
                           (note.start + note.length) * ticksPerQuarterNote);
    }

    sequence.updateMatchedPairs();
    sequence.sort();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (sequence);
    return file;
}

} // namespace tv
