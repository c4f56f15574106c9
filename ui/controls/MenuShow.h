#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tvui
{
/** Stands in for showing a popup menu: given the menu, its target and the
    function that takes the chosen item id (0 when dismissed). */
using MenuShower = std::function<void (const juce::PopupMenu& menu, juce::Component& target,
                                       std::function<void (int)> onResult)>;

/** Shows menu asynchronously below target (JUCE's withTargetComponent, no
    look-and-feel of its own, so JUCE's default draws it) and hands the
    chosen id, or 0 when it is dismissed, to onResult. When target has been
    deleted by then, onResult is not called. Message thread. */
void showMenu (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> onResult);

/** When set, showMenu calls this instead of showing anything: without a
    display JUCE 7 cannot show a menu, so tests set it to look at the menu
    and pick an item. Message thread. */
MenuShower& menuShowerOverride();
} // namespace tvui
