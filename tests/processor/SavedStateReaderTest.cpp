// Reading saved-state blocks: what is refused before JUCE's parser sees it,
// and what a block that parses restores (first value wins, caps, checks).

#include "processor/SavedStateReader.h"
#include "processor/BinaryXml.h"
#include "processor/StateBlockGuard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
namespace guard = tv::stateguard;
using guard::Verdict;

// Builds inputs that sit just at or past a limit, such as nine "<a>" against the eight levels that
// are accepted. Zero times gives an empty string.
std::string repeated (const std::string& piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The order matters: the tests take parameters[0] as volume and parameters[1] as melody. The
// defaults 0.8 and 0 are what a missing or non-finite value falls back to, so they reappear among
// the expected results. Volume clamps while melody snaps at 0.5, so a saved 0.7 reads as 1.
std::vector<tv::SavedParameterSpec> specs()
{
    auto clamp01 = [] (float v) { return juce::jlimit (0.0f, 1.0f, v); };
    return { { "volume", 0.8f, clamp01 }, { "melody", 0.0f, [] (float v) { return v >= 0.5f ? 1.0f : 0.0f; } } };
}

// Sends the body through the whole path, from binary block to checks to parser to reader. An empty
// result therefore says only that some stage refused it; the exact verdicts are tested on
// checkXmlText.
std::optional<tv::SavedState> read (const std::string& body)
{
    const auto block = tv::binaryXmlBlock (header + body);
    return tv::readSavedState (block.getData(), block.getSize(), specs());
}
} // namespace

TEST (StateBlockGuard, RefusesWhatJucesParserMishandles)
{
    struct Case { const char* what; std::string text; Verdict verdict; };
    // Several rows guard the depth count. A "/>" inside quotes closes nothing, so twenty "<a
    // x="/>">" are twenty open levels. End tags before the root must not be credited: counting
    // twenty of them would put the nine real levels at -11. The NUL row passes its length, 12,
    // because a plain literal would end at the NUL. The 1 MiB row also holds an overlong text run,
    // so it fixes that the size verdict comes first.
    const Case cases[] = {
        { "a state as JUCE writes it", header + "<T><PARAM id=\"a\" value=\"0.5\"/><GEN locks=\"10\" overrides=\"-|IV\"/></T>", Verdict::accepted },
        { "comments, CDATA and an instruction in the prolog", "<?xml version=\"1.0\"?><?p x?><!-- c --><T a='1'><![CDATA[<x>]]><!-- <a> --></T>", Verdict::accepted },
        { "non-ASCII text", "<T v=\"vii\xc2\xb0 \xf0\x9f\x8e\xb9\"/>", Verdict::accepted },
        { "a stray continuation byte", "<T v=\"\xba\"/>", Verdict::notUtf8 },
        { "a lead byte cut off at the end", "<T/>\xe2\x82", Verdict::notUtf8 },
        { "an overlong form", "<T v=\"\xc0\xbc\"/>", Verdict::notUtf8 },
        { "a surrogate", "<T v=\"\xed\xa0\x80\"/>", Verdict::notUtf8 },
        { "beyond U+10FFFF", "<T v=\"\xf4\x90\x80\x80\"/>", Verdict::notUtf8 },
        { "a NUL", std::string ("<T v=\"a\0b\"/>", 12), Verdict::notUtf8 },
        { "text after an instruction in an element", "<a><?x?>b</a>", Verdict::instructionInBody },
        { "nine levels", repeated ("<a>", 9) + repeated ("</a>", 9), Verdict::tooDeep },
        { "eight levels", repeated ("<a>", 8) + repeated ("</a>", 8), Verdict::accepted },
        { "levels hidden behind \"/>\" in values", repeated ("<a x=\"/>\">", 20), Verdict::tooDeep },
        { "levels hidden behind a quote outside a value", "<r><b x'>" + repeated ("<a>", 20) + "'>", Verdict::malformed },
        { "levels hidden behind end tags before the root", repeated ("</a>", 20) + repeated ("<a>", 9), Verdict::tooDeep },
        { "a document type declaration", "<!DOCTYPE T [<!ENTITY e \"<a>\">]><T>&e;</T>", Verdict::malformed },
        { "\"<\" in a value", "<T v=\"<\"/>", Verdict::malformed },
        { "an unterminated comment", "<T><!-- ", Verdict::malformed },
        { "an unterminated tag", "<T v=\"1\"", Verdict::malformed },
        { "more than 1 MiB", "<T>" + std::string (guard::maxTextBytes, ' ') + "</T>", Verdict::tooLarge },
        { "a value above 256 KiB", "<T v=\"" + std::string (guard::maxValueBytes + 1, '1') + "\"/>", Verdict::valueTooLong },
        { "a text run above 256 KiB", "<T>" + std::string (guard::maxValueBytes + 1, 'x') + "</T>", Verdict::valueTooLong },
        { "257 references", "<T v=\"" + repeated ("&amp;", 257) + "\"/>", Verdict::tooManyReferences },
    };

    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and c.what names the
    // row that failed.
    for (const auto& c : cases)
        EXPECT_EQ (guard::checkXmlText (c.text), c.verdict) << c.what;
}

