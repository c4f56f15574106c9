/*
 * Feeds whole argument lines to the tvgen parser and checks the fields that come out. Lines that
 * must parse go through parsed, which starts from fresh options each time, while lines that must
 * fail call the parser directly to look at its error text. The usage text is checked against a
 * list of option names kept here.
 */
#include "tools/tvgen/TvgenOptions.h"

#include <gtest/gtest.h>

namespace
{
tvgen::TvgenOptions parsed (const std::string& line)
{
    tvgen::TvgenOptions options;
    std::string error;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // After a failure the caller still gets the options as they stand.
    EXPECT_TRUE (tvgen::parseTvgenArgLine (line, options, error)) << line << ": " << error;
    return options;
}
} // namespace

TEST (TvgenOptions, DefaultsAreTheEngineDefaults)
{
    const auto o = parsed ("");
    EXPECT_EQ (o.params.mood, 0);
    EXPECT_EQ (o.params.key, 0);
    EXPECT_EQ (o.params.bars, 4);
    EXPECT_EQ (o.params.flow, 0);
    EXPECT_EQ (o.params.spice, 0.5f);
    EXPECT_EQ (o.params.seed, 1);
    EXPECT_TRUE (o.params.overrides.empty());
    EXPECT_EQ (o.params.lockTonic, -1);
    EXPECT_FALSE (o.params.lockMinor);
    EXPECT_EQ (o.params.rhythmSeed, 0);
    EXPECT_EQ (o.rhythm, 0);
    EXPECT_TRUE (o.bass);
    EXPECT_FALSE (o.melody);
    EXPECT_EQ (o.melSeed, 1);
    EXPECT_TRUE (o.midiPath.empty());
    EXPECT_EQ (o.tempo, 120.0);
    EXPECT_FALSE (o.help);
}

TEST (TvgenOptions, EveryOptionReachesItsField)
{
    // Each value differs from its default, so an option that is dropped shows up. Values come
    // after a space or an equals sign, and -7 must be read as a value, not as an option.
    const auto o = parsed ("--mood 6 --key 21 --bars 16 --flow 4 --spice 0.25 --seed -7 --lock-tonic 9 --lock-minor"
                           " --rhythm-seed 77 --rhythm 5 --bass 0 --melody=1 --mel-seed 2147483647"
                           " --midi out/x.mid --tempo 93.5");
    EXPECT_EQ (o.params.mood, 6);
    EXPECT_EQ (o.params.key, 21);
    EXPECT_EQ (o.params.bars, 16);
    EXPECT_EQ (o.params.flow, 4);
    EXPECT_EQ (o.params.spice, 0.25f);
    EXPECT_EQ (o.params.seed, -7);
    EXPECT_EQ (o.params.lockTonic, 9);
    EXPECT_TRUE (o.params.lockMinor);
    EXPECT_EQ (o.params.rhythmSeed, 77);
    EXPECT_EQ (o.rhythm, 5);
    EXPECT_FALSE (o.bass);
    EXPECT_TRUE (o.melody);
    EXPECT_EQ (o.melSeed, 2147483647);
    EXPECT_EQ (o.midiPath, "out/x.mid");
    EXPECT_EQ (o.tempo, 93.5);
    // The later setting wins over the bare flag.
    EXPECT_FALSE (parsed ("--lock-minor --lock-minor=0").params.lockMinor);
}

TEST (TvgenOptions, OverridesByIndexKeepTheirColons)
{
    // Commas part the entries, and only the first colon of an entry splits index from text. The
    // highest index is 3, so the list has four places.
    const auto o = parsed ("--override 3:#5:6:-1:1:IV,0:bVII --override 1:vi --override 0:");
    ASSERT_EQ (o.params.overrides.size(), 4u);
    EXPECT_EQ (o.params.overrides[0], "");    // set, then cleared again
    EXPECT_EQ (o.params.overrides[1], "vi");
    EXPECT_EQ (o.params.overrides[2], "");    // a gap means no override
    EXPECT_EQ (o.params.overrides[3], "#5:6:-1:1:IV");
}

TEST (TvgenOptions, BadArgumentsAreRefusedWithAMessage)
{
    for (const char* line : { "--bogus 1", "positional", "--mood", "--mood x", "--mood 1.5", "--seed 4294967296",
                              "--spice much", "--bass maybe", "--override IV", "--override 32:IV", "--override -1:IV",
                              "--midi", "--help=1", "--tempo" })
    {
        // Fresh for each line, so a message left from an earlier refusal cannot pass for this
        // one's.
        tvgen::TvgenOptions options;
        std::string error;
        EXPECT_FALSE (tvgen::parseTvgenArgLine (line, options, error)) << line;
        EXPECT_FALSE (error.empty()) << line;
    }
}

TEST (TvgenOptions, HelpListsEveryOption)
{
    EXPECT_TRUE (parsed ("--help").help);
    const auto usage = tvgen::tvgenUsage();

    // The space added to each name keeps --rhythm from being found inside --rhythm-seed.
    for (const char* name : { "--mood", "--key", "--bars", "--flow", "--spice", "--seed", "--override", "--lock-tonic",
                              "--lock-minor", "--rhythm-seed", "--rhythm", "--bass", "--melody", "--mel-seed", "--midi",
                              "--tempo", "--help" })
        EXPECT_NE (usage.find (std::string (name) + " "), std::string::npos) << name;
}
