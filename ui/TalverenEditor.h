#pragma once

#include "processor/TalverenProcessor.h"
#include "ui/Content.h"

/** The plug-in's window: one tvui::Content, laid out in its 1040 × 720
    design space and scaled to the window by the UI scale. Its timer drives
    the content's animation 30 times a second. Message thread; always
    deleted before the processor. */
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
    /** One animation tick of 1/30 s, whatever time really passed. */
    void timerCallback() override;

    /** Applies the processor's UI scale (0.5..1.25): the content's
        transform, the cached images' density and the window size. */
    void applyScale();

    /** The content panel (for the processor's tests and tools). */
    tvui::Content& getContent() noexcept { return content; }

private:
    TalverenProcessor& processor;
    tvui::Content content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalverenEditor)
};
