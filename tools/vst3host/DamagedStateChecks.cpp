/*
 * Feeds damaged saved states to a running plug-in and judges what it saves and plays afterwards.
 * The run first builds a known reference state; each fixture then edits that reference as text,
 * packs it into a state block and restores it twice, once timed. A fixture without an expect
 * function must leave the saved bytes identical to the reference, one with it must show the
 * cleaned values. Both kinds also have to pass validState, play finite sound and stay within the
 * time budget. The reference is restored after each fixture, because the rows share one session.
 */
#include "DamagedStateChecks.h"
#include "CheckLine.h"
#include "HostSession.h"
#include "Vst3Component.h"

#include "processor/BinaryXml.h"
#include "processor/ParamIds.h"

#include <cmath>
#include <functional>
#include <string>

namespace vst3host
{
namespace
{
// The limit is exclusive: 49.9 ms passes and 50.0 fails. It applies to the timed restore alone,
// not to the second restore or the settling after it.
constexpr double restoreBudgetMs = 50.0;

/** The XML text of the plug-in's own block (the wrapper may append data of
    its own after it). */
std::string textOf (const juce::MemoryBlock& block)
{
    // JUCE's binary XML starts with 8 bytes, a marker and the text length of four bytes each. A
    // block with nothing behind them has no text.
    if (block.getSize() <= 8)
        return {};
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
    // The stored length cuts off what follows the text, and the block's size caps it in turn. In a
    // block of 108 bytes a length of 90 gives 90 characters, while a length of 500 gives the 100
    // that are there.
    return std::string (static_cast<const char*> (block.getData()) + 8, juce::jmin (length, block.getSize() - 8));
}

std::string replaced (std::string text, const std::string& from, const std::string& to)
{
    // Only the first match is replaced, and text without a match comes back unchanged. A fixture
    // therefore depends on its search text being in the reference, spelled exactly as the plug-in
    // saves it.
    const auto at = text.find (from);
    if (at != std::string::npos)
        text.replace (at, from.size(), to);
    return text;
}

std::string repeated (const std::string& piece, int times)
{
    std::string s;
    s.reserve (piece.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

/** The value of an attribute of the first element whose tag starts as given
    (e.g. "<GEN" or "<PARAM id=\"volume\""), or nothing. */
juce::String attributeIn (const std::string& text, const std::string& elementStart, const std::string& name)
{
    const auto element = text.find (elementStart);
    if (element == std::string::npos)
        return {};
    const auto end = text.find ('>', element);
    // The leading space makes the name match from its start, so "seed" would not be found inside
    // "melSeed".
    const auto at = text.find (" " + name + "=\"", element);
    // A match behind the tag's closing bracket belongs to a later part of the text and counts as
    // missing.
    if (at == std::string::npos || at > end)
        return {};
    // Skips the name plus three characters: the space, the equals sign and the opening quote. For
    // "locks" the value starts 8 characters after at. The value is returned as written, with
    // character references left undecoded.
    const auto from = at + name.size() + 3;
    return juce::String::fromUTF8 (text.data() + from, (int) (text.find ('"', from) - from));
}

/** A parameter's saved value, as the float the plug-in holds. */
float valueOf (const std::string& text, const char* id)
{
    // Narrowing to float makes the saved 0.800000011920929 equal to 0.8f, so the fixtures can
    // compare with ==. A missing parameter reads as 0.
    return (float) attributeIn (text, std::string ("<PARAM id=\"") + id + "\"", "value").getDoubleValue();
}

int occurrences (const std::string& text, const std::string& piece)
{
    int count = 0;
    for (auto at = text.find (piece); at != std::string::npos; at = text.find (piece, at + 1))
        ++count;
    return count;
}

/** Every parameter once, every host value finite and in 0..1, the lists no
    longer than a progression. Empty when all is well, else what is wrong. */
juce::String validState (HostSession& s, const std::string& saved)
{
    // The closing quote in the search text keeps an id from matching a longer one that starts the
    // same way. The count must be exactly 1, so a parameter that was dropped and one that was
    // written twice both fail.
    for (auto* id : tv::ParamIds::all)
        if (occurrences (saved, std::string ("<PARAM id=\"") + id + "\"") != 1)
            return juce::String ("not one PARAM for ") + id;

    // Looks at the values on the host's side, which the saved text does not show.
    for (auto* p : s.plugin().getParameters())
        if (! (std::isfinite (p->getValue()) && p->getValue() >= 0.0f && p->getValue() <= 1.0f))
            return "host value of " + p->getName (40) + " is " + juce::String (p->getValue());

    if (attributeIn (saved, "<GEN", "locks").length() > 32)
        return "more than 32 locks";
    // The "-" of an unused slot counts as a token too: "#3:7:-1:1:IV7|-|bVII|-" has 4.
    if (juce::StringArray::fromTokens (attributeIn (saved, "<GEN", "overrides"), "|", "").size() > 32)
        return "more than 32 override tokens";

    return {};
}

// One row of the table. make gets the reference text and returns the damaged text, so the rows
// build on the same start. Whether expect is null selects the test and the word "refused" or
// "cleaned" in the printed line.
struct Fixture
{
    const char* what;
    std::function<std::string (const std::string& reference)> make;
    /** Empty for a block that must change nothing; otherwise what the
        restored state must show (an empty result means it does). */
    std::function<juce::String (const std::string& restored)> expect;
};

// Rows that damage a parameter's value put new PARAM elements in front and let the original tag
// continue under the id "x", so its old value no longer belongs to the tested parameter. The
// search texts rely on the locks and tokens set up in runDamagedStateChecks.
const Fixture fixtures[] = {
    // Refused before parsing: nothing changes.
    { "a bit flip that puts 0xBA where a \":\" of a \"#\" token was",
      [] (const std::string& t) { return replaced (t, "#3:", "#3\xba"); }, nullptr },
    { "a UTF-8 lead byte cut off before the end of a value",
      [] (const std::string& t) { return replaced (t, "\" melSeed=", "\xe2\" melSeed="); }, nullptr },
    { "an overlong UTF-8 form of \"<\"",
      [] (const std::string& t) { return replaced (t, "<GEN", "\xc0\xbcGEN"); }, nullptr },
    { "text right after a processing instruction inside an element",
      [] (const std::string& t) { return replaced (t, "<GEN", "<?x?>b<GEN"); }, nullptr },
    { "10,000 nested elements",
      [] (const std::string& t) { return replaced (t, "<GEN", repeated ("<a>", 10000) + repeated ("</a>", 10000) + "<GEN"); }, nullptr },
    { "50,000 nested elements",
      [] (const std::string& t) { return replaced (t, "<GEN", repeated ("<a>", 50000) + "<GEN"); }, nullptr },
    { "a block of more than 1 MiB",
      [] (const std::string& t) { return replaced (t, "<GEN", "<!--" + std::string (1100000, 'x') + "--><GEN"); }, nullptr },
    { "a document type declaration",
      [] (const std::string& t) { return replaced (t, "<TALVEREN", "<!DOCTYPE TALVEREN [<!ENTITY e \"<a>\">]><TALVEREN"); }, nullptr },
    { "a locks text of 1,000,000 characters (a value above 256 KiB)",
      [] (const std::string& t) { return replaced (t, "locks=\"1010\"", "locks=\"" + std::string (1000000, '1') + "\""); }, nullptr },
    { "a quote outside an attribute value",
      [] (const std::string& t) { return replaced (t, "<GEN", "<b x'>" + repeated ("<a>", 100) + "'><GEN"); }, nullptr },

    // Restored from a cleaned tree.
    { "two PARAMs of one id, the second NaN",
      [] (const std::string& t) { return replaced (t, "<PARAM id=\"volume\"", "<PARAM id=\"volume\" value=\"0.6\"/><PARAM id=\"volume\" value=\"nan\"/><PARAM id=\"x\""); },
      [] (const std::string& r) { return valueOf (r, tv::ParamIds::volume) == 0.6f ? juce::String() : "volume is not the first PARAM's"; } },
    { "a GEN carrying the id \"melody\"",
      [] (const std::string& t) { return replaced (t, "<GEN", "<GEN id=\"melody\""); },
      [] (const std::string& r) { return valueOf (r, tv::ParamIds::melody) == 1.0f ? juce::String() : "melody lost its value"; } },
    { "a PARAM with its value twice, the second out of range",
      [] (const std::string& t) { return replaced (t, "<PARAM id=\"volume\"", "<PARAM id=\"volume\" value=\"0.6\" value=\"7\"/><PARAM id=\"x\""); },
      [] (const std::string& r) { return valueOf (r, tv::ParamIds::volume) == 0.6f ? juce::String() : "volume is not its first value"; } },
    { "NaN, infinite and out-of-range values",
      [] (const std::string& t)
      {
          // Three kinds of bad number go into one block: volume is not a number, reverb is
          // infinite, and spice is finite but below its range.
          auto s = replaced (t, "<PARAM id=\"volume\"", "<PARAM id=\"volume\" value=\"nan\"/><PARAM id=\"x\"");
          s = replaced (s, "<PARAM id=\"reverb\"", "<PARAM id=\"reverb\" value=\"inf\"/><PARAM id=\"x\"");
          return replaced (s, "<PARAM id=\"spice\"", "<PARAM id=\"spice\" value=\"-5\"/><PARAM id=\"x\"");
      },
      [] (const std::string& r)
      {
          // Values that are not finite must fall back to the defaults, 0.8 for volume and 0.3 for
          // reverb, while a finite one must move to the nearest end, so -5 becomes 0 for spice.
          // The reference holds volume at 0.6, so 0.8 also shows that the previous value was not
          // just kept.
          const bool ok = valueOf (r, tv::ParamIds::volume) == 0.8f
                          && valueOf (r, tv::ParamIds::reverb) == 0.3f
                          && valueOf (r, tv::ParamIds::spice) == 0.0f;
          return ok ? juce::String() : "not the defaults and the range's end";
      } },
    { "a locks text of 200,000 characters",
      [] (const std::string& t) { return replaced (t, "locks=\"1010\"", "locks=\"" + std::string (200000, '1') + "\""); },
      [] (const std::string& r) { return attributeIn (r, "<GEN", "locks") == juce::String::repeatedString ("1", 32) ? juce::String() : "not 32 locks"; } },
    { "an override token of 100,000 \"b\"s",
      [] (const std::string& t) { return replaced (t, "overrides=\"", "overrides=\"" + std::string (100000, 'b')); },
      [] (const std::string& r) { return attributeIn (r, "<GEN", "overrides").startsWith ("-|") ? juce::String() : "the long token is still there"; } },
    { "40 locks and 40 override tokens",
      [] (const std::string& t)
      {
          auto s = replaced (t, "locks=\"1010\"", "locks=\"" + repeated ("10", 20) + "\"");
          // The new tokens go in front of the four already there, giving 44. The expect function
          // looks at the locks; the cap on tokens is tested by validState, which follows when the
          // locks are right.
          return replaced (s, "overrides=\"", "overrides=\"" + repeated ("IV|", 40));
      },
      [] (const std::string& r) { return attributeIn (r, "<GEN", "locks").length() == 32 ? juce::String() : "not capped at 32"; } },
    { "a character reference that is no character in a token",
      [] (const std::string& t) { return replaced (t, "|bVII|", "|bVII&#xD800;|"); },
      [] (const std::string&) { return juce::String(); } },
};
} // namespace

int runDamagedStateChecks (const juce::File& bundle)
{
    HostSession s (bundle);
    if (! s.loaded())
        return checkLine (false, "loads " + bundle.getFullPathName() + " for the damaged-state checks: " + s.error());

    // A known state with locks, a "#" token and plain ones.
    auto start = textOf (componentState (s.plugin()));
    // These edits match the text of a new instance with empty lists, the default volume and melody
    // off. They add what the fixtures search for: the locks "1010", a token starting with "#3:"
    // and the text "|bVII|".
    start = replaced (start, "locks=\"\"", "locks=\"1010\"");
    start = replaced (start, "overrides=\"\"", "overrides=\"#3:7:-1:1:IV7|-|bVII|-\"");
    start = replaced (start, "<PARAM id=\"volume\" value=\"0.800000011920929\"", "<PARAM id=\"volume\" value=\"0.6\"");
    start = replaced (start, "<PARAM id=\"melody\" value=\"0.0\"", "<PARAM id=\"melody\" value=\"1.0\"");
    restoreComponentState (s.plugin(), tv::binaryXmlBlock (start));
    s.settle (50);
    // Read back from the plug-in rather than taken from start, because refused blocks are compared
    // byte for byte with what it saves itself.
    const auto reference = componentState (s.plugin());
    const auto referenceText = textOf (reference);

    // If the lists did not take, this line fails first and points to the setup instead of to the
    // rows after it.
    int failures = checkLine (attributeIn (referenceText, "<GEN", "overrides") == "#3:7:-1:1:IV7|-|bVII|-"
                                  && attributeIn (referenceText, "<GEN", "locks") == "1010",
                              "the damaged-state fixtures start from a state with locks and tokens");

    for (const auto& f : fixtures)
    {
        // Timed as a host restoring a project calls the plug-in; then once
        // more through JUCE's hosting, which brings its parameter cache along.
        const auto block = tv::binaryXmlBlock (f.make (referenceText));
        const auto ms = timedComponentRestore (s.plugin(), block);
        restoreComponentState (s.plugin(), block);
        s.settle (30);

        const auto saved = componentState (s.plugin());
        const auto savedText = textOf (saved);
        juce::String problem = f.expect == nullptr ? (saved == reference ? juce::String() : "the state changed")
                                                   : f.expect (savedText);
        // The first problem found is kept and the later tests leave it alone, so a printed line
        // names one cause. Refused rows go through validState as well.
        if (problem.isEmpty())
            problem = validState (s, savedText);

        s.transport.playing = true;
        s.transport.ppq = 0.0;
        // Plays 24000 samples, half a second at 48 kHz, even when a problem is already known. The
        // sound can go wrong although the saved state looks right.
        const auto played = s.run (24000);
        s.transport.playing = false;
        s.run (512);
        if (problem.isEmpty() && ! played.finite)
            problem = "the sound is not finite afterwards";
        // The negated form also catches a time that is NaN, and a negative one fails as well.
        if (problem.isEmpty() && ! (ms >= 0.0 && ms < restoreBudgetMs))
            problem = "the restore took " + juce::String (ms, 1) + " ms";

        failures += checkLine (problem.isEmpty(), juce::String (f.expect == nullptr ? "refused: " : "cleaned: ") + f.what
                                                      + " (" + juce::String (ms, 1) + " ms)" + (problem.isEmpty() ? juce::String() : ": " + problem));

        // Undoes the fixture. Without this a cleaned row's values would carry over, and the next
        // refused row would no longer match the reference.
        restoreComponentState (s.plugin(), reference);
        s.settle (30);
    }

    return failures;
}
} // namespace vst3host
