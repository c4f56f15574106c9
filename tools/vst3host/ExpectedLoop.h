#pragma once

#include "HostSession.h"

#include <optional>
#include <vector>

namespace vst3host
{
/** The loop the plug-in should be playing, worked out independently of it:
    its saved state (parameters and the "GEN" seeds, locks and tokens) run
    through the same generation code this tool compiles in. */
struct ExpectedLoop
{
    double lengthBeats = 16.0;
    std::vector<NoteEvent> events; ///< note-ons and note-offs at absolute samples
};

/** Reads the plug-in's state through the host and regenerates its loop. The
    events are what playing from beat 0 for `beats` beats at bpm and
    sampleRate must send, the notes still sounding at the end switched off
    there. Nothing when the state cannot be read. */
std::optional<ExpectedLoop> expectedLoop (juce::AudioPluginInstance& plugin, double beats, double bpm, double sampleRate);

/** Pairs expected and actual events (same note, same kind, at most
    toleranceSamples apart) and returns how many expected events found no
    partner, plus how many actual events were left over. */
int unmatchedEvents (const std::vector<NoteEvent>& expected, const std::vector<NoteEvent>& actual, int toleranceSamples);
} // namespace vst3host
