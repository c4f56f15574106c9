#pragma once

#include "processor/TalverenProcessor.h"
#include "ui/Content.h"
#include "ui/TickClock.h"

/** The plug-in's window: one tvui::Content, laid out in its 1040 × 720
    design space and scaled to the window by the UI scale. The content's
    animation ticks 30 times a second, on the display's vertical blanks once
    the window is on screen and on the editor's timer otherwise (TickClock).
    Message thread; always deleted before the processor. */
class TalverenEditor : public juce::AudioProcessorEditor,
                       public juce::Timer
{
public:
    /** Builds the content, sizes the window for the processor's UI scale and
        starts the timer. */
    explicit TalverenEditor (TalverenProcessor& processorToUse);
    /** Stops the timer before the content goes. */
    ~TalverenEditor() override;

    /** Draws nothing: the content covers the window. */
    void paint (juce::Graphics& g) override;
    /** Does nothing: the content keeps its design size; only its transform
        changes, in applyScale. */
    void resized() override;
    /** The clock for when no vertical blanks come (no window yet, or a
        display that gives none): one animation tick of 1/30 s, whatever time
        really passed. While the blanks tick the content it only watches
        that they keep coming, and takes over when they stop. While the
        clock is held, each call is one tick. */
    void timerCallback() override;
    /** Stops the animation's clock, blanks and timer both, so that a tool
        can drive the ticks itself with timerCallback(); or starts it again. */
    void holdClock (bool hold);

    /** Applies the processor's UI scale (0.5..1.25): the content's
        transform, the cached images' density and the window size. */
    void applyScale();

    /** The content panel (for the processor's tests and tools). */
    tvui::Content& getContent() noexcept { return content; }

private:
    void onVBlank();
    /** Keeps the timer at the period the clock asks for. */
    void followClock();

    TalverenProcessor& processor;
    tvui::Content content;

    tvui::TickClock clock;
    juce::VBlankAttachment vblank;
    bool clockHeld = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalverenEditor)
};
