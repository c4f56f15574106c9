#include "processor/SavedStateReader.h"

#include "processor/StateBlockGuard.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace tv
{
namespace
{
namespace guard = stateguard;

constexpr std::size_t maxNumberBytes = 64;

/** An attribute's text as bytes, when it is there, valid UTF-8 and at most
    maxBytes long. The parser can make text that is not UTF-8 out of character
    references, and JUCE's strings are unsafe on such text. */
std::optional<std::string> attributeBytes (const juce::XmlElement& element, const juce::Identifier& name,
                                           std::size_t maxBytes)
{
    if (! element.hasAttribute (name.toString()))
        return std::nullopt;

    const juce::String& value = element.getStringAttribute (name);
    const auto* raw = value.toRawUTF8();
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

} // namespace

SavedGen readSavedGen (const juce::XmlElement& gen)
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
        const auto kept = guard::firstChars (*locks, maxSavedListEntries);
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
        for (const auto piece : guard::splitKeepingEmpty (*overrides, '|', maxSavedListEntries))
        {
            if (piece == "-" || piece.size() > maxSavedTokenBytes)
                g.overrides.emplace_back();
            else
                g.overrides.push_back (juce::String::fromUTF8 (piece.data(), (int) piece.size()));
        }
    }

    return g;
}

std::optional<SavedState> readSavedState (const void* data, std::size_t size, const std::vector<SavedParameterSpec>& specs)
{
    const auto text = guard::xmlTextOf (data, size);
    if (! text || guard::checkXmlText (*text) != guard::Verdict::accepted)
        return std::nullopt;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text->data(), (int) text->size()));
    if (xml == nullptr)
        return std::nullopt;

    static const juce::Identifier idAttribute ("id"), valueAttribute ("value");
    SavedState state;

    // Only the first "PARAM" of each id counts, and only its first "value":
    // a second one, or another element carrying an "id", never binds.
    for (const auto& spec : specs)
    {
        auto value = spec.defaultValue;

        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = attributeBytes (*child, idAttribute, maxSavedTokenBytes);
            if (! id || juce::String::fromUTF8 (id->data(), (int) id->size()) != spec.id)
                continue;

            if (const auto stored = finiteNumber (*child, valueAttribute))
                value = spec.legalise ((float) *stored);

            break;
        }

        state.parameters.emplace_back (spec.id, value);
    }

    if (const auto* gen = xml->getChildByName ("GEN"))
        state.gen = readSavedGen (*gen);

    return state;
}
} // namespace tv
