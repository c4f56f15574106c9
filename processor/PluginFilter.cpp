// The VST3 deliverable's entry point: JUCE's wrapper asks for the processor here.

#include "processor/TalverenProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TalverenProcessor();
}
