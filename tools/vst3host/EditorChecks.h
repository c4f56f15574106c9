#pragma once

#include <juce_core/juce_core.h>

namespace vst3host
{
/** Opens the plug-in's editor without a display, through the VST3 view
    interface (an edit controller of our own, connected to the hosted
    component): the view exists, its size follows the saved UI scale and a
    restored scale, and it closes before the plug-in is released. Prints one
    line per check; returns the number of failures. */
int runEditorChecks (const juce::File& bundle);

/** The same editor in a real window (needs an X display; on Windows, a
    desktop, which under wine needs one too): attached, a few
    hundred milliseconds of its animation, a scale change through a restore,
    a capture of the window's pixels (written to capturePng when given),
    and closing before the plug-in goes. Returns the number of failures. */
int runEditorWindowChecks (const juce::File& bundle, const juce::File& capturePng);

/** The editor in a real window (needs an X display with the XTest
    extension) driven with a faked pointer: a chord dragged on the timeline
    moves; while a chord is held, the host cuts the length from 16 bars to
    2 and restores a state, and the release then moves nothing; the host's
    NaN reaches the float parameters while the window paints; the window
    closes before the plug-in goes. Returns the number of failures. */
int runEditorDragChecks (const juce::File& bundle);

/** Makes Xlib safe for the plug-in's threads and installs an error handler
    that ignores the harmless errors a window-manager-less X server reports.
    Call first thing in main, before JUCE touches the display. Does nothing
    on Windows. */
void prepareXlibForWindows();
} // namespace vst3host
