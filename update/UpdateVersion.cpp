/*
 * Orders version texts and decides which ones are acceptable. Comparison is lenient: it splits at
 * dots and turns each piece into a number, whatever follows the digits. Acceptance is strict and
 * walks the text once from left to right, without trimming, so a caller trims first.
 */
#include "update/UpdateVersion.h"

#include <cstdint>

namespace tv
{
namespace
{
bool isAsciiDigit (juce::juce_wchar c)  { return c >= '0' && c <= '9'; }
bool isAsciiLetter (juce::juce_wchar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/** The field read the way C's atoi reads it (leading white space, an
    optional sign, then digits), saturating instead of overflowing. */
int64_t fieldValue (const juce::String& field)
{
    auto p = field.getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    constexpr int64_t limit = INT64_C (1000000000000000000);
    int64_t value = 0;

    for (; isAsciiDigit (*p); ++p)
        value = juce::jmin (limit, value * 10 + (int64_t) (*p - '0'));

    return negative ? -value : value;
}

juce::StringArray fieldsOf (const juce::String& version)
{
    const auto trimmed = version.trim();

    if (trimmed.isEmpty())
        return {};

    // Every "." splits, so "1..2" has an empty middle field that counts 0.
    return juce::StringArray::fromTokens (trimmed, ".", "");
}
} // namespace

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto fa = fieldsOf (a);
    const auto fb = fieldsOf (b);

    // Runs to the longer list, and the first differing field decides: "2.0" against "1.9.9" ends
    // at 2 > 1.
    for (int i = 0; i < juce::jmax (fa.size(), fb.size()); ++i)
    {
        const auto va = i < fa.size() ? fieldValue (fa[i]) : 0;
        const auto vb = i < fb.size() ? fieldValue (fb[i]) : 0;

        if (va != vb)
            return va < vb ? -1 : 1;
    }

    return 0;
}

bool isAcceptableVersionText (const juce::String& version)
{
    if (version.length() > 32)
        return false;

    auto p = version.getCharPointer();

    // Moves the shared p past the digits and tells whether there was at least one.
    const auto digitRun = [&p]
    {
        const auto first = p;

        while (isAsciiDigit (*p))
            ++p;

        return p != first;
    };

    if (! digitRun())
        return false;

    while (*p == '.')
    {
        ++p;

        // Refuses "1." and "1..2", although compareVersions would read the empty field as 0.
        if (! digitRun())
            return false;
    }

    if (p.isEmpty())
        return true;

    if (*p != '-' && *p != '+')
        return false;

    ++p;

    // A bare separator, as in "1.1-", is refused.
    if (p.isEmpty())
        return false;

    // A second "-" or "+" fails here, so "1.0-a-b" is refused.
    for (; ! p.isEmpty(); ++p)
        if (! isAsciiDigit (*p) && ! isAsciiLetter (*p) && *p != '.')
            return false;

    return true;
}
} // namespace tv
