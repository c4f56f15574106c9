/*
 * Checks the text side of chords: reading roman-numeral tokens into a tv::ChordSpec, naming notes
 * and degrees, splitting token lists, and writing and reading the "#" override form. The
 * table-driven tests loop over local rows, and SCOPED_TRACE names the row that failed. The two
 * readers differ in contract: parseChordToken gives a spec even for blank text and leaves fixed
 * false, while parseOverrideToken returns an optional that is empty for text that is not an
 * override and otherwise sets fixed.
 */
#include "engine/ChordTokens.h"

#include <gtest/gtest.h>

namespace
{
// One token and the spec it must give. The root offset counts semitones above the first degree,
// quality is an index for tv::chordQuality, and the bass interval counts semitones above the
// chord's own root, with -1 for no slash bass.
struct ParseCase
{
    const char* token;
    int rootOffset;
    int quality;
    int bassInterval;
    const char* roman;
    bool upperCase;
    bool hasSuffix;
};

// A slash bass counts positions in the chord, not scale steps: "/3" takes the second tone, so I/3
// gives 4, i/3 gives 3 and Isus4/3 gives 5. Other text after the slash, as in IV/9 or V/vi, leaves
// -1. A suffix that matches nothing still sets hasSuffix and gives quality 0 even after a
// lower-case numeral, so iimaj7 gives 0 where a bare i gives 1. Accidentals shift the degree by a
// semitone: bbVII is 11 - 2 = 9, and #vii is 11 + 1 = 12, which wraps to 0.
const ParseCase parseCases[] = {
    // token        root qual bass roman   upper  suffix
    { "iih7",        2,  9,  -1, "ii",     false, true },
    { "Vb9",         7,  20, -1, "V",      true,  true },
    { "bVIsus2",     8,  4,  -1, "bVI",    true,  true },
    { "I/3",         0,  0,  4,  "I",      true,  false },
    { "viio7",       11, 21, -1, "vii",    false, true },
    { "IVmaj7",      5,  6,  -1, "IV",     true,  true },  // IV before I
    { "vi7",         9,  7,  -1, "vi",     false, true },  // VI before V
    { "bbVII",       9,  0,  -1, "bVII",   true,  false }, // one accidental sign in the text
    { "#IV",         6,  0,  -1, "#IV",    true,  false },
    { "",            0,  0,  -1, "",       true,  false },
    { "   ",         0,  0,  -1, "",       true,  false },
    { "  IV  ",      5,  0,  -1, "IV",     true,  false },
    { "iimaj7",      2,  0,  -1, "ii",     false, true },  // upper-case-only suffix after lower case
    { "Imaj7",       0,  6,  -1, "I",      true,  true },
    { "V7/7",        7,  8,  10, "V",      true,  true },
    { "Imaj7/7",     0,  6,  11, "I",      true,  true },
    { "i7/7",        0,  7,  10, "i",      false, true },
    { "Isus4/3",     0,  5,  5,  "I",      true,  true },
    { "Isus2/3",     0,  4,  2,  "I",      true,  true },
    { "i/3",         0,  1,  3,  "i",      false, false },
    { "V5/3",        7,  23, 7,  "V",      true,  true },
    { "IV/5",        5,  0,  7,  "IV",     true,  false },
    { "IV/9",        5,  0,  -1, "IV",     true,  false },
    { "V/vi",        7,  0,  -1, "V",      true,  false },
    { "imM7",        0,  22, -1, "i",      false, true },
    { "I+",          0,  3,  -1, "I",      true,  true },
    { "iv11",        5,  18, -1, "iv",     false, true },
    { "V7sus4",      7,  16, -1, "V",      true,  true },
    { "IVmaj7#11",   5,  17, -1, "IV",     true,  true },
    { "iio",         2,  2,  -1, "ii",     false, true },
    { "Vm7",         7,  0,  -1, "V",      true,  true },  // suffixes are case-sensitive and exact
    { "IMAJ7",       0,  0,  -1, "I",      true,  true },
    { "Iv",          5,  1,  -1, "Iv",     false, false }, // mixed case counts as lower case
    { "bIII",        3,  0,  -1, "bIII",   true,  false },
    { "#vii",        0,  1,  -1, "#vii",   false, false }, // wraps past the octave
    { "maj7",        0,  6,  -1, "",       true,  true },  // no numeral: first degree, whole text is the suffix
};

TEST (ChordTokens, ParsesTokens)
{
    for (const auto& c : parseCases)
    {
        SCOPED_TRACE (c.token);
        const auto spec = tv::parseChordToken (c.token);
        EXPECT_EQ (spec.rootOffset, c.rootOffset);
        EXPECT_EQ (spec.quality, c.quality);
        EXPECT_EQ (spec.bassInterval, c.bassInterval);
        EXPECT_EQ (spec.roman, juce::String (c.roman));
        EXPECT_EQ (spec.upperCase, c.upperCase);
        EXPECT_EQ (spec.hasSuffix, c.hasSuffix);
        EXPECT_FALSE (spec.fixed);
    }
}

// An index outside the table lands on the nearest end: -5 reads as entry 0, the major triad with
// an empty suffix, and 99 as entry 23, the bare fifth.
TEST (ChordTokens, QualityIndexIsClamped)
{
    // The suffix is a C string, so it needs EXPECT_STREQ; EXPECT_EQ would compare the pointers.
    EXPECT_STREQ (tv::chordQuality (-5).suffix, "");
    EXPECT_EQ (tv::chordQuality (-5).intervals, (std::vector<int32_t> { 0, 4, 7 }));
    EXPECT_STREQ (tv::chordQuality (99).suffix, "5");
    EXPECT_EQ (tv::chordQuality (99).intervals, (std::vector<int32_t> { 0, 7 }));
}

TEST (ChordTokens, QualityTableIsWellFormed)
{
    for (int q = 0; q < 24; ++q)
    {
        SCOPED_TRACE (q);
        const auto& intervals = tv::chordQuality (q).intervals;
        // Has to stop the test on a short list, since front() on an empty vector is undefined.
        ASSERT_GE (intervals.size(), 2u);
        EXPECT_EQ (intervals.front(), 0);
        EXPECT_TRUE (std::is_sorted (intervals.begin(), intervals.end()));
    }

    // Spot checks of entries the generator relies on by number.
    EXPECT_STREQ (tv::chordQuality (9).suffix, "m7b5");
    // The 18 is an octave plus 6, the raised eleventh. Intervals may pass 12, so code that wants
    // pitch classes must reduce them.
    EXPECT_EQ (tv::chordQuality (17).intervals, (std::vector<int32_t> { 0, 4, 7, 11, 18 }));
    EXPECT_EQ (tv::chordQuality (18).intervals, (std::vector<int32_t> { 0, 3, 7, 10, 14, 17 }));
    EXPECT_STREQ (tv::chordQuality (20).suffix, "7b9");
    EXPECT_STREQ (tv::chordQuality (22).suffix, "m(maj7)");
}

TEST (ChordTokens, NoteNamesAndNumerals)
{
    struct Case { int value; const char* sharp; const char* flat; const char* upper; const char* lower; };
    // Values wrap to 0 to 11 with a remainder that is not negative: -14 leaves -2, which becomes
    // 10, so A# or Bb. The two extremes show that the wrap does not overflow: the smallest int
    // leaves -8, which becomes 4 (E), and the largest leaves 7 (G).
    const Case cases[] = {
        { 0,   "C",  "C",  "I",    "i" },
        { 1,   "C#", "Db", "bII",  "bii" },
        { 6,   "F#", "Gb", "#IV",  "#iv" },
        { 8,   "G#", "Ab", "bVI",  "bvi" },
        { 10,  "A#", "Bb", "bVII", "bvii" },
        { 11,  "B",  "B",  "VII",  "vii" },
        { 12,  "C",  "C",  "I",    "i" },
        { -1,  "B",  "B",  "VII",  "vii" },
        { -14, "A#", "Bb", "bVII", "bvii" },
        { std::numeric_limits<int>::min(), "E", "E", "III", "iii" },
        { std::numeric_limits<int>::max(), "G", "G", "V", "v" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        // The flag picks flats over sharps in noteName, but lower case over upper case in
        // romanForOffset.
        EXPECT_EQ (tv::noteName (c.value, false), juce::String (c.sharp));
        EXPECT_EQ (tv::noteName (c.value, true), juce::String (c.flat));
        EXPECT_EQ (tv::romanForOffset (c.value, false), juce::String (c.upper));
        EXPECT_EQ (tv::romanForOffset (c.value, true), juce::String (c.lower));
    }
}

TEST (ChordTokens, KeyChoiceList)
{
    // Position matters as much as spelling: 0 is AUTO, 1 to 12 are the major keys rising from C by
    // semitones, and 13 to 24 the minor keys, so Ab minor sits at 13 + 8 = 21.
    const juce::StringArray expected {
        "AUTO",
        "C major", "Db major", "D major", "Eb major", "E major", "F major",
        "Gb major", "G major", "Ab major", "A major", "Bb major", "B major",
        "C minor", "C# minor", "D minor", "Eb minor", "E minor", "F minor",
        "F# minor", "G minor", "Ab minor", "A minor", "Bb minor", "B minor",
    };

    EXPECT_EQ (tv::keyChoiceNames(), expected);
}

TEST (ChordTokens, SplitTokensDropsEmptyPieces)
{
    using Tokens = std::vector<juce::String>;
    // Double spaces and spaces at either end must not yield an empty token, and blank text gives
    // an empty list, not a list with one empty string.
    EXPECT_EQ (tv::splitTokens ("IV  V vi I"), (Tokens { "IV", "V", "vi", "I" }));
    EXPECT_EQ (tv::splitTokens (" i  bVI "), (Tokens { "i", "bVI" }));
    EXPECT_EQ (tv::splitTokens (""), Tokens {});
    EXPECT_EQ (tv::splitTokens ("   "), Tokens {});
}

TEST (ChordTokens, OverrideTokenRoundTrip)
{
    tv::ChordSpec spec;
    spec.rootOffset = 5;
    spec.quality = 6;
    spec.bassInterval = -1;
    spec.roman = "IV";
    spec.upperCase = true;
    // The fields are root offset, quality, bass interval, 1 or 0 for upper case, then the roman
    // text. The roman text comes last so that the reader can take everything after the fourth
    // colon as it stands.
    EXPECT_EQ (tv::overrideToken (spec), juce::String ("#5:6:-1:1:IV"));

    const tv::ChordSpec specs[] = {
        spec,
        { 11, 9, 3, "vii", false, false, false },
        { 7, 20, 4, "V/vi", true, true, false },
        { 0, 0, 11, "odd:roman::text", true, false, false }, // the roman text may hold ":"
        { 2, 1, -1, "", false, false, false },
    };

    for (const auto& original : specs)
    {
        SCOPED_TRACE (tv::overrideToken (original));
        const auto parsed = tv::parseOverrideToken (tv::overrideToken (original));
        ASSERT_TRUE (parsed.has_value());
        EXPECT_EQ (parsed->rootOffset, original.rootOffset);
        EXPECT_EQ (parsed->quality, original.quality);
        EXPECT_EQ (parsed->bassInterval, original.bassInterval);
        EXPECT_EQ (parsed->upperCase, original.upperCase);
        EXPECT_EQ (parsed->roman, original.roman);
        // The text has no field for hasSuffix or fixed, so the reader sets both, whatever the
        // original spec held.
        EXPECT_TRUE (parsed->hasSuffix);
        EXPECT_TRUE (parsed->fixed);
    }
}

TEST (ChordTokens, OverrideTokenReaderHandlesDamagedText)
{
    struct Case { const char* token; int root; int quality; int bass; bool upper; const char* roman; };
    // Numbers out of range are brought into range one field at a time; the token is not rejected.
    // The root wraps by octaves (17 gives 5, -13 gives 11), quality is clamped to 0 to 23, and a
    // bass outside 0 to 11 becomes -1.
    const Case cases[] = {
        { "#17:6:-1:1:IV",      5,  6,  -1, true,  "IV" },
        { "#-1:-4:2:1:x",       11, 0,  2,  true,  "x" },
        { "#0:99:-7:0:i",       0,  23, -1, false, "i" },
        { "#0:0:12:1:I",        0,  0,  -1, true,  "I" },   // a bass above the octave means root position
        { "#0:0:999999:1:I",    0,  0,  -1, true,  "I" },
        { "#0:0:11:1:I",        0,  0,  11, true,  "I" },
        { "#x:y:z:1:",          0,  0,  0,  true,  "" },    // text without digits reads as 0
        { "# 3: 7:-1:true:iii", 3,  7,  -1, false, "iii" }, // only "1" means upper case
        { "#2:7:-1:0:i:i",      2,  7,  -1, false, "i:i" },
        { "#-13:0:-1:1:I",       11, 0,  -1, true,  "I" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.token);
        const auto parsed = tv::parseOverrideToken (c.token);
        ASSERT_TRUE (parsed.has_value());
        EXPECT_EQ (parsed->rootOffset, c.root);
        EXPECT_EQ (parsed->quality, c.quality);
        EXPECT_EQ (parsed->bassInterval, c.bass);
        EXPECT_EQ (parsed->upperCase, c.upper);
        EXPECT_EQ (parsed->roman, juce::String (c.roman));
    }

    // The shape decides: a "#" as the very first character and four colons. "#5:6:-1:1" is one
    // colon short, and a leading space hides the "#". An empty roman text is accepted as long as
    // its colon is there, as "#x:y:z:1:" shows above.
    for (const char* notAnOverride : { "#5:6:-1:1", "#", "", "5:6:-1:1:IV", " #5:6:-1:1:IV", "IVmaj7", "##" })
        EXPECT_FALSE (tv::parseOverrideToken (notAnOverride).has_value()) << notAnOverride;
}
} // namespace
