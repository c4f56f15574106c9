// Saved state: the parameter tree with a "GEN" child holding the seeds, the
// locks and override tokens, the locked key and the editor scale.

#include "processor/TalverenProcessor.h"

#include "processor/SavedStateReader.h"

#include <optional>
#include <string>

namespace
{
const juce::Identifier genType ("GEN");

// How long a host thread waits for the message thread to apply a restore.
constexpr int restoreWaitMs = 2000;

bool onMessageThread()
{
    // Without a message manager there is no other thread to hand work to.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}

juce::String locksText (const std::vector<bool>& locks)
{
    // Built in one go: appending to a juce::String copies it every time.
    std::string text;
    for (bool locked : locks)
        text += locked ? '1' : '0';
    return juce::String (text);
}

juce::String overridesText (const std::vector<juce::String>& overrides)
{
    juce::StringArray pieces;
    for (const auto& token : overrides)
        pieces.add (token.isEmpty() ? juce::String ("-") : token);
    return pieces.joinIntoString ("|");
}

juce::ValueTree makeGenTree (const TalverenProcessor& p)
{
    juce::ValueTree gen (genType);
    gen.setProperty ("seed", p.seed, nullptr);
    gen.setProperty ("melSeed", p.melSeed, nullptr);
    gen.setProperty ("rhythmSeed", p.rhythmSeed, nullptr);
    gen.setProperty ("lockTonic", p.lockTonic, nullptr);
    gen.setProperty ("lockMinor", p.lockMinor, nullptr);
    gen.setProperty ("locks", locksText (p.locks), nullptr);
    gen.setProperty ("uiScale", (double) p.uiScale, nullptr);
    gen.setProperty ("overrides", overridesText (p.overrides), nullptr);
    return gen;
}

void writeBlock (TalverenProcessor& p, juce::ValueTree gen, juce::MemoryBlock& destData)
{
    auto state = p.parameters.copyState();

    // A restored block's "GEN" child stays inside the parameter tree, and a
    // block written elsewhere may carry several: keep only the fresh one.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType (genType))
            state.removeChild (i, nullptr);

    state.appendChild (gen, nullptr);

    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

/** What a restore needs of each parameter, in the order the parameter tree
    keeps its children, so that a restored block saves back byte for byte. */
std::vector<tv::SavedParameterSpec> parameterSpecs (TalverenProcessor& p)
{
    std::vector<tv::SavedParameterSpec> specs;

    for (const auto& child : p.parameters.state)
    {
        auto* ranged = child.hasType ("PARAM") ? p.parameters.getParameter (child["id"].toString()) : nullptr;
        if (ranged == nullptr)
            continue;

        // The value the parameter holds for it: clamped and snapped.
        specs.push_back ({ ranged->paramID, ranged->convertFrom0to1 (ranged->getDefaultValue()),
                           [ranged] (float v) { return ranged->convertFrom0to1 (ranged->convertTo0to1 (v)); } });
    }

    return specs;
}

/** A tree holding one "PARAM" per parameter and nothing else. */
juce::ValueTree parameterTree (TalverenProcessor& p, const tv::SavedState& saved)
{
    juce::ValueTree tree (p.parameters.state.getType());

    for (const auto& [id, value] : saved.parameters)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    }

    return tree;
}

void applyGen (TalverenProcessor& p, const tv::SavedGen& g)
{
    p.seed = g.seed;
    p.melSeed = g.melSeed;
    p.rhythmSeed = g.rhythmSeed;
    p.lockTonic = g.lockTonic;
    p.lockMinor = g.lockMinor;
    p.locks = g.locks;
    if (g.uiScale)
        p.uiScale = *g.uiScale;
    p.overrides = g.overrides;
}

std::optional<tv::SavedState> readBlock (TalverenProcessor& p, const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return std::nullopt;

    return tv::readSavedState (data, (std::size_t) sizeInBytes, parameterSpecs (p));
}

void restoreNow (TalverenProcessor& p, const void* data, int sizeInBytes)
{
    const auto saved = readBlock (p, data, sizeInBytes);
    if (! saved)
        return;

    p.skipMoodReseed = true;
    p.moodChanged = false;

    p.parameters.replaceState (parameterTree (p, *saved));

    // Length, flow and key changes are applied now, so that the locks,
    // tokens and locked tonic restored below are not cleared after them.
    p.applySlotAndKeyChanges();

    if (! p.moodChanged.load())
        p.skipMoodReseed = false;

    // The stored effect values win over the restored preset's defaults.
    p.lastAppliedPreset = (int) p.rawParam (tv::ParamIds::preset);
    p.pendingPreset = -1;

    if (saved->gen)
        applyGen (p, *saved->gen);

    p.history.clear();
    p.regenerate();  // also publishes the restored state for other threads
    p.rescaleOpenEditor();
}

/** Whether a block would restore; reads nothing of the processor, so any thread. */
bool readsAsState (const void* data, int sizeInBytes)
{
    return sizeInBytes > 0 && tv::readSavedState (data, (std::size_t) sizeInBytes, {}).has_value();
}
} // namespace

void TalverenProcessor::publishSavedState()
{
    stateHandoff.publish (makeGenTree (*this));
}

void TalverenProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (onMessageThread())
    {
        stateHandoff.applyWaitingBlock();
        // A parameter change still waiting for its regeneration (a new mood
        // draws a new seed) would otherwise be saved with the old seed, and
        // the project would reopen to a loop nobody heard.
        handleUpdateNowIfNeeded();
        writeBlock (*this, makeGenTree (*this), destData);
        return;
    }

    // From another thread: the block a host set is returned until the
    // message thread has applied it; otherwise the generation state as the
    // message thread published it last, never the members it is changing.
    juce::MemoryBlock waiting;
    if (stateHandoff.waitingBlock (waiting, restoreWaitMs))
    {
        destData = waiting;
        return;
    }

    auto gen = stateHandoff.published();
    writeBlock (*this, gen.isValid() ? gen : juce::ValueTree (genType), destData);
}

void TalverenProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (onMessageThread())
    {
        stateHandoff.applyWaitingBlock();
        restoreNow (*this, data, sizeInBytes);
        return;
    }

    // Malformed data changes nothing, so it is not even queued.
    if (! readsAsState (data, sizeInBytes))
        return;

    stateHandoff.restoreLater (juce::MemoryBlock (data, (size_t) sizeInBytes), restoreWaitMs);
}

void TalverenProcessor::restoreStateBlock (const juce::MemoryBlock& block)
{
    restoreNow (*this, block.getData(), (int) block.getSize());
}
