#include "ui/controls/MenuShow.h"

namespace tvui
{
MenuShower& menuShowerOverride()
{
    static MenuShower shower;
    return shower;
}

void showMenu (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> onResult)
{
    // The result may arrive after the window closed: only a live target
    // gets it.
    auto guarded = [safeTarget = juce::Component::SafePointer<juce::Component> (&target),
                    onResult = std::move (onResult)] (int result)
    {
        if (safeTarget != nullptr && onResult != nullptr)
            onResult (result);
    };

    if (auto& shower = menuShowerOverride())
    {
        shower (menu, target, std::move (guarded));
        return;
    }

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), std::move (guarded));
}
} // namespace tvui
