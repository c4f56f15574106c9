// The parameter layout and the reaction to parameter changes.

#include "processor/TalverenProcessor.h"

#include "engine/ChordTokens.h"
#include "engine/MoodTable.h"
#include "sound/SynthPreset.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

juce::ParameterID pid (const char* id) { return { id, 1 }; }

void addChoice (Layout& layout, const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (pid (id), name, choices, defaultIndex));
}

void addFloat (Layout& layout, const char* id, const char* name, float low, float high, float defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (pid (id), name, juce::NormalisableRange<float> (low, high), defaultValue));
}

void addBool (Layout& layout, const char* id, const char* name, bool defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), name, defaultValue));
}

/** "MELANCHOLIC" -> "Melancholic". */
juce::StringArray moodChoices()
{
    juce::StringArray names;
    for (const auto& mood : tv::moodTable())
    {
        const juce::String name (mood.name);
        names.add (name.substring (0, 1) + name.substring (1).toLowerCase());
    }
    return names;
}

juce::StringArray presetChoices()
{
    juce::StringArray names;
    for (const auto& preset : tv::presetTable())
        names.add (preset.name);
    return names;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout TalverenProcessor::createParameterLayout()
{
    const auto& preset0 = tv::presetTable().front();
    const auto& extras0 = tv::presetExtras (0);

    Layout layout;
    addChoice (layout, "mood", "Mood", moodChoices(), 0);
    addChoice (layout, "key", "Key", tv::keyChoiceNames(), 0);
    addChoice (layout, "bars", "Length", { "2 bars", "4 bars", "8 bars", "16 bars" }, 1);
    addChoice (layout, "flow", "Chord flow", { "1 BAR", "1/2 BAR", "2 BARS", "VARIED", "PUSHED" }, 0);
    addChoice (layout, "rhythm", "Style", { "HOLD", "PULSE", "CHOPS", "STABS", "OFFBEAT", "ARP", "STRUM" }, 0);
    addFloat (layout, "spice", "Spice", 0.0f, 1.0f, 0.5f);
    addBool (layout, "bass", "Bass note", true);
    addBool (layout, "live", "Live (play with FL)", false);
    addBool (layout, "melody", "Melody", false);
    addChoice (layout, "preset", "Sound", presetChoices(), 0);
    addFloat (layout, "tone", "Tone", -1.0f, 1.0f, 0.0f);
    addFloat (layout, "detune", "Width", 0.0f, 1.0f, 0.5f);
    addFloat (layout, "ott", "Multiband", 0.0f, 1.0f, extras0.defaultOtt);
    addFloat (layout, "pump", "Pump", 0.0f, 1.0f, preset0.defaultPump);
    addFloat (layout, "reverb", "Reverb", 0.0f, 1.0f, preset0.defaultReverb);
    addFloat (layout, "delay", "Delay", 0.0f, 1.0f, preset0.defaultDelay);
    addFloat (layout, "glue", "Glue", 0.0f, 1.0f, preset0.defaultGlue);
    addFloat (layout, "volume", "Volume", 0.0f, 1.0f, 0.8f);
    return layout;
}

void TalverenProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "preset")
        pendingPreset.store ((int) newValue);
    else if (parameterID == "mood")
        moodChanged.store (true);
    else if (parameterID == "flow" || parameterID == "bars")
        slotsChanged.store (true);
    else if (parameterID == "key")
        keyChanged.store (true);

    triggerAsyncUpdate();
}

void TalverenProcessor::handleAsyncUpdate()
{
    const auto p = pendingPreset.exchange (-1);

    if (p >= 0 && p != lastAppliedPreset)
    {
        lastAppliedPreset = p;
        const auto& table = tv::presetTable();
        const auto& preset = table[(size_t) juce::jmin (p, (int) table.size() - 1)];

        setParameterGesture ("tone", 0.0f);
        setParameterGesture ("detune", 0.5f);
        setParameterGesture ("pump", preset.defaultPump);
        setParameterGesture ("reverb", preset.defaultReverb);
        setParameterGesture ("delay", preset.defaultDelay);
        setParameterGesture ("glue", preset.defaultGlue);
        setParameterGesture ("ott", tv::presetExtras (p).defaultOtt);
    }

    applySlotAndKeyChanges();

    if (moodChanged.exchange (false))
    {
        if (skipMoodReseed)
        {
            skipMoodReseed = false;
        }
        else
        {
            seed = drawSeed();
            clearLocksAndOverrides();
        }
    }

    regenerate();
}
