#pragma once

#include <juce_core/juce_core.h>

namespace vst3host
{
/** Loads the bundle and checks what a host sees: identity, the parameters,
    MIDI output in step with a fake transport, sound, and block sizes and
    sample rates. Prints one line per check; returns the number of failures. */
int runChecks (const juce::File& bundle);
} // namespace vst3host