TEST (StateBlockGuard, BinaryHeaderAndSplitting)
{
    const auto block = tv::binaryXmlBlock ("<T/>");
    ASSERT_TRUE (guard::xmlTextOf (block.getData(), block.getSize()).has_value());
    EXPECT_EQ (*guard::xmlTextOf (block.getData(), block.getSize()), "<T/>");
    // Eight header bytes and the four of "<T/>" make 12, so a size of 11 cuts into the text the
    // header promises.
    EXPECT_FALSE (guard::xmlTextOf (block.getData(), 11).has_value()) << "shorter than its header says";
    // Four marker bytes and a length of zero: a header without text gives no value, not an empty
    // string. The size is passed because the literal holds zero bytes.
    EXPECT_FALSE (guard::xmlTextOf ("VC2!\0\0\0\0", 8).has_value());

    using Pieces = std::vector<std::string_view>;
    EXPECT_EQ (guard::splitKeepingEmpty ("-|IV|-", '|', 32), (Pieces { "-", "IV", "-" }));
    // Empty input gives no pieces at all, whereas the two separators in "||" enclose three empty
    // ones. List positions depend on those empty pieces being kept.
    EXPECT_EQ (guard::splitKeepingEmpty ("", '|', 32), Pieces {});
    EXPECT_EQ (guard::splitKeepingEmpty ("||", '|', 32), (Pieces { "", "", "" }));
    // Pieces past the cap are dropped, not joined to the last one, which would give "b|c|d".
    EXPECT_EQ (guard::splitKeepingEmpty ("a|b|c|d", '|', 2), (Pieces { "a", "b" }));
    // The limit counts characters, not bytes: two characters are "1" and the two-byte degree sign,
    // three bytes in all. The literal is split because the escape \xb0 would otherwise take the
    // digits "01" into itself.
    EXPECT_EQ (guard::firstChars ("1\xc2\xb0" "01", 2), "1\xc2\xb0");
}

