#pragma once

#include <juce_core/juce_core.h>

namespace vst3host
{
/** Damaged saved states through the real bundle, as a table of small
    fixtures: blocks that must be refused change nothing, blocks that must be
    cleaned restore a valid state; none crashes, hangs or takes 50 ms to
    restore, and the instance plays finite sound afterwards. Prints one line
    per fixture; returns the number of failures. Message thread. */
int runDamagedStateChecks (const juce::File& bundle);
} // namespace vst3host
