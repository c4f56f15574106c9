// Saved state: the parameter tree with a "GEN" child holding the seeds, the
// locks and override tokens, the locked key and the editor scale.

#include "processor/TalverenProcessor.h"

#include "processor/StateBlockGuard.h"

#include <cmath>
#include <cstring>
#include <limits>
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

namespace guard = tv::stateguard;

// What a restore takes from a block: a progression has at most 32 chords,
// and an override token is a few dozen bytes.
constexpr std::size_t maxListEntries = 32;
constexpr std::size_t maxTokenBytes = 64;
constexpr std::size_t maxNumberBytes = 64;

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

/** An attribute's text as bytes, when it is there, valid UTF-8 and at most
    maxBytes long. The parser can make text that is not UTF-8 out of character
    references, and JUCE's strings are unsafe on such text. */
std::optional<std::string> attributeBytes (const juce::XmlElement& element, const juce::Identifier& name,
                                           std::size_t maxBytes)
{
    if (! element.hasAttribute (name.toString()))
        return std::nullopt;

    const auto* raw = element.getStringAttribute (name).toRawUTF8();
    const auto length = std::strlen (raw);

    if (length > maxBytes || ! guard::isValidUtf8 (raw, length))
        return std::nullopt;

    return std::string (raw, length);
}

/** A number attribute that is there, reads as a number and is finite. */
std::optional<double> finiteNumber (const juce::XmlElement& element, const juce::Identifier& name)
{
    const auto bytes = attributeBytes (element, name, maxNumberBytes);
    if (! bytes)
        return std::nullopt;

    const auto value = juce::String::fromUTF8 (bytes->data(), (int) bytes->size()).getDoubleValue();
    if (! std::isfinite (value))
        return std::nullopt;

    return value;
}

/** An integer attribute as JUCE reads one (leading spaces, a sign, digits;
    a text that is no number reads as 0), limited to the int range. */
int integerAttribute (const juce::XmlElement& element, const juce::Identifier& name, int missing)
{
    const auto bytes = attributeBytes (element, name, maxNumberBytes);
    if (! bytes)
        return missing;

    std::size_t i = 0;
    while (i < bytes->size() && juce::CharacterFunctions::isWhitespace ((*bytes)[i]))
        ++i;

    const bool negative = i < bytes->size() && (*bytes)[i] == '-';
    if (i < bytes->size() && ((*bytes)[i] == '-' || (*bytes)[i] == '+'))
        ++i;

    long long value = 0;
    for (; i < bytes->size() && (*bytes)[i] >= '0' && (*bytes)[i] <= '9'; ++i)
        value = std::min (value * 10 + ((*bytes)[i] - '0'), (long long) std::numeric_limits<int>::max() + 1);

    value = negative ? -value : value;
    return (int) juce::jlimit ((long long) std::numeric_limits<int>::min(), (long long) std::numeric_limits<int>::max(), value);
}

/** The generation state a block's "GEN" element carries, checked and
    capped; what is missing or unusable takes the documented default. */
struct SavedGen
{
    int seed = 1, melSeed = 1, rhythmSeed = 0, lockTonic = -1;
    bool lockMinor = false;
    std::vector<bool> locks;
    std::optional<float> uiScale;
    std::vector<juce::String> overrides;
};

