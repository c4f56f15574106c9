// JUCE's GUI run time shut down and started again in one process, as FL
// Studio does when its last instance of the plug-in goes and a new one comes.
// This program has its own main: no run time lives across its tests.
#include "ui/look/SharedImages.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct CountingTimer : juce::Timer
{
    int calls = 0;
    void timerCallback() override { ++calls; }
};
} // namespace

TEST (GuiRestart, ImagesKeptAfterAnEditorEndWithTheRunTimeAndSpareTheNextOnesTimers)
{
    {
        juce::ScopedJuceInitialiser_GUI gui;
        CountingTimer editorTimer; // the first timer of this run time, as an editor's is
        editorTimer.startTimer (5);
        tvui::SharedImages::keepAfterClose();
        EXPECT_EQ (tvui::SharedImages::liveCount(), 1);
    }
    EXPECT_EQ (tvui::SharedImages::liveCount(), 0);

    juce::ScopedJuceInitialiser_GUI gui;
    CountingTimer other;
    other.startTimer (5);

    // A new editor closes: keeping its images must not touch the timer that
    // took the first place in this run time's queue.
    tvui::SharedImages::keepAfterClose();
    EXPECT_EQ (tvui::SharedImages::liveCount(), 1);
    tvui::SharedImages::releaseKept();
    EXPECT_EQ (tvui::SharedImages::liveCount(), 0);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_GT (other.calls, 0);
}
