// Saved state: the parameter tree with a "GEN" child holding the seeds, the
// locks and override tokens, the locked key and the editor scale.

#include "processor/TalverenProcessor.h"

#include <cmath>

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
    juce::String text;
    for (bool locked : locks)
        text << (locked ? "1" : "0");
    return text;
}

juce::String overridesText (const std::vector<juce::String>& overrides)
{
    juce::StringArray pieces;
    for (const auto& token : overrides)
        pieces.add (token.isEmpty() ? juce::String ("-") : token);
    return pieces.joinIntoString ("|");
}

std::vector<juce::String> overridesFromText (const juce::String& text)
{
    // A split at every "|" that keeps empty pieces (and gives none for an
    // empty text), so every slot stays at its index.
    std::vector<juce::String> result;
    for (const auto& piece : juce::StringArray::fromTokens (text, "|", ""))
        result.push_back (piece == "-" ? juce::String() : piece);
    return result;
}

/** A number attribute that is present, reads as a number and is finite. */
bool finiteAttribute (const juce::ValueTree& tree, const juce::Identifier& name, double& value)
{
    if (! tree.hasProperty (name))
        return false;
    value = (double) tree.getProperty (name);
    return std::isfinite (value);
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

/** Gives every parameter that the block leaves out (or carries without a
    usable number) a "PARAM" child with its default, because replaceState
    would otherwise keep the current value. */
void addMissingDefaults (TalverenProcessor& p, juce::ValueTree& tree)
{
    static const juce::Identifier paramType ("PARAM"), idProp ("id"), valueProp ("value");

    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (ranged == nullptr)
            continue;

        const auto defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
        auto child = tree.getChildWithProperty (idProp, ranged->paramID);
        double value = 0.0;

        if (! child.isValid())
        {
            juce::ValueTree fresh (paramType);
            fresh.setProperty (idProp, ranged->paramID, nullptr);
            fresh.setProperty (valueProp, defaultValue, nullptr);
            tree.appendChild (fresh, nullptr);
        }
        else if (! finiteAttribute (child, valueProp, value))
        {
            child.setProperty (valueProp, defaultValue, nullptr);
        }
    }
}

void restoreGen (TalverenProcessor& p, const juce::ValueTree& gen)
{
    p.seed = (int) gen.getProperty ("seed", 1);
    p.melSeed = (int) gen.getProperty ("melSeed", 1);
    p.rhythmSeed = (int) gen.getProperty ("rhythmSeed", 0);

    const int tonic = (int) gen.getProperty ("lockTonic", -1);
    p.lockTonic = (tonic >= 0 && tonic <= 11) ? tonic : -1;
    p.lockMinor = (bool) gen.getProperty ("lockMinor", false);

    p.locks.clear();
    const auto locks = gen.getProperty ("locks").toString();
    for (auto c : locks)
        p.locks.push_back (c == '1');

    double scale = 0.0;
    if (finiteAttribute (gen, "uiScale", scale))
        p.uiScale = juce::jlimit (0.5f, 1.25f, (float) scale);

    p.overrides = overridesFromText (gen.getProperty ("overrides").toString());
}

/** The XML of a whole block, or nothing. JUCE's reader parses whatever part
    of a cut-off block is there, and its lenient parser may accept the
    opening part of the document: a block shorter than the length in its own
    header would restore some parameters and reset the rest to defaults. */
std::unique_ptr<juce::XmlElement> wholeBlockXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto declared = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if ((juce::int64) sizeInBytes < 8 + declared)
        return {};

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}

void restoreNow (TalverenProcessor& p, const void* data, int sizeInBytes)
{
    auto xml = wholeBlockXml (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    const auto gen = tree.getChildWithName (genType);

    p.skipMoodReseed = true;
    p.moodChanged = false;

    addMissingDefaults (p, tree);
    p.parameters.replaceState (tree);

    // Length, flow and key changes are applied now, so that the locks,
    // tokens and locked tonic restored below are not cleared after them.
    p.applySlotAndKeyChanges();

    if (! p.moodChanged.load())
        p.skipMoodReseed = false;

    // The stored effect values win over the restored preset's defaults.
    p.lastAppliedPreset = (int) p.rawParam (tv::ParamIds::preset);
    p.pendingPreset = -1;

    if (gen.isValid())
        restoreGen (p, gen);

    p.history.clear();
    p.regenerate();  // also publishes the restored state for other threads
    p.rescaleOpenEditor();
}

bool readsAsState (const void* data, int sizeInBytes)
{
    auto xml = wholeBlockXml (data, sizeInBytes);
    return xml != nullptr && juce::ValueTree::fromXml (*xml).isValid();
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
