#pragma once

#include "processor/TalverenProcessor.h"

/** The plug-in's window. Message thread; deleted before the processor. */
class TalverenEditor : public juce::GenericAudioProcessorEditor
{
public:
    explicit TalverenEditor (TalverenProcessor& processor);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalverenEditor)
};
