#pragma once

#include "processor/Settings.h"
#include "processor/TalverenProcessor.h"
#include "ui/controls/MenuShow.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

namespace uitest
{
/** Stores a check time of now in the (scratch) settings file, so that an
    editor opened next runs no daily update check. */
inline void skipDailyCheck()
{
    tv::writeSetting ("lastUpdateCheck", juce::String (juce::Time::currentTimeMillis()));
}

/** A synthetic mouse event on component c at pos (local design pixels),
    as JUCE would deliver it: downPos is where the press began. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::Point<float> downPos,
                                 juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downPos,
                             now, clicks, pos != downPos);
}

/** A press and release at the same point. */
inline void clickAt (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods = {})
{
    c.mouseDown (mouseAt (c, pos, pos, mods.withFlags (juce::ModifierKeys::leftButtonModifier)));
    c.mouseUp (mouseAt (c, pos, pos, mods));
}

/** A press at from, drag events in steps toward to, and a release at to. */
inline void dragFrom (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int steps = 8)
{
    const auto button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    c.mouseDown (mouseAt (c, from, from, button));
    for (int i = 1; i <= steps; ++i)
        c.mouseDrag (mouseAt (c, from + (to - from) * ((float) i / (float) steps), from, button));
    c.mouseUp (mouseAt (c, to, from));
}

/** One entry of a walked menu. path is the sub-menu names and the item's
    text joined by "/"; headers have id 0. */
struct MenuEntry
{
    juce::String path;
    int id = 0;
    bool ticked = false;
    bool enabled = true;
    bool header = false;
    bool subMenu = false;
};

/** Every entry of menu in order, sub-menus followed by their items, walked
    with JUCE's own iterator (nothing is shown). */
inline std::vector<MenuEntry> walkMenu (const juce::PopupMenu& menu, const juce::String& prefix = {})
{
    std::vector<MenuEntry> entries;
    juce::PopupMenu::MenuItemIterator it (menu, false);
    while (it.next())
    {
        const auto& item = it.getItem();
        entries.push_back ({ prefix + item.text, item.itemID, item.isTicked, item.isEnabled, item.isSectionHeader,
                             item.subMenu != nullptr });
        if (item.subMenu != nullptr)
            for (auto& inner : walkMenu (*item.subMenu, prefix + item.text + "/"))
                entries.push_back (inner);
    }
    return entries;
}

/** Stands in for every popup menu while it lives: it keeps the last menu
    and its result function, so a test can look at the menu and pick. */
class MenuCatcher
{
public:
    MenuCatcher()
    {
        tvui::menuShowerOverride() = [this] (const juce::PopupMenu& menu, juce::Component& target,
                                             std::function<void (int)> onResult)
        {
            ++shown;
            lastMenu = menu;
            lastTarget = &target;
            pick = std::move (onResult);
        };
    }

    ~MenuCatcher() { tvui::menuShowerOverride() = nullptr; }

    /** Hands result (0 = dismissed) to the last menu's function. */
    void choose (int result)
    {
        ASSERT_TRUE (pick != nullptr) << "no menu was shown";
        auto f = std::move (pick);
        pick = nullptr;
        f (result);
    }

    int shown = 0;
    juce::PopupMenu lastMenu;
    juce::Component* lastTarget = nullptr;
    std::function<void (int)> pick;
};

/** Counts the host gestures and parameter changes the processor reports,
    by parameter index. */
class HostRecorder : public juce::AudioProcessorListener
{
public:
    explicit HostRecorder (TalverenProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    int index (const char* id) const
    {
        if (auto* param = processor.parameters.getParameter (id))
            return param->getParameterIndex();
        return -1;
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override { ++changes[i]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { ++begins[i]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { ++ends[i]; }

    TalverenProcessor& processor;
    std::map<int, int> begins, ends, changes;
};

/** Pushes a normalised value into a parameter as a host does (the
    parameter and every listener, attachments included, hear of it). */
inline void hostSets (TalverenProcessor& p, const char* id, float normalised)
{
    if (auto* param = p.parameters.getParameter (id))
        param->setValueNotifyingHost (normalised);
}

/** Writes image as name (e.g. "moods-dark.png") into the build folder's
    "ui-snapshots" folder, for a person to look at. */
inline void writePng (const juce::Image& image, const juce::String& name)
{
    auto folder = juce::File (TV_BINARY_DIR).getChildFile ("ui-snapshots");
    folder.createDirectory();
    auto file = folder.getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace uitest
