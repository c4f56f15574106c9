/*
 * Turns command-line words into TvgenOptions and runs the engine on them. One table holds each
 * option's name, value placeholder, help text and a function that stores its value, so parsing and
 * the usage text read the same entries. parseTvgenArgLine splits a line into words and hands them
 * to parseTvgenArgs, which looks up each name and calls the entry's function. Numbers are checked
 * for form but not for the ranges the help names, so runTvgen passes odd values on to the engine
 * as they are.
 */
#include "tools/tvgen/TvgenOptions.h"

#include "engine/NoteRenderer.h"
#include "engine/ProgressionGenerator.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <limits>
#include <sstream>

namespace tvgen
{
namespace
{
/** The highest chord index an override can address: a progression never has
    more than 32 chords. */
constexpr int maxOverrideIndex = 31;

// Takes a whole decimal number that fits 32 bits and leaves value untouched on failure. "12x"
// fails because parsing stops at the x, and "3000000000" fails the range test.
bool parseInt (const std::string& text, int32_t& value)
{
    // Without this test an empty text would pass as 0, since strtoll then stops at once, which is
    // also the end of the text.
    if (text.empty())
        return false;

    // strtoll sets errno on overflow but does not clear it on success, so an old error would make
    // a good number fail.
    errno = 0;
    char* end = nullptr;
    const auto parsed = std::strtoll (text.c_str(), &end, 10);

    if (errno != 0 || end != text.c_str() + text.size()
        || parsed < std::numeric_limits<int32_t>::min() || parsed > std::numeric_limits<int32_t>::max())
        return false;

    value = (int32_t) parsed;
    return true;
}

/** Any number strtod reads, nan and inf included: the tool is meant to feed
    the engine odd values too. */
bool parseDouble (const std::string& text, double& value)
{
    if (text.empty())
        return false;

    char* end = nullptr;
    value = std::strtod (text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// Matches exact lower-case words only, so "True" is refused; value changes only on a match.
bool parseBool (const std::string& text, bool& value)
{
    if (text == "1" || text == "true" || text == "on" || text == "yes") { value = true;  return true; }
    if (text == "0" || text == "false" || text == "off" || text == "no") { value = false; return true; }
    return false;
}

/** "index:token" items, comma separated; the token may itself hold ':'
    (a "#" override token does) and may be empty (no override). */
bool parseOverrides (const std::string& text, std::vector<juce::String>& overrides, std::string& error)
{
    // An empty text yields no items and succeeds. An empty item between two commas has no colon
    // and fails, while a single trailing comma adds no item.
    std::stringstream items (text);
    std::string item;

    while (std::getline (items, item, ','))
    {
        // Only the first colon separates, so any later one stays in the token.
        const auto colon = item.find (':');
        int32_t index = -1;

        if (colon == std::string::npos || ! parseInt (item.substr (0, colon), index)
            || index < 0 || index > maxOverrideIndex)
        {
            error = "--override wants index:token with an index 0.." + std::to_string (maxOverrideIndex)
                  + ", got '" + item + "'";
            return false;
        }

        // The list only grows, and skipped slots become empty strings, which mean no override.
        // With an empty list, "2:x" makes three entries and fills the last. Repeated --override
        // options add to the same list, and a later token for the same index replaces the earlier
        // one.
        if ((size_t) index >= overrides.size())
            overrides.resize ((size_t) index + 1);

        overrides[(size_t) index] = juce::String::fromUTF8 (item.c_str() + colon + 1);
    }

    return true;
}

/** Stores an option's value in the options; false when the value is bad
    (the error text may then say why). */
using Apply = std::function<bool (TvgenOptions&, const std::string&, std::string&)>;

// One row of the option table. The parser compares name, dashes included, with the argument;
// valueName decides whether the next argument is consumed and is also the placeholder in the usage
// text.
struct Option
{
    const char* name;
    const char* valueName;   ///< nullptr for a flag that takes no value
    const char* help;
    Apply apply;
};

// Builds the Apply function for an integer option. field returns a reference into whichever
// options object is being filled, so the shared table is tied to none of them. Any 32-bit value is
// stored, even one outside the range in the help.
template <typename Field>
Apply intInto (Field field)
{
    return [field] (TvgenOptions& o, const std::string& v, std::string&) { return parseInt (v, field (o)); };
}

const std::vector<Option>& optionTable()
{
    // Built once, on the first call, and constant afterwards, so the parser can keep a pointer to
    // an entry.
    static const std::vector<Option> table {
        { "--mood", "N", "mood index 0..7 (default 0)", intInto ([] (TvgenOptions& o) -> int32_t& { return o.params.mood; }) },
        { "--key", "N", "key choice: 0 auto, 1..12 major on C..B, 13..24 minor (default 0)", intInto ([] (TvgenOptions& o) -> int32_t& { return o.params.key; }) },
        { "--bars", "N", "bars: 2, 4, 8 or 16 (default 4)", intInto ([] (TvgenOptions& o) -> int32_t& { return o.params.bars; }) },
        { "--flow", "N", "chord flow 0..4: 1 BAR, 1/2 BAR, 2 BARS, VARIED, PUSHED (default 0)", intInto ([] (TvgenOptions& o) -> int32_t& { return o.params.flow; }) },
        { "--spice", "X", "spice 0..1 (default 0.5)", Apply ([] (TvgenOptions& o, const std::string& v, std::string&)
            {
                // Parsed into a local first, so bad text leaves the spice unchanged; the narrowing
                // to float does not clamp.
                double value = 0.0;
                if (! parseDouble (v, value)) return false;
                o.params.spice = (float) value;
                return true;
            }) },
        { "--seed", "N", "chord seed (default 1)", intInto ([] (TvgenOptions& o) -> int32_t& { return o.params.seed; }) },
        { "--override", "I:TOKEN[,I:TOKEN...]", "override token of chord slot I (repeatable)", Apply ([] (TvgenOptions& o, const std::string& v, std::string& error)
            {
                return parseOverrides (v, o.params.overrides, error);
            }) },
        { "--lock-tonic", "PC", "tonic pitch class to keep, -1 none (default -1)", intInto ([] (TvgenOptions& o) -> int32_t& { return o.params.lockTonic; }) },
        { "--lock-minor", nullptr, "the locked tonic is minor (--lock-minor=0 for major)", Apply ([] (TvgenOptions& o, const std::string& v, std::string&)
            {
                // A bare --lock-minor arrives with an empty value and means true. Only the form
                // with '=' can carry a value: in "--lock-minor 0" the 0 would be read as the next
                // argument and refused as unknown.
                return v.empty() ? (o.params.lockMinor = true) : parseBool (v, o.params.lockMinor);
            }) },
        { "--rhythm-seed", "N", "seed of the chord-change rhythm, 0 = the chord seed (default 0)", intInto ([] (TvgenOptions& o) -> int32_t& { return o.params.rhythmSeed; }) },
        { "--rhythm", "N", "rhythm style 0..6: HOLD PULSE CHOPS STABS OFFBEAT ARP STRUM (default 0)", intInto ([] (TvgenOptions& o) -> int32_t& { return o.rhythm; }) },
        { "--bass", "0|1", "render the bass line (default 1)", Apply ([] (TvgenOptions& o, const std::string& v, std::string&) { return parseBool (v, o.bass); }) },
        { "--melody", "0|1", "render the melody (default 0)", Apply ([] (TvgenOptions& o, const std::string& v, std::string&) { return parseBool (v, o.melody); }) },
        { "--mel-seed", "N", "melody seed (default 1)", intInto ([] (TvgenOptions& o) -> int32_t& { return o.melSeed; }) },
        { "--midi", "FILE", "also write the notes as a type-1 MIDI file", Apply ([] (TvgenOptions& o, const std::string& v, std::string&)
            {
                o.midiPath = v;
                return ! v.empty();
            }) },
        { "--tempo", "BPM", "tempo of the MIDI file (default 120)", Apply ([] (TvgenOptions& o, const std::string& v, std::string&) { return parseDouble (v, o.tempo); }) },
        { "--help", nullptr, "show this text", Apply ([] (TvgenOptions& o, const std::string& v, std::string&) { return v.empty() && (o.help = true); }) },
    };
    return table;
}
} // namespace

// Arguments are applied from left to right, so for a repeated single-value option the last one
// wins.
bool parseTvgenArgs (const std::vector<std::string>& args, TvgenOptions& options, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i)
    {
        auto name = args[i];
        std::string value;
        bool inlineValue = false;

        // Splits "--seed=5" into "--seed" and "5". Only the first '=' counts, so "--midi=a=b.mid"
        // keeps "a=b.mid" as its value.
        if (const auto eq = name.find ('='); name.rfind ("--", 0) == 0 && eq != std::string::npos)
        {
            value = name.substr (eq + 1);
            name = name.substr (0, eq);
            inlineValue = true;
        }

        const Option* option = nullptr;

        for (const auto& candidate : optionTable())
            if (name == candidate.name)
                option = &candidate;

        // Names must match in full, without abbreviations. A word left over after a flag also ends
        // here.
        if (option == nullptr)
        {
            error = "unknown argument '" + args[i] + "' (see --help)";
            return false;
        }

        // The next argument is taken whatever it looks like, which lets "--lock-tonic -1" work. It
        // also means "--seed --bass" tries "--bass" as the seed and fails as a bad value.
        if (option->valueName != nullptr && ! inlineValue)
        {
            if (i + 1 >= args.size())
            {
                error = name + " needs a value " + option->valueName;
                return false;
            }

            // Advancing i here keeps the loop from reading the value as an option.
            value = args[++i];
        }

        std::string detail;

        // detail stays empty unless the option explains its own failure, as --override does;
        // otherwise the general message below is used.
        if (! option->apply (options, value, detail))
        {
            error = detail.empty() ? "bad value '" + value + "' for " + name : detail;
            return false;
        }
    }

    return true;
}

bool parseTvgenArgLine (const std::string& line, TvgenOptions& options, std::string& error)
{
    std::vector<std::string> args;
    std::stringstream words (line);
    std::string word;

    // Extraction skips runs of whitespace, so no empty argument can come out of a line.
    while (words >> word)
        args.push_back (word);

    return parseTvgenArgs (args, options, error);
}

std::string tvgenUsage()
{
    std::string text = "Usage: tvgen [options]\n"
                       "Generates a progression, renders its notes and prints both as JSON on stdout.\n\n";

    for (const auto& option : optionTable())
    {
        std::string left = std::string ("  ") + option.name;

        if (option.valueName != nullptr)
            left += std::string (" ") + option.valueName;

        // Pads to column 34 but keeps at least two spaces before the help. "  --mood N" is 10
        // characters and is padded to 34; the --override entry is 33 long, so its help starts at
        // 35.
        left.resize (std::max<size_t> (left.size() + 2, 34), ' ');
        text += left + option.help + "\n";
    }

    return text;
}

// The notes are rendered from the progression made just before, so the order is fixed. The MIDI
// path, tempo and help flag play no part here.
TvgenResult runTvgen (const TvgenOptions& options)
{
    TvgenResult result;
    result.progression = tv::generateProgression (options.params);
    result.notes = tv::renderNotes (result.progression, options.rhythm, options.bass, options.melody, options.melSeed);
    return result;
}

} // namespace tvgen
