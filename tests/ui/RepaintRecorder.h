#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace uitest
{
/** Collects the areas the editor and its children ask to repaint: JUCE hands
    each repaint of a component without a window up to the top component's
    cached image (the editor's own paint does not go through it). */
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::RectangleList<int>& areasToUse) : areas (areasToUse) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add ({ 0, 0, 1 << 16, 1 << 16 });
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }
    void releaseResources() override {}
    juce::RectangleList<int>& areas;
};
} // namespace uitest
