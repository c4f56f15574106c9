#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Steinberg::Vst
{
class IComponent;
}

namespace vst3host
{
/** The plug-in's IComponent as JUCE's hosting holds it, or nullptr. */
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin);

/** Hands the bytes straight to the plug-in's IComponent::setState, as a
    VST3 host restoring a project does, and returns the milliseconds that
    took; -1 when the component cannot be reached. JUCE's hosting is not told
    (restore through it as well to bring its parameter cache along). */
double timedComponentRestore (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentBytes);

/** The program list as a VST3 conformance checker reads it through
    IUnitInfo: the number of lists, the first list's name and program count,
    and its first program's name. False when IUnitInfo is not offered. */
struct ProgramList
{
    int lists = 0;
    juce::String name;
    int programs = 0;
    juce::String firstProgram;
};
bool readProgramList (juce::AudioPluginInstance& plugin, ProgramList& out);
} // namespace vst3host
