#pragma once

#include "processor/ScratchFolders.h"
#include "processor/TalverenProcessor.h"
#include "ui/TalverenEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace uitest
{
/** A fresh processor in a scratch home (no FL Studio folder, no settings
    file), and an editor opened on demand, as a host would open it. */
class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture() : folders (false), processor (std::make_unique<TalverenProcessor>()) {}

    ~EditorFixture() override
    {
        closeEditor(); // the editor always goes before the processor
        processor.reset();
    }

    /** Closes the editor the way a host does: the processor is told first. */
    void closeEditor()
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    TalverenEditor& openEditor()
    {
        closeEditor(); // one editor at a time, as a host shows it
        editor.reset (dynamic_cast<TalverenEditor*> (processor->createEditorIfNeeded()));
        return *editor;
    }

    tvui::Content& content() { return editor->getContent(); }

    /** Runs the asynchronous parameter update now, as the message loop would. */
    void settle() { processor->handleUpdateNowIfNeeded(); }

    /** Sets a parameter by plain value through the host side and settles. */
    void setParam (const char* id, float plain)
    {
        processor->setParam (id, plain);
        settle();
    }

    ScratchFolders folders;
    std::unique_ptr<TalverenProcessor> processor;
    std::unique_ptr<TalverenEditor> editor;
};

/** The colour at a design-pixel point of an image rendered at `scale`
    pixels per design pixel. */
inline juce::Colour pixelAt (const juce::Image& image, float scale, float x, float y)
{
    return image.getPixelAt ((int) (x * scale), (int) (y * scale));
}

/** Summed red, green and blue distance. */
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) + std::abs ((int) a.getGreen() - (int) b.getGreen())
         + std::abs ((int) a.getBlue() - (int) b.getBlue());
}
} // namespace uitest
