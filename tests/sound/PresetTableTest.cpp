/*
 * Pins the contents of the preset table and of the extra records beside it, so that an edit that
 * shifts, swaps or drops an entry fails a test. The row index ties everything together: names and
 * categories fix what each index means, and the later tests address rows by that number alone. The
 * table is indexed directly and must stay within its 15 rows, whereas the extras lookup clamps its
 * index.
 */
#include "sound/SynthPreset.h"

#include <gtest/gtest.h>

#include <string>

namespace tv
{
// Order matters as much as content, since the other tests pick presets by position. Categories run
// in blocks: rows 0-4, 5-8, 9-11 and 12-14.
TEST (PresetTable, NamesAndCategoriesInParameterOrder)
{
    const std::pair<const char*, int> expected[] = {
        { "Platinum Supersaw", 0 }, { "Heartbreak Wall", 0 }, { "Hyper Saws", 0 },  { "Future Chop Chords", 0 },
        { "Glass Chords", 0 },      { "Future Pluck", 1 },    { "Crystal Pluck", 1 }, { "Kawaii Pluck", 1 },
        { "Bell Pluck", 1 },        { "Supersaw Lead", 2 },   { "Chip Square Lead", 2 }, { "Soft Sine Lead", 2 },
        { "Dreamy Pad", 3 },        { "Warm Keys", 3 },       { "Dark Choir Pad", 3 },
    };

    // Bound by reference, because the address is compared with a second call at the end; a copy
    // would break that check.
    const auto& table = presetTable();
    // ASSERT rather than EXPECT: with differing sizes the loop below could read past the end of
    // expected.
    ASSERT_EQ (table.size(), std::size (expected));

    for (size_t i = 0; i < table.size(); ++i)
    {
        // Wrapped in std::string to compare the characters, not the pointers.
        EXPECT_EQ (std::string (table[i].name), expected[i].first) << i;
        EXPECT_EQ (table[i].category, expected[i].second) << i;
    }

    EXPECT_EQ (&presetTable(), &table) << "built once";
}

TEST (PresetTable, OnlyTheLeadsGlideAndNoPresetPumps)
{
    const auto& table = presetTable();

    for (size_t i = 0; i < table.size(); ++i)
    {
        // Rows 9 to 11 are the whole of category 2. The flag is checked in both directions, so a
        // missing glide fails just like an extra one.
        EXPECT_EQ (table[i].glide, i == 9 || i == 10 || i == 11) << i;
        EXPECT_EQ (table[i].defaultPump, 0.0f) << i;
    }

    EXPECT_FLOAT_EQ (table[9].glideTime, 0.045f);
    EXPECT_FLOAT_EQ (table[10].glideTime, 0.03f);
    EXPECT_FLOAT_EQ (table[11].glideTime, 0.06f);
}

// One or two values from every column, chosen where a neighbouring row or
// column differs, so a shifted or swapped entry shows up.
TEST (PresetTable, SpotValuesPerColumn)
{
    const auto& t = presetTable();

    // Identity and oscillators.
    EXPECT_EQ (t[8].osc1Wave, 4);
    // Wave codes as the reference voice reads them: 0 saw, 1 square, 2 sine, 3 triangle, 4 sine
    // with phase modulation.
    EXPECT_EQ (t[6].osc1Wave, 1);
    EXPECT_EQ (t[3].unison, 7);
    EXPECT_EQ (t[10].unison, 2);
    EXPECT_FLOAT_EQ (t[2].unisonDetune, 0.85f);
    EXPECT_FLOAT_EQ (t[9].stereoSpread, 0.7f);
    EXPECT_FLOAT_EQ (t[4].osc1Level, 0.8f);
    EXPECT_EQ (t[7].osc1Octave, 1);
    EXPECT_EQ (t[11].osc2Wave, 3);
    EXPECT_FLOAT_EQ (t[6].osc2Level, 0.7f);
    // Octaves are powers of two on the frequency, so 2 means four times the note's pitch.
    EXPECT_EQ (t[6].osc2Octave, 2);
    EXPECT_EQ (t[14].osc2Octave, 0);
    // The reference voice scales this by 20 cents: 0.35 puts the outer two copies 7 cents below
    // and above the middle one.
    EXPECT_FLOAT_EQ (t[2].osc2Detune, 0.35f);
    EXPECT_FLOAT_EQ (t[8].osc2Detune, 0.08f);

    // Sub, noise, FM and filter.
    EXPECT_FLOAT_EQ (t[9].subLevel, 0.3f);
    EXPECT_FLOAT_EQ (t[14].noiseLevel, 0.06f);
    EXPECT_FLOAT_EQ (t[8].fmFreqRatio, 3.5f);
    EXPECT_FLOAT_EQ (t[4].fmFreqRatio, 3.0f);
    EXPECT_FLOAT_EQ (t[8].fmDepth, 2.2f);
    EXPECT_FLOAT_EQ (t[13].fmDepth, 1.6f);
    EXPECT_FLOAT_EQ (t[13].fmDecay, 0.9f);
    EXPECT_FLOAT_EQ (t[5].cutoff, 900.0f);
    EXPECT_FLOAT_EQ (t[8].cutoff, 14000.0f);
    EXPECT_FLOAT_EQ (t[5].resonance, 0.22f);
    EXPECT_FLOAT_EQ (t[5].filterEnvAmount, 3.6f);
    // At 0.5 the reference voice's cutoff moves half as far as the pitch: one octave above note 60
    // multiplies it by about 1.41.
    EXPECT_FLOAT_EQ (t[6].keyTrack, 0.5f);

    // Envelopes.
    EXPECT_FLOAT_EQ (t[12].filterAttack, 0.9f);
    EXPECT_FLOAT_EQ (t[14].filterDecay, 2.0f);
    EXPECT_FLOAT_EQ (t[3].filterSustain, 0.35f);
    EXPECT_FLOAT_EQ (t[12].filterRelease, 1.5f);
    EXPECT_FLOAT_EQ (t[14].ampAttack, 0.45f);
    EXPECT_FLOAT_EQ (t[13].ampDecay, 2.2f);
    EXPECT_FLOAT_EQ (t[13].ampSustain, 0.25f);
    EXPECT_FLOAT_EQ (t[12].ampRelease, 1.6f);
    EXPECT_FLOAT_EQ (t[0].ampRelease, 0.42f);

    // Vibrato and pitch envelope.
    EXPECT_FLOAT_EQ (t[10].vibratoRate, 6.0f);
    EXPECT_FLOAT_EQ (t[12].vibratoRate, 4.0f);
    // In cents: 25 is a quarter of a semitone to either side.
    EXPECT_FLOAT_EQ (t[11].vibratoDepth, 25.0f);
    EXPECT_FLOAT_EQ (t[14].vibratoDepth, 8.0f);
    EXPECT_FLOAT_EQ (t[7].pitchEnvSemis, 12.0f);
    // A time constant in seconds: 0.025 at 48 kHz means a fall to 1/e in 1200 samples.
    EXPECT_FLOAT_EQ (t[7].pitchEnvDecay, 0.025f);
    EXPECT_FLOAT_EQ (t[8].pitchEnvDecay, 0.1f);

    // Effects and output level.
    EXPECT_FLOAT_EQ (t[10].width, 0.0f);
    EXPECT_FLOAT_EQ (t[14].width, 0.5f);
    EXPECT_FLOAT_EQ (t[7].defaultDelay, 0.45f);
    EXPECT_FLOAT_EQ (t[14].defaultReverb, 0.7f);
    EXPECT_FLOAT_EQ (t[14].reverbSize, 0.95f);
    EXPECT_FLOAT_EQ (t[10].reverbSize, 0.45f);
    EXPECT_FLOAT_EQ (t[2].defaultGlue, 0.55f);
    EXPECT_FLOAT_EQ (t[13].outputLevel, 0.75f);
    EXPECT_FLOAT_EQ (t[11].outputLevel, 1.15f);
}

TEST (PresetTable, ParameterDefaultsComeFromPresetZero)
{
    const auto& p = presetTable()[0];
    EXPECT_FLOAT_EQ (p.defaultDelay, 0.12f);
    EXPECT_FLOAT_EQ (p.defaultReverb, 0.3f);
    EXPECT_FLOAT_EQ (p.defaultPump, 0.0f);
    EXPECT_FLOAT_EQ (p.defaultGlue, 0.45f);
    // This default lives in the extras record rather than in the preset row, hence the second
    // lookup.
    EXPECT_FLOAT_EQ (presetExtras (0).defaultOtt, 0.35f);
}

// Indexes outside 0..14 are part of the contract: they yield the nearest end record instead of
// failing.
TEST (PresetExtras, SpotValuesAndIndexClamping)
{
    struct Case { int index; float drive, ott, shelf, cut; };
    const Case cases[] = {
        { -1, 0.15f, 0.35f, 2.5f, 2.0f },   // below the table: record 0
        { 0, 0.15f, 0.35f, 2.5f, 2.0f },
        { 2, 0.3f, 0.45f, 3.0f, 2.0f },
        { 8, 0.0f, 0.25f, 2.0f, 0.5f },
        { 11, 0.0f, 0.15f, 1.0f, 0.0f },    // "Soft Sine Lead": no low-mid cut
        { 13, 0.15f, 0.1f, 0.0f, 1.5f },    // "Warm Keys": no shelf boost
        { 14, 0.1f, 0.2f, 1.0f, 2.5f },
        { 15, 0.1f, 0.2f, 1.0f, 2.5f },     // past the end: record 14
        { 1000, 0.1f, 0.2f, 1.0f, 2.5f },
    };

    for (const auto& c : cases)
    {
        const auto& e = presetExtras (c.index);
        EXPECT_FLOAT_EQ (e.drive, c.drive) << c.index;
        EXPECT_FLOAT_EQ (e.defaultOtt, c.ott) << c.index;
        EXPECT_FLOAT_EQ (e.highShelfDb, c.shelf) << c.index;
        EXPECT_FLOAT_EQ (e.lowMidCutDb, c.cut) << c.index;
    }

    // Equal addresses show that clamping returns the end record itself, which matching values
    // alone would not prove.
    EXPECT_EQ (&presetExtras (-1), &presetExtras (0));
    EXPECT_EQ (&presetExtras (1000), &presetExtras (14));
}
} // namespace tv
