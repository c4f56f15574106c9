#pragma once

#include "PointerDriver.h"
#include "UiTestSupport.h"
#include "processor/Settings.h"

#include <gtest/gtest.h>

#include <memory>

namespace uitest
{
/** The editor fixture with the controls' needs: the editor opens at a given
    UI scale and shown, as a host shows it (the pointer finds only visible
    components); the content's desktop seams are replaced so no test drags,
    reveals or shows a menu for real, and they record what they were asked.
    Unless a test says otherwise the settings file says an update check ran
    a moment ago, so opening the editor starts none. Message thread. */
class ControlsFixture : public EditorFixture
{
protected:
    explicit ControlsFixture (bool withFlStudio = false, bool checkedToday = true)
    {
        if (withFlStudio)
            folders.flSettings().createDirectory();
        if (checkedToday)
            tv::writeSetting ("lastUpdateCheck", juce::String (juce::Time::currentTimeMillis()));
    }

    /** Opens the editor at scale (not stored) with the seams replaced. */
    TalverenEditor& openEditor (float scale = 1.0f)
    {
        processor->setUiScale (scale, false);
        EditorFixture::openEditor();
        editor->setVisible (true);

        auto& seams = content().seams;
        seams.dragFiles = [this] (const juce::StringArray& files, juce::Component* source)
        {
            draggedFiles.add (files.joinIntoString ("\n"));
            dragSource = source;
            return true;
        };
        seams.revealFile = [this] (const juce::File& f) { revealedFiles.add (f.getFullPathName()); };
        seams.altHeld = [this] { return altHeld; };
        seams.showMenu = [this] (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> onResult)
        {
            shownMenu = std::make_unique<juce::PopupMenu> (std::move (menu));
            menuTarget = &target;
            menuResult = std::move (onResult);
        };
        return *editor;
    }

    /** n animation frames of 1/30 s, as the editor's timer would run them. */
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            content().tick (1.0f / 30.0f);
    }

    /** The content as it draws now, 1 pixel per design pixel. */
    juce::Image snapshot() { return content().createComponentSnapshot (content().getLocalBounds(), true, 1.0f); }

    juce::StringArray chordNames() const
    {
        juce::StringArray names;
        for (const auto& c : processor->progression.chords)
            names.add (c.name);
        return names;
    }

    // What the replaced seams saw.
    juce::StringArray draggedFiles, revealedFiles;
    juce::Component* dragSource = nullptr;
    bool altHeld = false;
    std::unique_ptr<juce::PopupMenu> shownMenu;
    juce::Component* menuTarget = nullptr;
    std::function<void (int)> menuResult;
};

/** Writes image as a PNG under the build folder's "snapshots" folder and
    returns the file. */
inline juce::File saveSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto dir = juce::File (TV_BINARY_DIR).getChildFile ("snapshots");
    dir.createDirectory();
    const auto file = dir.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}
} // namespace uitest
