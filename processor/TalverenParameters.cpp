// The parameter layout and the reaction to parameter changes.

#include "processor/TalverenProcessor.h"

#include "processor/GuardedParameters.h"

#include "engine/ChordTokens.h"
#include "engine/MoodTable.h"
#include "sound/SynthPreset.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// The second field is JUCE's version hint for the parameter.
juce::ParameterID pid (const char* id) { return { id, 1 }; }

void addChoice (Layout& layout, const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
{
    layout.add (std::make_unique<tv::GuardedChoiceParameter> (pid (id), name, choices, defaultIndex));
}

void addFloat (Layout& layout, const char* id, const char* name, float low, float high, float defaultValue)
{
    // defaultValue is a plain value within low to high, not a normalised one: 0.0 on the -1 to 1
    // range sits in the middle.
    layout.add (std::make_unique<tv::GuardedFloatParameter> (pid (id), name, juce::NormalisableRange<float> (low, high), defaultValue));
}

void addBool (Layout& layout, const char* id, const char* name, bool defaultValue)
{
    layout.add (std::make_unique<tv::OnOffParameter> (pid (id), name, defaultValue));
}

/** "MELANCHOLIC" -> "Melancholic". */
juce::StringArray moodChoices()
{
    juce::StringArray names;
    // The table's order is the parameter's meaning: the chosen index goes to the generator as
    // params.mood, so names must be added one per entry and in order.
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

// The order of each choice list is a contract with the code that reads the index; "4 bars" at
// index 1, for instance, must match barsByChoice in makeGenParams. The effect defaults come from
// preset 0, the default sound, and Tone 0 and Width 0.5 equal what handleAsyncUpdate sets for a
// preset, so a new instance starts as if that preset had been chosen.
juce::AudioProcessorValueTreeState::ParameterLayout TalverenProcessor::createParameterLayout()
{
    const auto& preset0 = tv::presetTable().front();
    const auto& extras0 = tv::presetExtras (0);

    Layout layout;
    addChoice (layout, tv::ParamIds::mood, "Mood", moodChoices(), 0);
    addChoice (layout, tv::ParamIds::key, "Key", tv::keyChoiceNames(), 0);
    addChoice (layout, tv::ParamIds::bars, "Length", { "2 bars", "4 bars", "8 bars", "16 bars" }, 1);
    addChoice (layout, tv::ParamIds::flow, "Chord flow", { "1 BAR", "1/2 BAR", "2 BARS", "VARIED", "PUSHED" }, 0);
    addChoice (layout, tv::ParamIds::rhythm, "Style", { "HOLD", "PULSE", "CHOPS", "STABS", "OFFBEAT", "ARP", "STRUM" }, 0);
    addFloat (layout, tv::ParamIds::spice, "Spice", 0.0f, 1.0f, 0.5f);
    addBool (layout, tv::ParamIds::bass, "Bass note", true);
    addBool (layout, tv::ParamIds::live, "Live (play with FL)", false);
    addBool (layout, tv::ParamIds::melody, "Melody", false);
    addChoice (layout, tv::ParamIds::preset, "Sound", presetChoices(), 0);
    addFloat (layout, tv::ParamIds::tone, "Tone", -1.0f, 1.0f, 0.0f);
    addFloat (layout, tv::ParamIds::detune, "Width", 0.0f, 1.0f, 0.5f);
    addFloat (layout, tv::ParamIds::ott, "Multiband", 0.0f, 1.0f, extras0.defaultOtt);
    addFloat (layout, tv::ParamIds::pump, "Pump", 0.0f, 1.0f, preset0.defaultPump);
    addFloat (layout, tv::ParamIds::reverb, "Reverb", 0.0f, 1.0f, preset0.defaultReverb);
    addFloat (layout, tv::ParamIds::delay, "Delay", 0.0f, 1.0f, preset0.defaultDelay);
    addFloat (layout, tv::ParamIds::glue, "Glue", 0.0f, 1.0f, preset0.defaultGlue);
    addFloat (layout, tv::ParamIds::volume, "Volume", 0.0f, 1.0f, 0.8f);
    return layout;
}

void TalverenProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // JUCE reports a parameter's first change message even when the value
    // stays what it was (a restore that leaves the value does not end that),
    // and the editor's segments send the choice that is already selected.
    // Clicking the lit LENGTH segment must not throw the locks away: only a
    // value other than the one reported last is a change.
    const auto index = tv::ParamIds::indexOf (parameterID.toRawUTF8());
    // exchange stores the new value and returns the previous one in a single step. An id that
    // indexOf does not know skips this test and always counts as changed.
    if (index >= 0 && lastReported[(size_t) index].exchange (newValue) == newValue)
        return;

    // Only notes what changed and leaves the work to handleAsyncUpdate on the message thread. The
    // preset keeps its index, so the latest choice wins. An id without a branch sets no flag but
    // still triggers the update, and regenerate then reads its current value.
    if (parameterID == tv::ParamIds::preset)
        pendingPreset.store ((int) newValue);
    else if (parameterID == tv::ParamIds::mood)
        moodChanged.store (true);
    else if (parameterID == tv::ParamIds::flow || parameterID == tv::ParamIds::bars)
        slotsChanged.store (true);
    else if (parameterID == tv::ParamIds::key)
        keyChanged.store (true);

    triggerAsyncUpdate();
}

// Several changes can arrive before this runs once, so it handles each kind in turn and
// regenerates a single time at the end, when seed, locks and overrides are settled.
void TalverenProcessor::handleAsyncUpdate()
{
    // -1 stands for no preset waiting; taking the value also resets it, so one choice is applied
    // once.
    const auto p = pendingPreset.exchange (-1);

    // Choosing the preset applied last does nothing, which keeps the user's own changes to the
    // effect settings.
    if (p >= 0 && p != lastAppliedPreset)
    {
        lastAppliedPreset = p;
        const auto& table = tv::presetTable();
        // An index past the end falls back to the last entry: 12 in a table of 10 becomes 9.
        const auto& preset = table[(size_t) juce::jmin (p, (int) table.size() - 1)];

        // Tone and Width go to fixed values, the others to the preset's own; Volume is left as the
        // user set it.
        setParameterGesture (tv::ParamIds::tone, 0.0f);
        setParameterGesture (tv::ParamIds::detune, 0.5f);
        setParameterGesture (tv::ParamIds::pump, preset.defaultPump);
        setParameterGesture (tv::ParamIds::reverb, preset.defaultReverb);
        setParameterGesture (tv::ParamIds::delay, preset.defaultDelay);
        setParameterGesture (tv::ParamIds::glue, preset.defaultGlue);
        setParameterGesture (tv::ParamIds::ott, tv::presetExtras (p).defaultOtt);
    }

    applySlotAndKeyChanges();

    if (moodChanged.exchange (false))
    {
        if (skipMoodReseed)
        {
            // One use only: undo has already restored the seed and locks that belong to this mood,
            // and the next mood change must draw a new seed again.
            skipMoodReseed = false;
        }
        else
        {
            // Locks and overrides were made for the old mood's chords, so they go together with
            // the old seed.
            seed = drawSeed();
            clearLocksAndOverrides();
        }
    }

    regenerate();
}
