#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tvui
{
/** What the content's button handlers do to the desktop: drag files out of
    the window, show a file in the system's file browser and read the Alt
    key at the moment of a click. The defaults call JUCE; tests replace
    them, since a headless run has no window to drag from (JUCE asserts),
    must not start a file browser, and has no X display to ask for the keys.
    (Menus go through showMenu, which tests stand in for the same way.)
    Message thread. */
struct ContentSeams
{
    /** Starts an external drag of files (full paths, never moved) from
        source; true when the drag started. */
    std::function<bool (const juce::StringArray& files, juce::Component* source)> dragFiles =
        [] (const juce::StringArray& files, juce::Component* source)
    {
        return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, source, nullptr);
    };

    /** Shows file selected in the system's file browser; a file that does
        not exist shows nothing. */
    std::function<void (const juce::File& file)> revealFile = [] (const juce::File& file) { file.revealToUser(); };

    /** True while Alt is held, read from the real-time modifier keys. */
    std::function<bool()> altHeld = [] { return juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown(); };
};
} // namespace tvui
