#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tvui
{
/** What the content's button handlers do to the desktop: drag files out of
    the window, show a file in the system's file browser, show a popup menu
    and read the Alt key at the moment of a click. The defaults call JUCE;
    tests replace them, since a headless run has no window to drag from
    (JUCE asserts) or to show a menu in (JUCE crashes), must not start a
    file browser, and has no X display to ask for the keys.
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

    /** Shows menu asynchronously at target with JUCE's default look and
        hands the chosen item id (0: dismissed) to onResult, unless target
        is gone by then. Without a display JUCE 7 cannot show a menu. */
    std::function<void (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> onResult)>
        showMenu = [] (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> onResult)
    {
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                            [safeTarget = juce::Component::SafePointer<juce::Component> (&target),
                             onResult = std::move (onResult)] (int result)
                            {
                                if (safeTarget != nullptr)
                                    onResult (result);
                            });
    };

    /** True while Alt is held, read from the real-time modifier keys. */
    std::function<bool()> altHeld = [] { return juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown(); };
};
} // namespace tvui
