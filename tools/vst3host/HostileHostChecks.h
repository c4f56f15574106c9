#pragma once

#include <juce_core/juce_core.h>

namespace vst3host
{
/** What a careless or hostile host does, through the real bundle: reads the
    program list, sends values that are not finite while the loop plays,
    sets on/off parameters in between, and passes blocks far longer than it
    prepared for. Prints one line per check; returns the number of failures.
    Message thread. */
int runHostileHostChecks (const juce::File& bundle);

/** Only the long blocks (prepare 512, then 4096 and 65536 samples), for a
    run under valgrind. Returns the number of failures. */
int runLongBlockChecks (const juce::File& bundle);
} // namespace vst3host
