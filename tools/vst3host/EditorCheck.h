#pragma once

#include <juce_core/juce_core.h>

namespace vst3host
{
/** Opens the plug-in's editor, whatever editor it returns, in a host window
    on the desktop the way a host does, lets it paint, reads the window's
    pixels back and writes them to snapshot as PNG; then closes it and opens
    it once more. Needs a display; the pixels can be read on Windows only.
    Prints one line per check; returns the number of failures. Message thread. */
int runEditorCheck (const juce::File& bundle, const juce::File& snapshot);
} // namespace vst3host
