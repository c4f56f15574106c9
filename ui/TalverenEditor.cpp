#include "ui/TalverenEditor.h"

TalverenEditor::TalverenEditor (TalverenProcessor& processor)
    : juce::GenericAudioProcessorEditor (processor)
{
}

juce::AudioProcessorEditor* TalverenProcessor::createEditor()
{
    return new TalverenEditor (*this);
}
