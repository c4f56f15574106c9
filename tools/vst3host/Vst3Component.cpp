/*
 * Reaches past JUCE's hosting to the VST3 interfaces of the loaded plug-in. componentOf fetches
 * the raw component pointer, and the other two functions start from it: one times a direct
 * setState, the other asks the component for its program lists.
 */
#include "Vst3Component.h"

// The VST3 interfaces themselves, from the SDK copy that JUCE's hosting
// compiles into this tool.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

namespace vst3host
{
namespace
{
juce::String text128 (const Steinberg::Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}
} // namespace

Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    // The pointer stays null unless the instance reports itself as a VST3 client. No reference is
    // added, so it must not be used after the plug-in instance is gone.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    plugin.getExtensions (visitor);
    return visitor.component;
}

double timedComponentRestore (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentBytes)
{
    auto* component = componentOf (plugin);
    if (component == nullptr)
        return -1.0;

    // The stream reads the caller's bytes in place without copying them, which is why the const
    // has to be cast away.
    Steinberg::MemoryStream stream (const_cast<void*> (componentBytes.getData()), (Steinberg::TSize) componentBytes.getSize());
    const auto began = juce::Time::getMillisecondCounterHiRes();
    component->setState (&stream);
    return juce::Time::getMillisecondCounterHiRes() - began;
}

bool readProgramList (juce::AudioPluginInstance& plugin, ProgramList& out)
{
    // Queries the interface and releases it on leaving; a null component simply gives a null
    // pointer here.
    Steinberg::FUnknownPtr<Steinberg::Vst::IUnitInfo> units (componentOf (plugin));
    if (! units)
        return false;

    out.lists = units->getProgramListCount();
    Steinberg::Vst::ProgramListInfo list {};

    if (out.lists > 0 && units->getProgramListInfo (0, list) == Steinberg::kResultOk)
    {
        out.name = text128 (list.name);
        out.programs = list.programCount;

        Steinberg::Vst::String128 name {};
        if (list.programCount > 0 && units->getProgramName (list.id, 0, name) == Steinberg::kResultOk)
            out.firstProgram = text128 (name);
    }

    // True means only that the interface exists: with no lists, the name and program fields of out
    // keep the values they had.
    return true;
}
} // namespace vst3host