TEST (SavedStateReader, TheFirstValueOfTheFirstParamCountsAndNothingElse)
{
    struct Case { const char* what; std::string body; float volume; float melody; };
    // The unwanted value in each row would show if it were used: the second 7 would clamp to 1,
    // and the GEN's melody would read 1 instead of 0. Non-finite numbers give the default, while
    // -3 is finite and clamps to 0. The reference &#xD800; is plain ASCII to the checks before
    // parsing, but the parsed id no longer equals "volume", so the default 0.8 stays.
    const Case cases[] = {
        { "plain", "<T><PARAM id=\"volume\" value=\"0.25\"/><PARAM id=\"melody\" value=\"1\"/></T>", 0.25f, 1.0f },
        { "a second PARAM of the id", "<T><PARAM id=\"volume\" value=\"0.25\"/><PARAM id=\"volume\" value=\"nan\"/></T>", 0.25f, 0.0f },
        { "the value twice", "<T><PARAM id=\"volume\" value=\"0.25\" value=\"7\"/></T>", 0.25f, 0.0f },
        { "another element with the id", "<T><GEN id=\"melody\" value=\"1\"/><PARAM id=\"volume\" value=\"0.5\"/></T>", 0.5f, 0.0f },
        { "not finite", "<T><PARAM id=\"volume\" value=\"nan\"/><PARAM id=\"melody\" value=\"inf\"/></T>", 0.8f, 0.0f },
        { "out of range", "<T><PARAM id=\"volume\" value=\"-3\"/><PARAM id=\"melody\" value=\"0.7\"/></T>", 0.0f, 1.0f },
        { "an id that is no character", "<T><PARAM id=\"volume&#xD800;\" value=\"0.1\"/></T>", 0.8f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto state = read (c.body);
        // Must stop the test here, since the lines below dereference the optional.
        ASSERT_TRUE (state.has_value()) << c.what;
        ASSERT_EQ (state->parameters.size(), 2u);
        EXPECT_EQ (state->parameters[0].first, "volume");
        EXPECT_EQ (state->parameters[0].second, c.volume) << c.what;
        EXPECT_EQ (state->parameters[1].second, c.melody) << c.what;
    }
}

TEST (SavedStateReader, ExponentsBeyondAnyDoubleReadLikeOtherOutOfRangeNumbers)
{
    // An exponent of more digits than a double can use must not overflow
    // the parser's integer (the sanitizer build of these tests sees it): it
    // reads as the short exponent out of range the same way does.
    struct Case { const char* text; const char* sameAs; };
    // Some exponents are picked to look harmless if they wrapped at 32 bits. 4294967296 is 2^32,
    // so 0.75E4294967296 would become 0.75, in range for both volume and scale. 4294967336 is 2^32
    // + 40, so the last row, about 1.23e39, would become about 0.123 instead of 0. The rows of
    // zeros are long but small: 0.5e-00...01 is still 0.05.
    const Case cases[] = {
        { "0E3499999940395355", "0E999" },
        { "1E3499999940395355", "1E999" },
        { "-1e+99999999999999999999", "-1e999" },
        { "1E-3499999940395355", "1E-999" },
        { "0.75E4294967296", "0.75E999" },
        { "0.5e-00000000000000000000000000000000000000000000000000000000001", "0.5e-1" },
        { "2E00000000000000000000000000000000000000000000000000000000000000", "2" },
        { "  .25E0000000000000000000000000000000000000000000000000000000000", "0.25" },
        { "1234567890123456789012345678901234567890E-4294967336", "1E-999" },
    };

    // Empty means the block was refused; an unusable number still gives the default. The ASSERT in
    // the loop relies on this difference.
    const auto readVolume = [] (const std::string& text)
    {
        const auto state = read ("<T><PARAM id=\"volume\" value=\"" + text + "\"/></T>");
        return state.has_value() ? std::optional<float> (state->parameters[0].second) : std::nullopt;
    };
    // Gives nothing alike for a refused block, a missing GEN and a rejected scale, so two rejected
    // scales compare equal below.
    const auto readScale = [] (const std::string& text)
    {
        const auto state = read ("<T><GEN uiScale=\"" + text + "\"/></T>");
        return state.has_value() && state->gen.has_value() ? state->gen->uiScale : std::nullopt;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto volume = readVolume (c.text);
        ASSERT_TRUE (volume.has_value());
        EXPECT_EQ (*volume, readVolume (c.sameAs));
        EXPECT_EQ (readScale (c.text), readScale (c.sameAs));
        EXPECT_EQ (tv::numberFromText (c.text), tv::numberFromText (c.sameAs)) << "the settings file's reading";
    }

    // The loop only compares two readings, which could be wrong in the same way, so these lines
    // pin actual values.
    EXPECT_EQ (readVolume ("0E3499999940395355"), 0.8f) << "not finite: the default";
    EXPECT_EQ (readVolume ("1E-3499999940395355"), 0.0f);
    EXPECT_EQ (readVolume ("2E00000000000000000000000000000000000000000000000000000000000000"), 1.0f) << "clamped";
}

TEST (SavedStateReader, GenerationListsAreCappedAndTokensChecked)
{
    // 200000 characters stay below the 256 KiB limit for one value, and the whole text below 1
    // MiB. The block thus gets past the size checks, and it is the reader that must cut the list
    // to 32.
    const auto longLocks = std::string (200000, '1');
    // The overrides hold five leading tokens, forty "V" and an empty piece after the last
    // separator, 46 in all, so the cap of 32 falls among the "V" tokens.
    const auto state = read ("<T><GEN seed=\"99999999999\" melSeed=\"-7\" rhythmSeed=\" 12x\" lockTonic=\"12\" lockMinor=\"true\""
                             " locks=\"" + longLocks + "\" uiScale=\"nan\" overrides=\""
                             + std::string (100000, 'b') + "|IV|-|#3:7:-1:1:IV7|bVII&#xD800;|" + repeated ("V|", 40) + "\"/></T>");
    ASSERT_TRUE (state.has_value());
    ASSERT_TRUE (state->gen.has_value());
    const auto& g = *state->gen;

    // Saturates at the largest int; wrapping at 32 bits would give 1215752191.
    EXPECT_EQ (g.seed, std::numeric_limits<int>::max());
    EXPECT_EQ (g.melSeed, -7);
    // Leading space is skipped and reading stops at the first non-digit, so " 12x" is 12.
    EXPECT_EQ (g.rhythmSeed, 12);
    // A tonic out of range becomes -1 instead of being clamped to a neighbour, and lockMinor is
    // still read on its own.
    EXPECT_EQ (g.lockTonic, -1);
    EXPECT_TRUE (g.lockMinor);
    EXPECT_EQ (g.locks, std::vector<bool> (32, true));
    EXPECT_FALSE (g.uiScale.has_value());
    ASSERT_EQ (g.overrides.size(), 32u);
    // A dropped token leaves an empty entry in its place, so the later ones keep their index: "IV"
    // stays at 1.
    EXPECT_EQ (g.overrides[0], "") << "a token too long for any chord is dropped";
    EXPECT_EQ (g.overrides[1], "IV");
    EXPECT_EQ (g.overrides[2], "");
    EXPECT_EQ (g.overrides[3], "#3:7:-1:1:IV7");
    EXPECT_EQ (g.overrides[4], "") << "a token that is not UTF-8 once parsed is dropped";
    EXPECT_EQ (g.overrides[5], "V");
}

// No partial state comes back from a refused block. The null case calls the reader directly
// because read() always builds a real block.
TEST (SavedStateReader, RefusedBlocksGiveNothing)
{
    EXPECT_FALSE (read ("<T><?x?>b</T>").has_value());
    EXPECT_FALSE (read ("<T v=\"\xba\"/>").has_value());
    EXPECT_FALSE (read ("no XML at all").has_value());
    EXPECT_FALSE (tv::readSavedState (nullptr, 0, specs()).has_value());
}
