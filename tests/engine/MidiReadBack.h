#pragma once

#include "engine/GenRecords.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace tvtest
{

/** (on tick, off tick, pitch, velocity byte) of one note. */
using MidiNote = std::tuple<int, int, int, int>;

/** Writes the file as type 1 to memory and reads it back. */
inline juce::MidiFile writtenAndReadBack (const juce::MidiFile& file, juce::MemoryBlock* bytesOut = nullptr)
{
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);

    if (bytesOut != nullptr)
        *bytesOut = out.getMemoryBlock();

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    juce::MidiFile back;
    back.readFrom (in);
    return back;
}

/** The notes of a read-back track as a reader pairs them, sorted. A note-on
    without a note-off gets -1 as its off tick. */
inline std::vector<MidiNote> midiNotesOf (const juce::MidiMessageSequence& track)
{
    juce::MidiMessageSequence seq (track);
    seq.updateMatchedPairs();
    std::vector<MidiNote> out;

    for (int i = 0; i < seq.getNumEvents(); ++i)
    {
        const auto* e = seq.getEventPointer (i);

        if (e->message.isNoteOn())
            out.push_back ({ (int) e->message.getTimeStamp(),
                             e->noteOffObject != nullptr ? (int) e->noteOffObject->message.getTimeStamp() : -1,
                             e->message.getNoteNumber(), (int) e->message.getVelocity() });
    }

    std::sort (out.begin(), out.end());
    return out;
}

/** What a note list should read back as: whole ticks as the writer rounds them. */
inline std::vector<MidiNote> expectedMidiNotes (const std::vector<tv::NoteEv>& notes)
{
    std::vector<MidiNote> out;

    for (const auto& n : notes)
        out.push_back ({ juce::roundToInt (n.start * 960), juce::roundToInt ((n.start + n.length) * 960),
                         n.note, (int) juce::MidiMessage::floatValueToMidiByte (n.velocity) });

    std::sort (out.begin(), out.end());
    return out;
}

} // namespace tvtest
