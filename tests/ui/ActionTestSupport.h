#pragma once

#include "ui/PointerDriver.h"
#include "ui/UiTestSupport.h"
#include "ui/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace uitest
{
/** The editor fixture with the controls' needs: the editor opens at a given
    UI scale and shown, as a host shows it (the pointer finds only visible
    components); the content's desktop seams are replaced so no test drags
    or reveals for real, and they record what they were asked; every menu
    shown is caught.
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
            skipDailyCheck();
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
    /** Every popup menu shown while the test runs. */
    MenuCatcher menus;
};

} // namespace uitest
