#pragma once

#include "EditorHost.h"
#include "processor/Settings.h"

#include <gtest/gtest.h>


namespace uitest
{
/** A test with an editor host: the scratch folders, the processor, its
    editor opened and closed as a host does (openEditor, closeEditor), and
    the message loop's part (settle). */
class EditorFixture : public ::testing::Test,
                      protected EditorHost
{
protected:
    tvui::Content& content() { return editor->getContent(); }

    /** Runs the asynchronous parameter update now, as the message loop would. */
    void settle() { processor->handleUpdateNowIfNeeded(); }

    /** Sets a parameter by plain value as the editor's actions do, and settles. */
    void setParam (const char* id, float plain)
    {
        processor->setParam (id, plain);
        settle();
    }
};

/** The editor fixture for the frame's own tests: the settings file says an
    update check ran a moment ago, so no editor they open starts the updater
    (whose state some of them set by hand). */
class FrameFixture : public EditorFixture
{
protected:
    FrameFixture() { tv::writeSetting ("lastUpdateCheck", juce::String (juce::Time::currentTimeMillis())); }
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
