#pragma once

#include "PointerDriver.h"
#include "processor/ScratchFolders.h"
#include "processor/Settings.h"
#include "processor/TalverenProcessor.h"
#include "ui/TalverenEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace uitest
{
/** A processor in a scratch home and its editor, opened as a host opens
    it. By default the settings file says an update check ran a moment ago,
    so opening the editor starts none; the daily-check tests leave it out.
    The desktop seams of the content are replaced so no test drags, reveals
    or shows a menu for real. Message thread = the test. */
class ControlsFixture : public ::testing::Test
{
protected:
    explicit ControlsFixture (bool withFlStudio = false, bool checkedToday = true)
        : folders (withFlStudio)
    {
        if (checkedToday)
            tv::writeSetting ("lastUpdateCheck", juce::String (juce::Time::currentTimeMillis()));
        processor = std::make_unique<TalverenProcessor>();
    }

    ~ControlsFixture() override
    {
        editor.reset(); // the editor always goes before the processor
        processor.reset();
    }

    /** Opens the editor at the given UI scale (not stored) and replaces the
        content's desktop seams. */
    TalverenEditor& openEditor (float scale = 1.0f)
    {
        processor->setUiScale (scale, false);
        editor.reset (dynamic_cast<TalverenEditor*> (processor->createEditor()));
        editor->setVisible (true); // as a host shows it; the pointer finds only visible components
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

    tvui::Content& content() { return editor->getContent(); }

    /** Runs the asynchronous parameter update now, as the message loop would. */
    void settle() { processor->handleUpdateNowIfNeeded(); }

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

    ScratchFolders folders;
    std::unique_ptr<TalverenProcessor> processor;
    std::unique_ptr<TalverenEditor> editor;

    // What the replaced seams saw.
    juce::StringArray draggedFiles, revealedFiles;
    juce::Component* dragSource = nullptr;
    bool altHeld = false;
    std::unique_ptr<juce::PopupMenu> shownMenu;
    juce::Component* menuTarget = nullptr;
    std::function<void (int)> menuResult;
};

/** Summed red, green and blue distance. */
inline int rgbDistance (juce::Colour a, juce::Colour b)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) + std::abs ((int) a.getGreen() - (int) b.getGreen())
         + std::abs ((int) a.getBlue() - (int) b.getBlue());
}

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
