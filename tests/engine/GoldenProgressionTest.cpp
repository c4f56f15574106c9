// The golden file pins whole generations: every field of the progression and
// of every rendered note, for named tvgen argument lines. It is compared
// exactly, since saved projects keep only seeds and must come back the same.
// A normal run never writes it; after a reviewed change regenerate it with
//   TV_UPDATE_GOLDEN=1 build/tests/engine/engine_rendering_tests --gtest_filter='Golden*'
// and review the diff.

#include "tools/tvgen/ProgressionJson.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace
{
// The name labels the block in the file and the failure message; the argument line is the whole
// input. Options a line leaves out take their defaults, so changing a default can change the
// stored output too.
struct GoldenCase
{
    const char* name;
    const char* args;   ///< tvgen arguments
};

const std::vector<GoldenCase>& goldenCases()
{
    // Built once, on the first call, and handed out by reference. The order here is the order of
    // the blocks in the golden file, so moving, renaming or adding a case means regenerating it.
    static const std::vector<GoldenCase> cases {
        // Every mood, with every flow and length spread over them.
        { "melancholic-4bars-1bar-hold",          "--mood 0 --bars 4 --flow 0 --seed 1" },
        { "euphoric-4bars-half-bar-pulse",        "--mood 1 --bars 4 --flow 1 --seed 7 --rhythm 1" },
        { "dreamy-16bars-half-bar-arp-melody",    "--mood 2 --bars 16 --flow 1 --seed 11 --rhythm 5 --melody 1 --mel-seed 3" },
        { "aggressive-2bars-2bars-stabs",         "--mood 3 --bars 2 --flow 2 --seed 5 --rhythm 3" },
        { "dark-4bars-varied-chops",              "--mood 4 --bars 4 --flow 3 --seed 42 --rhythm 2" },
        { "hopeful-8bars-pushed-offbeat",         "--mood 5 --bars 8 --flow 4 --seed 99 --rhythm 4" },
        { "romantic-16bars-varied-strum-melody",  "--mood 6 --bars 16 --flow 3 --seed 2024 --rhythm 6 --melody 1 --mel-seed 77" },
        { "nostalgic-2bars-pushed-melody",        "--mood 7 --bars 2 --flow 4 --seed 3 --melody 1 --mel-seed 5" },
        { "melancholic-16bars-2bars",             "--mood 0 --bars 16 --flow 2 --seed 31" },
        { "dark-16bars-pushed-rhythm-seed",       "--mood 4 --bars 16 --flow 4 --seed 5 --rhythm-seed 77" },
        { "hopeful-2bars-varied-strum",           "--mood 5 --bars 2 --flow 3 --seed 8 --rhythm 6" },
        // Key choices: a minor text under a major key plays the relative minor, and back.
        { "melancholic-key-c-major-minor-text",   "--mood 0 --key 1 --seed 1" },
        { "euphoric-key-c-minor-gives-eb-major",  "--mood 1 --key 13 --seed 1" },
        { "dark-key-g-sharp-minor",               "--mood 4 --key 21 --seed 2 --bars 8 --flow 1" },
        // Locks.
        { "lock-tonic-a-minor",                   "--mood 0 --lock-tonic 9 --lock-minor --seed 8" },
        { "lock-tonic-major-on-minor-only-mood",  "--mood 3 --lock-tonic 0 --seed 4" },
        { "lock-tonic-damaged-14-is-no-lock",     "--mood 5 --lock-tonic 14 --seed 4" },
        // Overrides, "#" and plain.
        { "override-hash-ivmaj7",                 "--mood 0 --override 0:#5:6:-1:1:IV" },
        { "override-hash-moved-to-locked-tonic",  "--mood 1 --lock-tonic 9 --lock-minor --override 0:#0:1:-1:0:i" },
        { "override-hash-slash-and-bass-above-11", "--mood 6 --bars 8 --flow 1 --override 0:#7:8:4:1:V,2:#0:0:14:1:I" },
        { "override-hash-four-parts-ignored",     "--mood 0 --override 0:#5:6:-1:1" },
        { "override-plain-rerolls",               "--mood 2 --override 0:bVIImaj7,2:iv6" },
        // Spice extremes, odd inputs and render options.
        { "romantic-spice-0-triads",              "--mood 6 --bars 8 --flow 3 --spice 0 --seed 12" },
        { "dreamy-spice-1",                       "--mood 2 --bars 8 --flow 0 --spice 1 --seed 13" },
        { "mood-out-of-range-clamped",            "--mood 9 --seed 3" },
        { "unknown-style-bass-and-melody",        "--mood 1 --rhythm 9 --melody 1 --mel-seed 4" },
        { "stabs-without-bass",                   "--mood 3 --bars 4 --flow 1 --seed 6 --rhythm 3 --bass 0" },
        { "chops-pattern-2-same-pitch-cut",       "--mood 7 --bars 4 --flow 0 --seed 6 --rhythm 2" },
        { "nostalgic-8bars-2bars-seed-2-pow-30",  "--mood 7 --bars 8 --flow 2 --seed 1073741824 --melody 1 --rhythm 4" },
        { "hopeful-16bars-negative-seeds-melody", "--mood 5 --bars 16 --flow 0 --seed -5 --melody 1 --mel-seed -7" },
    };
    return cases;
}

// Shifts a multi-line text to the right so it can sit inside another JSON object. The first line
// gets no indent because it follows "output": on the same line.
std::string indented (const std::string& text, const std::string& indent)
{
    std::string out;

    for (size_t i = 0; i < text.size(); ++i)
    {
        out += text[i];

        // A newline that ends the text gets no indent after it, which would leave trailing spaces.
        if (text[i] == '\n' && i + 1 < text.size())
            out += indent;
    }

    return out;
}

/** One case as it stands in the file; the whole file is these blocks in a
    "cases" list. */
std::string caseBlock (const GoldenCase& c)
{
    tvgen::TvgenOptions options;
    std::string error;
    // Not fatal, because gtest's ASSERT macros need a function that returns void. After a parse
    // error the block is still built, from whatever the options hold by then.
    EXPECT_TRUE (tvgen::parseTvgenArgLine (c.args, options, error)) << c.name << ": " << error;

    auto output = tvgen::toolOutputJson (options, tvgen::runTvgen (options));
    // Indenting keeps a final newline, so without this the text that follows the output would
    // start on a line of its own. pop_back needs a non-empty string.
    output.pop_back(); // the tool's final newline

    // This text is compared byte for byte, so its spacing is part of the file format. It ends
    // without a comma or newline; the caller adds them, since the last block takes no comma.
    return "    {\n"
           "      \"name\": " + tvgen::jsonString (c.name) + ",\n"
           "      \"args\": " + tvgen::jsonString (c.args) + ",\n"
           "      \"output\": " + indented (output, "      ") + "\n"
           "    }";
}

std::string goldenPath()
{
    // The build has to define TV_TEST_DATA_DIR as a string.
    return std::string (TV_TEST_DATA_DIR) + "/golden_progressions.json";
}

std::string readFile (const std::string& path)
{
    // Binary mode leaves line endings as they are stored, so the comparison sees the real bytes on
    // platforms whose text mode translates them. A file that cannot be opened gives an empty
    // string, which the caller reports as missing.
    std::ifstream in (path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST (GoldenProgressions, MatchTheReviewedFile)
{
    // The blocks are kept beside the joined text so that a mismatch can be traced to a named case.
    std::vector<std::string> blocks;
    std::string expected = "{\n  \"cases\": [\n";

    for (size_t i = 0; i < goldenCases().size(); ++i)
    {
        blocks.push_back (caseBlock (goldenCases()[i]));
        expected += blocks.back() + (i + 1 < goldenCases().size() ? ",\n" : "\n");
    }

    expected += "  ]\n}\n";

    // Just the exact value 1 rewrites the file; unset, or set to something else such as 0, the
    // test goes on to compare. An update run returns before the comparison, so it says nothing
    // about whether the old file matched.
    if (const char* update = std::getenv ("TV_UPDATE_GOLDEN"); update != nullptr && std::string (update) == "1")
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the message is printed.
        std::ofstream (goldenPath(), std::ios::binary) << expected;
        std::cout << "rewrote " << goldenPath() << ": review the diff before committing\n";
        return;
    }

    const auto stored = readFile (goldenPath());
    // Stops here, since with no text to search each case would fail as well and bury the cause.
    ASSERT_FALSE (stored.empty()) << goldenPath() << " is missing";

    // Searches for the block anywhere in the file, so a changed order passes here and shows up in
    // the whole-file comparison below.
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_NE (stored.find (blocks[i]), std::string::npos)
            << "golden case '" << goldenCases()[i].name << "' (" << goldenCases()[i].args << ") differs; "
            << "run tvgen " << goldenCases()[i].args << " to compare";

    // Also catches what the search cannot: old blocks left in the file, a different order, or
    // changed text around the blocks. EXPECT_TRUE keeps gtest from printing both long strings.
    EXPECT_TRUE (stored == expected) << "the golden file's case list or layout differs";
}

// Guards the case table itself. It parses the argument lines without generating anything, so
// dropping the last case of some kind fails here even when the golden file was regenerated to
// match.
TEST (GoldenProgressions, CasesCoverEveryMoodFlowLengthLockAndOverrideKind)
{
    std::set<int> moods, flows, bars;
    bool lockMajor = false, lockMinor = false, hashOverride = false, plainOverride = false;

    for (const auto& c : goldenCases())
    {
        tvgen::TvgenOptions o;
        std::string error;
        ASSERT_TRUE (tvgen::parseTvgenArgLine (c.args, o, error)) << c.name << ": " << error;

        moods.insert (o.params.mood);
        flows.insert (o.params.flow);
        bars.insert (o.params.bars);
        // A tonic of 0 is a real lock, so the test is >= 0; a negative tonic means no lock.
        lockMajor = lockMajor || (o.params.lockTonic >= 0 && ! o.params.lockMinor);
        lockMinor = lockMinor || (o.params.lockTonic >= 0 && o.params.lockMinor);

        for (const auto& token : o.params.overrides)
        {
            // Sorted by the first character alone, so a "#" token with too few parts counts as a
            // hash override as well. Empty entries count as neither kind.
            hashOverride = hashOverride || token.startsWith ("#");
            plainOverride = plainOverride || (token.isNotEmpty() && ! token.startsWith ("#"));
        }
    }

    EXPECT_GE (goldenCases().size(), 24u);
    // Each value has to turn up in some case; combinations of mood, flow and length are not
    // checked.
    for (int m = 0; m < 8; ++m) EXPECT_TRUE (moods.count (m)) << "mood " << m;
    for (int f = 0; f < 5; ++f) EXPECT_TRUE (flows.count (f)) << "flow " << f;
    for (int b : { 2, 4, 8, 16 }) EXPECT_TRUE (bars.count (b)) << "bars " << b;
    EXPECT_TRUE (lockMajor && lockMinor && hashOverride && plainOverride);
}
