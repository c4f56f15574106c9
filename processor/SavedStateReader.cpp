#include "processor/SavedStateReader.h"

#include "processor/StateBlockGuard.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace tv
{
namespace
{
namespace guard = stateguard;

constexpr std::size_t maxNumberBytes = 64;

/** An attribute's text as the bytes the parsed string holds (no copy), or
    nothing when the attribute is missing. The bytes may not be UTF-8: the
    parser makes such text out of character references like "&#xD800;", and
    JUCE's strings are unsafe on it, so every piece taken is checked first. */
std::optional<std::string_view> attributeText (const juce::XmlElement& element, const juce::Identifier& name)
{
    if (! element.hasAttribute (name.toString()))
        return std::nullopt;

    const juce::String& value = element.getStringAttribute (name);
    const auto* raw = value.toRawUTF8();
    return std::string_view (raw, std::strlen (raw));
}

/** The piece as a juce::String when it is valid UTF-8 and at most maxBytes long. */
std::optional<juce::String> checkedString (std::string_view piece, std::size_t maxBytes)
{
    if (piece.size() > maxBytes || ! guard::isValidUtf8 (piece.data(), piece.size()))
        return std::nullopt;

    return juce::String::fromUTF8 (piece.data(), (int) piece.size());
}

/** A short attribute (a number, an id) as a checked string. */
std::optional<juce::String> shortAttribute (const juce::XmlElement& element, const juce::Identifier& name, std::size_t maxBytes)
{
    const auto text = attributeText (element, name);
    return text ? checkedString (*text, maxBytes) : std::nullopt;
}

/** Digits of an exponent that still matter to a double: beyond 308 every
    exponent gives infinity or zero, also with a mantissa of 64 digits. */
constexpr std::size_t maxExponentDigits = 4;

/** The number text with every exponent of more significant digits than
    maxExponentDigits cut to that many nines. JUCE's parser gathers the
    exponent in an int that such a text overflows (undefined behaviour);
    cut, it reads as infinite or zero, as any exponent out of a double's
    range does. Leading zeros do not count, since the parser skips them. */
juce::String withExponentsSaturated (const juce::String& text)
{
    const auto bytes = std::string_view (text.toRawUTF8());
    std::string out;
    bool saturated = false;

    for (std::size_t i = 0; i < bytes.size();)
    {
        out += bytes[i];
        if (bytes[i] != 'e' && bytes[i] != 'E')
        {
            ++i;
            continue;
        }

        ++i;
        if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-'))
            out += bytes[i++];

        const auto start = i;
        std::size_t significant = 0;
        for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
            if (significant > 0 || bytes[i] != '0')
                ++significant;

        if (significant > maxExponentDigits)
        {
            out.append (maxExponentDigits, '9');
            saturated = true;
        }
        else
        {
            out.append (bytes.substr (start, i - start));
        }
    }

    return saturated ? juce::String::fromUTF8 (out.data(), (int) out.size()) : text;
}

/** A number attribute that is there, reads as a number and is finite. */
std::optional<double> finiteNumber (const juce::XmlElement& element, const juce::Identifier& name)
{
    const auto text = shortAttribute (element, name, maxNumberBytes);
    if (! text)
        return std::nullopt;

    const auto value = numberFromText (*text);
    if (! std::isfinite (value))
        return std::nullopt;

    return value;
}

/** An integer attribute as JUCE reads one (leading spaces, a sign, digits;
    a text that is no number reads as 0), limited to the int range. */
int integerAttribute (const juce::XmlElement& element, const juce::Identifier& name, int missing)
{
    const auto text = shortAttribute (element, name, maxNumberBytes);
    if (! text)
        return missing;

    auto c = text->getCharPointer();
    while (c.isWhitespace())
        ++c;

    const bool negative = *c == '-';
    if (*c == '-' || *c == '+')
        ++c;

    long long value = 0;
    for (; *c >= '0' && *c <= '9'; ++c)
        value = std::min (value * 10 + (*c - '0'), (long long) std::numeric_limits<int>::max() + 1);

    value = negative ? -value : value;
    return (int) juce::jlimit ((long long) std::numeric_limits<int>::min(), (long long) std::numeric_limits<int>::max(), value);
}
} // namespace

double numberFromText (const juce::String& text)
{
    return withExponentsSaturated (text).getDoubleValue();
}

SavedGen readSavedGen (const juce::XmlElement& gen)
{
    SavedGen g;
    g.seed = integerAttribute (gen, "seed", 1);
    g.melSeed = integerAttribute (gen, "melSeed", 1);
    g.rhythmSeed = integerAttribute (gen, "rhythmSeed", 0);

    const int tonic = integerAttribute (gen, "lockTonic", -1);
    g.lockTonic = (tonic >= 0 && tonic <= 11) ? tonic : -1;

    if (const auto minor = shortAttribute (gen, "lockMinor", maxNumberBytes))
        g.lockMinor = integerAttribute (gen, "lockMinor", 0) != 0 || minor->trim().equalsIgnoreCase ("true");

    // One entry per character, as many as a progression has chords; only
    // that much of the text is looked at.
    if (const auto locks = attributeText (gen, "locks"))
    {
        const auto kept = guard::firstChars (*locks, maxSavedListEntries);
        if (const auto checked = checkedString (kept, kept.size()))
            for (const auto c : *checked)
                g.locks.push_back (c == '1');
    }

    if (const auto scale = finiteNumber (gen, "uiScale"))
        g.uiScale = juce::jlimit (0.5f, 1.25f, (float) *scale);

    // A split at every "|" that keeps empty pieces (and gives none for an
    // empty text), so every slot stays at its index; a token too long for
    // any chord, or not UTF-8, is dropped, its slot left without an override.
    if (const auto overrides = attributeText (gen, "overrides"))
    {
        for (const auto piece : guard::splitKeepingEmpty (*overrides, '|', maxSavedListEntries))
        {
            const auto token = piece == "-" ? std::nullopt : checkedString (piece, maxSavedTokenBytes);
            g.overrides.push_back (token.value_or (juce::String()));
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
    // a second one, or another element carrying an "id", never binds. One
    // pass, comparing bytes, however many elements a damaged block holds.
    std::vector<const juce::XmlElement*> firstOf (specs.size(), nullptr);
    auto missing = specs.size();

    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = attributeText (*child, idAttribute);
        if (! id)
            continue;

        for (size_t i = 0; i < specs.size(); ++i)
        {
            if (firstOf[i] == nullptr && *id == std::string_view (specs[i].id.toRawUTF8()))
            {
                firstOf[i] = child;
                --missing;
                break;
            }
        }

        if (missing == 0)
            break;
    }

    for (size_t i = 0; i < specs.size(); ++i)
    {
        auto value = specs[i].defaultValue;

        if (firstOf[i] != nullptr)
            if (const auto stored = finiteNumber (*firstOf[i], valueAttribute))
                value = specs[i].legalise ((float) *stored);

        state.parameters.emplace_back (specs[i].id, value);
    }

    if (const auto* gen = xml->getChildByName ("GEN"))
        state.gen = readSavedGen (*gen);

    return state;
}
} // namespace tv
