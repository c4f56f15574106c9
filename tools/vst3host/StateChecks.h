#pragma once

#include <juce_core/juce_core.h>

namespace vst3host
{
/** Saved state through the real bundle: a round trip between two fresh
    instances gives the same state and the same MIDI output; random bytes,
    an empty block and truncated blocks change nothing. Prints one line per
    check; returns the number of failures. Message thread. */
int runStateChecks (const juce::File& bundle);
} // namespace vst3host
