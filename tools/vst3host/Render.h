#pragma once

#include <juce_core/juce_core.h>

namespace vst3host
{
/** What a render plays: parameter choices by index, the host tempo and how
    many passes of the loop. */
struct RenderOptions
{
    int mood = 0, key = 0, bars = 1, flow = 0, rhythm = 0, preset = 0;
    bool melody = false, bass = true;
    float spice = 0.5f;
    double tempo = 120.0;
    int loops = 2;
    double sampleRate = 48000.0;
    juce::File wavFile, midiFile;
    /** When set, the plug-in's own saved state after the render (what a
        host would store in a project), for tools that show the same loop. */
    juce::File stateFile;
};

/** Plays the loop through the bundle with the host transport running and
    "live" on, and writes the audio as a 24-bit WAV file and the plug-in's
    MIDI output as a type 1 MIDI file. Returns 0 on success. */
int renderLoop (const juce::File& bundle, const RenderOptions& options);
} // namespace vst3host
