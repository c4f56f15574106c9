#pragma once

#include "engine/GenRecords.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tv
{

/** One-track MIDI file, 960 ticks per quarter note: track name, tempo, 4/4,
    one marker per chord, every note as a note-on/note-off pair. */
juce::MidiFile buildMidiFile (const Progression& progression,
                              const std::vector<NoteEv>& notes,
                              double tempo,
                              const juce::String& trackName);

} // namespace tv
