#pragma once

#include "EditorHost.h"

#include <gtest/gtest.h>


namespace uitest
{
/** A test with an editor host: processor, editor, and the host's calls. */
class EditorFixture : public ::testing::Test
{
protected:
    TalverenEditor& openEditor() { return host.openEditor(); }
    tvui::Content& content() { return host.editor->getContent(); }

    /** Runs the asynchronous parameter update now, as the message loop would. */
    void settle() { host.processor->handleUpdateNowIfNeeded(); }

    /** Closes the editor the way a host does: the processor is told first. */
    void closeEditor() { host.closeEditor(); }

    /** Sets a parameter by plain value through the host side and settles. */
    void setParam (const char* id, float plain)
    {
        host.processor->setParam (id, plain);
        settle();
    }

    EditorHost host;
    std::unique_ptr<TalverenProcessor>& processor = host.processor;
    std::unique_ptr<TalverenEditor>& editor = host.editor;
    ScratchFolders& folders = host.folders;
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
