// Placeholder bodies so that the processor links before saved state and the
// piano-roll files exist. Remove each one here when its real body lands in
// TalverenProcessorState.cpp / the export files.

#include "processor/TalverenProcessor.h"

void TalverenProcessor::getStateInformation (juce::MemoryBlock&) {}
void TalverenProcessor::setStateInformation (const void*, int) {}
bool TalverenProcessor::writePianoRollScript() { return false; }
