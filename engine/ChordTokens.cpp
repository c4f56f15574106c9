/*
 * Translates between chord tokens and ChordSpec records. A numeral token is peeled from the left
 * into accidentals, numeral and suffix, with the text after a slash set aside for the bass; the
 * numeral's case chooses the table in which the suffix is looked up. The resulting quality number
 * is a position in the table of chordQuality, which supplies the intervals. Override tokens carry
 * the finished numbers instead and are read back with range limits. The remaining functions spell
 * note, numeral and key names.
 */
#include "engine/ChordTokens.h"

#include <algorithm>

namespace tv
{

namespace
{
/** One numeral of the token grammar and its scale degree (0 = first). */
struct Numeral
{
    const char* text;
    int degree;
};

/** Longer numerals first, so that "IV" is found before "I" and "VI" before "V". */
constexpr Numeral numeralsInParseOrder[] = {
    { "VII", 6 },
    { "III", 2 },
    { "IV",  3 },
    { "VI",  5 },
    { "II",  1 },
    { "V",   4 },
    { "I",   0 },
};

/** Semitones above the tonic of each major-scale degree. */
constexpr int majorScaleOffsets[] = { 0, 2, 4, 5, 7, 9, 11 };

// Both lists agree on the natural notes, so the choice between them shows only at 1, 3, 6, 8 and
// 10.
constexpr const char* sharpNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
constexpr const char* flatNames[]  = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
constexpr const char* numeralsBySemitone[] = { "I", "bII", "II", "bIII", "III", "IV", "#IV", "V", "bVI", "VI", "bVII", "VII" };

// Pairs a written suffix with its position in the table of chordQuality. Reordering that table
// would change the meaning of these numbers and of the quality stored in override tokens.
struct SuffixQuality
{
    const char* suffix;
    int quality;
};

/** Suffixes after an upper-case numeral; no suffix gives the major triad. */
constexpr SuffixQuality upperCaseSuffixes[] = {
    { "",        0 },
    { "7",       8 },
    { "maj7",    6 },
    { "9",       19 },
    { "maj9",    12 },
    { "add9",    10 },
    { "sus2",    4 },
    { "sus4",    5 },
    { "6",       14 },
    { "+",       3 },
    { "7sus4",   16 },
    { "maj7#11", 17 },
    { "5",       23 },
    { "b9",      20 },
};

/** Suffixes after a lower-case numeral; no suffix gives the minor triad. */
constexpr SuffixQuality lowerCaseSuffixes[] = {
    { "",    1 },
    { "7",   7 },
    { "9",   13 },
    { "add9", 11 },
    { "6",   15 },
    { "11",  18 },
    { "mM7", 22 },
    { "o",   2 },
    { "o7",  21 },
    { "h7",  9 },
};

template <size_t N>
int lookUpSuffix (const SuffixQuality (&table)[N], const juce::String& suffix)
{
    for (const auto& entry : table)
        if (suffix == entry.suffix) // exact, case-sensitive
            return entry.quality;

    // An unknown suffix falls back to the major triad, after a lower-case numeral as well, so
    // parsing always yields a usable quality.
    return 0;
}

/** Qualities whose seventh is minor, so a "/7" bass is 10 semitones up. */
bool hasMinorSeventhForSlash (int quality)
{
    switch (quality)
    {
        case 1: case 7: case 8: case 11: case 13: case 15: case 18: case 22: return true;
        default: return false;
    }
}

int slashBassInterval (const juce::String& slash, int quality)
{
    // Takes the second chord tone whatever it is: 4 semitones for a major triad, 5 for sus4. Every
    // quality has at least two intervals, which keeps index 1 valid.
    if (slash == "3")
        return posMod (chordQuality (quality).intervals[1], 12);

    if (slash == "5")
        return 7;

    if (slash == "7")
        return hasMinorSeventhForSlash (quality) ? 10 : 11;

    return -1;
}
} // namespace

const ChordQuality& chordQuality (int index)
{
    // Built on first use and never changed afterwards, so returned references stay valid.
    static const std::vector<ChordQuality> table {
        { "",        { 0, 4, 7 } },
        { "m",       { 0, 3, 7 } },
        { "dim",     { 0, 3, 6 } },
        { "aug",     { 0, 4, 8 } },
        { "sus2",    { 0, 2, 7 } },
        { "sus4",    { 0, 5, 7 } },
        { "maj7",    { 0, 4, 7, 11 } },
        { "m7",      { 0, 3, 7, 10 } },
        { "7",       { 0, 4, 7, 10 } },
        { "m7b5",    { 0, 3, 6, 10 } },
        { "add9",    { 0, 4, 7, 14 } },
        { "m(add9)", { 0, 3, 7, 14 } },
        { "maj9",    { 0, 4, 7, 11, 14 } },
        { "m9",      { 0, 3, 7, 10, 14 } },
        { "6",       { 0, 4, 7, 9 } },
        { "m6",      { 0, 3, 7, 9 } },
        { "7sus4",   { 0, 5, 7, 10 } },
        { "maj7#11", { 0, 4, 7, 11, 18 } },
        { "m11",     { 0, 3, 7, 10, 14, 17 } },
        { "9",       { 0, 4, 7, 10, 14 } },
        { "7b9",     { 0, 4, 7, 10, 13 } },
        { "dim7",    { 0, 3, 6, 9 } },
        { "m(maj7)", { 0, 3, 7, 11 } },
        { "5",       { 0, 7 } },
    };

    return table[(size_t) juce::jlimit (0, (int) table.size() - 1, index)];
}

ChordSpec parseChordToken (const juce::String& token)
{
    ChordSpec spec;

    const auto text = token.trim();
    auto chordPart = text;
    juce::String slashPart;

    if (text.containsChar ('/'))
    {
        chordPart = text.upToFirstOccurrenceOf ("/", false, false);
        slashPart = text.fromFirstOccurrenceOf ("/", false, false);
    }

    int accidentals = 0;

    while (chordPart.startsWithChar ('b') || chordPart.startsWithChar ('#'))
    {
        accidentals += chordPart.startsWithChar ('b') ? -1 : 1;
        chordPart = chordPart.substring (1);
    }

    // If no numeral is recognised, these defaults stand: first degree, upper case, and all the
    // remaining text as the suffix.
    int degree = 0;
    juce::String numeralAsWritten;
    auto suffix = chordPart;

    for (const auto& numeral : numeralsInParseOrder)
    {
        if (chordPart.startsWithIgnoreCase (numeral.text))
        {
            const auto length = (int) std::char_traits<char>::length (numeral.text);
            degree = numeral.degree;
            numeralAsWritten = chordPart.substring (0, length);
            // Only an exact match counts as upper case, so a mixed "iV" is treated as lower case.
            spec.upperCase = numeralAsWritten == numeral.text;
            suffix = chordPart.substring (length);
            break;
        }
    }

    // "bVII" gives 11 - 1 = 10, and "bI" wraps from -1 to 11.
    spec.rootOffset = posMod ((int64_t) majorScaleOffsets[degree] + accidentals, 12);

    // The label keeps one sign however many were written, and none when they cancel out.
    if (accidentals < 0)
        spec.roman = "b";
    else if (accidentals > 0)
        spec.roman = "#";

    spec.roman += numeralAsWritten;
    spec.hasSuffix = suffix.isNotEmpty();
    spec.quality = spec.upperCase ? lookUpSuffix (upperCaseSuffixes, suffix)
                                  : lookUpSuffix (lowerCaseSuffixes, suffix);
    // Has to follow the quality lookup, because the slash bass depends on the chord's own
    // intervals.
    spec.bassInterval = slashBassInterval (slashPart, spec.quality);
    return spec;
}

juce::String noteName (int pitchClass, bool useFlats)
{
    const auto pc = (size_t) posMod (pitchClass, 12);
    return useFlats ? flatNames[pc] : sharpNames[pc];
}

juce::String romanForOffset (int offset, bool lowerCase)
{
    const juce::String numeral (numeralsBySemitone[(size_t) posMod (offset, 12)]);
    return lowerCase ? numeral.toLowerCase() : numeral;
}

juce::StringArray keyChoiceNames()
{
    juce::StringArray names { "AUTO" };

    // The order gives each name the index that GenParams::key uses: Db major is 1 + 1 = 2 and A
    // minor is 13 + 9 = 22.
    for (int pc = 0; pc < 12; ++pc)
    {
        const bool flats = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
        names.add (noteName (pc, flats) + " major");
    }

    for (int pc = 0; pc < 12; ++pc)
    {
        // Pitch classes 1 and 6 take sharps here: C# minor and F# minor, against Db major and Gb
        // major.
        const bool flats = pc == 3 || pc == 8 || pc == 10;
        names.add (noteName (pc, flats) + " minor");
    }

    return names;
}

std::vector<juce::String> splitTokens (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text, " ", "");
    // Runs of spaces leave empty pieces behind; passing true also removes pieces made of
    // whitespace alone.
    pieces.removeEmptyStrings (true);
    return { pieces.begin(), pieces.end() };
}