SavedGen readGen (const juce::XmlElement& gen)
{
    SavedGen g;
    g.seed = integerAttribute (gen, "seed", 1);
    g.melSeed = integerAttribute (gen, "melSeed", 1);
    g.rhythmSeed = integerAttribute (gen, "rhythmSeed", 0);

    const int tonic = integerAttribute (gen, "lockTonic", -1);
    g.lockTonic = (tonic >= 0 && tonic <= 11) ? tonic : -1;

    if (const auto minor = attributeBytes (gen, "lockMinor", maxNumberBytes))
        g.lockMinor = integerAttribute (gen, "lockMinor", 0) != 0
                      || juce::String::fromUTF8 (minor->data(), (int) minor->size()).trim().equalsIgnoreCase ("true");

    // One entry per character, as many as a progression has chords.
    if (const auto locks = attributeBytes (gen, "locks", guard::maxTextBytes))
    {
        const auto kept = guard::firstChars (*locks, maxListEntries);
        for (std::size_t i = 0; i < kept.size(); ++i)
        {
            if ((static_cast<unsigned char> (kept[i]) & 0xc0) != 0x80) // one entry per character, not per byte
                g.locks.push_back (kept[i] == '1');
        }
    }

    if (const auto scale = finiteNumber (gen, "uiScale"))
        g.uiScale = juce::jlimit (0.5f, 1.25f, (float) *scale);

    // A split at every "|" that keeps empty pieces (and gives none for an
    // empty text), so every slot stays at its index; a token too long for
    // any chord is dropped, its slot left without an override.
    if (const auto overrides = attributeBytes (gen, "overrides", guard::maxTextBytes))
    {
        for (const auto piece : guard::splitKeepingEmpty (*overrides, '|', maxListEntries))
        {
            if (piece == "-" || piece.size() > maxTokenBytes)
                g.overrides.emplace_back();
            else
                g.overrides.push_back (juce::String::fromUTF8 (piece.data(), (int) piece.size()));
        }
    }

    return g;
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

/** The parameter tree a block restores: for every parameter of the
    processor one "PARAM" with its value from the block's first "PARAM" of
    that id (finite, within range, snapped as the parameter snaps) or its
    default. Nothing else of the block comes along: a second "PARAM" with the
    same id, another element carrying an "id", or a repeated attribute could
    otherwise bind a parameter to a value that was never checked. */
juce::ValueTree cleanParameterTree (TalverenProcessor& p, const juce::XmlElement& xml)
{
    static const juce::Identifier paramType ("PARAM"), idProp ("id"), valueProp ("value");
    juce::ValueTree tree (p.parameters.state.getType());

    // In the order the parameter tree keeps its children, so that a restored
    // block saves back byte for byte.
    for (const auto& current : p.parameters.state)
    {
        auto* ranged = current.hasType (paramType) ? p.parameters.getParameter (current[idProp].toString()) : nullptr;
        if (ranged == nullptr)
            continue;

        auto value = ranged->convertFrom0to1 (ranged->getDefaultValue());

        for (auto* child : xml.getChildWithTagNameIterator (paramType.toString()))
        {
            const auto id = attributeBytes (*child, idProp, maxTokenBytes);
            if (! id || juce::String::fromUTF8 (id->data(), (int) id->size()) != ranged->paramID)
                continue;

            if (const auto stored = finiteNumber (*child, valueProp))
                value = ranged->convertFrom0to1 (ranged->convertTo0to1 ((float) *stored));

            break;
        }

        juce::ValueTree child (paramType);
        child.setProperty (idProp, ranged->paramID, nullptr);
        child.setProperty (valueProp, value, nullptr);
        tree.appendChild (child, nullptr);
    }

    return tree;
}

void applyGen (TalverenProcessor& p, const SavedGen& g)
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

/** The XML of a whole block that passed the checks before parsing, or nothing. */
std::unique_ptr<juce::XmlElement> wholeBlockXml (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return {};

    const auto text = guard::xmlTextOf (data, (std::size_t) sizeInBytes);
    if (! text || guard::checkXmlText (*text) != guard::Verdict::accepted)
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text->data(), (int) text->size()));
}

void restoreNow (TalverenProcessor& p, const void* data, int sizeInBytes)
{
    auto xml = wholeBlockXml (data, sizeInBytes);
    if (xml == nullptr)
        return;

    const auto tree = cleanParameterTree (p, *xml);
    const auto* genElement = xml->getChildByName ("GEN");
    const auto gen = genElement != nullptr ? std::optional<SavedGen> (readGen (*genElement)) : std::nullopt;

    p.skipMoodReseed = true;
    p.moodChanged = false;

    p.parameters.replaceState (tree);

    // Length, flow and key changes are applied now, so that the locks,
    // tokens and locked tonic restored below are not cleared after them.
    p.applySlotAndKeyChanges();

    if (! p.moodChanged.load())
        p.skipMoodReseed = false;

    // The stored effect values win over the restored preset's defaults.
    p.lastAppliedPreset = (int) p.rawParam (tv::ParamIds::preset);
    p.pendingPreset = -1;

    if (gen)
        applyGen (p, *gen);

    p.history.clear();
    p.regenerate();  // also publishes the restored state for other threads
    p.rescaleOpenEditor();
}

bool readsAsState (const void* data, int sizeInBytes)
{
    return wholeBlockXml (data, sizeInBytes) != nullptr;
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