// "bVImaj7" becomes "#8:6:-1:1:bVI". The numeral is free text and goes last, so that the reader
// can rejoin it if it contains a colon.
juce::String overrideToken (const ChordSpec& spec)
{
    return "#" + juce::String (spec.rootOffset)
         + ":" + juce::String (spec.quality)
         + ":" + juce::String (spec.bassInterval)
         + ":" + (spec.upperCase ? "1" : "0")
         + ":" + spec.roman;
}

std::optional<ChordSpec> parseOverrideToken (const juce::String& token)
{
    if (! token.startsWithChar ('#'))
        return std::nullopt;

    // Split at every ":" byte by byte: a saved token can hold any bytes, and
    // JUCE's tokeniser steps over a stray non-ASCII byte into the next piece
    // (building a string of negative length). ":" is ASCII, so it never sits
    // inside a multi-byte character.
    juce::StringArray parts;
    {
        // Steps over the one-byte "#". The pointers refer to the token's own storage, and each
        // piece is copied out of it.
        const auto* text = token.toRawUTF8() + 1;
        const auto* pieceStart = text;

        for (const auto* c = text;; ++c)
        {
            // The terminating zero closes a piece too, so the text after the last colon is kept
            // even when it is empty.
            if (*c == ':' || *c == 0)
            {
                parts.add (juce::String::fromUTF8 (pieceStart, (int) (c - pieceStart)));
                pieceStart = c + 1;
            }

            if (*c == 0)
                break;
        }
    }

    // A plain numeral such as "#IV" also starts with "#" but yields a single part, so it is turned
    // away here.
    if (parts.size() < 5)
        return std::nullopt;

    ChordSpec spec;
    spec.rootOffset = posMod (parts[0].getIntValue(), 12);
    // The limits match the 24 entries of the quality table; text without a number reads as 0.
    spec.quality = juce::jlimit (0, 23, parts[1].getIntValue());

    // A saved token can be damaged; any bass outside one octave means root position.
    const auto bass = parts[2].getIntValue();
    spec.bassInterval = (bass < 0 || bass > 11) ? -1 : bass;

    spec.upperCase = parts[3] == "1";

    // Colons inside the numeral were split as well, so everything from the fifth part on is put
    // back together.
    juce::StringArray romanParts;
    for (int i = 4; i < parts.size(); ++i)
        romanParts.add (parts[i]);

    spec.roman = romanParts.joinIntoString (":");
    // The token does not store this flag, so every override gets the same value.
    spec.hasSuffix = true;
    spec.fixed = true;
    return spec;
}

} // namespace tv
