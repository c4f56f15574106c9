/*
 * Compares the mood table with the values and rules the rest of the engine can rely on. The tests
 * read it through tv::moodTable() and change nothing, so they can run in any order. Some hold
 * literal copies of names, sizes, registers and a few sampled lists, looked up by mood index. The
 * others loop over the whole table and check rules that must hold whatever the lists contain.
 * Chord texts go through tv::splitTokens and then tv::parseChordToken, and a failure names the
 * mood, the list and the token.
 */
#include "engine/ChordTokens.h"
#include "engine/MoodTable.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Returns a reference into the table, so the table must outlive the call. The index is not
// range-checked here; callers stay within 0 to 7.
const tv::Mood& mood (int index)
{
    return tv::moodTable()[(size_t) index];
}

/** Every list a mood's texts and substitutions come in, with a label for failures. */
std::vector<std::pair<const char*, const std::vector<juce::String>*>> tokenLists (const tv::Mood& m)
{
    // Holds pointers to the mood's own lists rather than copies, so a caller can compare addresses
    // to find out which list it has been given.
    return { { "major texts", &m.majorProgressions },
             { "minor texts", &m.minorProgressions },
             { "major substitutions", &m.majorSubstitutions },
             { "minor substitutions", &m.minorSubstitutions } };
}

/** A token the parser reads completely: a numeral, a suffix it knows, a slash it knows. */
void expectKnownToken (const juce::String& token)
{
    SCOPED_TRACE (token);
    const auto spec = tv::parseChordToken (token);
    EXPECT_TRUE (spec.roman.isNotEmpty());

    // Every known suffix maps to a quality other than 0; an unknown one falls back to 0.
    if (spec.hasSuffix)
    {
        // A bare numeral such as V skips this check, because 0 may be its proper quality.
        EXPECT_NE (spec.quality, 0);
    }

    if (token.containsChar ('/'))
    {
        // A negative interval means no slash bass, so 0 or more shows that the part after the
        // slash was read, as for the 3 in I/3.
        EXPECT_GE (spec.bassInterval, 0);
    }

    EXPECT_EQ (token.trim(), token);
}

TEST (MoodTable, EightMoodsInIndexOrder)
{
    // The order matters: the other tables here, and callers that pass a mood number, address moods
    // by position.
    const char* names[] = { "MELANCHOLIC", "EUPHORIC", "DREAMY", "AGGRESSIVE", "DARK", "HOPEFUL", "ROMANTIC", "NOSTALGIC" };
    // An assertion rather than an expectation, so that a shorter table ends the test before the
    // loop indexes past its end.
    ASSERT_EQ (tv::moodTable().size(), 8u);

    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ (mood (i).name, names[i]);

    EXPECT_STREQ (mood (2).tagLine, "lush clouds, maj7 haze");
    EXPECT_STREQ (mood (6).tagLine, "R&B, late night, 7ths");
}

TEST (MoodTable, ListSizes)
{
    // A zero is a list that must be empty; the other counts catch dropped or doubled entries.
    struct Sizes { size_t majTexts, minTexts, majSubs, minSubs, majTriad, minTriad, majKeys, minKeys; };
    // Rows follow the mood index. Texts, substitutions and keys of one mode are zero together, yet
    // the triad qualities are filled for both modes: EUPHORIC has no minor texts or keys but still
    // 2 minor triad qualities.
    const Sizes expected[] = {
        { 8, 6, 6, 5, 5, 5, 7, 7 }, // MELANCHOLIC
        { 8, 0, 6, 0, 5, 2, 7, 0 }, // EUPHORIC
        { 6, 2, 5, 4, 5, 3, 6, 5 }, // DREAMY
        { 0, 7, 0, 6, 3, 3, 0, 6 }, // AGGRESSIVE
        { 0, 7, 0, 6, 2, 4, 0, 7 }, // DARK
        { 7, 0, 5, 0, 4, 2, 6, 0 }, // HOPEFUL
        { 6, 2, 5, 4, 4, 3, 6, 5 }, // ROMANTIC
        { 6, 2, 5, 3, 4, 2, 6, 4 }, // NOSTALGIC
    };

    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (mood (i).name);
        const auto& m = mood (i);
        const auto& e = expected[i];
        EXPECT_EQ (m.majorProgressions.size(), e.majTexts);
        EXPECT_EQ (m.minorProgressions.size(), e.minTexts);
        EXPECT_EQ (m.majorSubstitutions.size(), e.majSubs);
        EXPECT_EQ (m.minorSubstitutions.size(), e.minSubs);
        EXPECT_EQ (m.majorTriadQualities.size(), e.majTriad);
        EXPECT_EQ (m.minorTriadQualities.size(), e.minTriad);
        EXPECT_EQ (m.majorKeys.size(), e.majKeys);
        EXPECT_EQ (m.minorKeys.size(), e.minKeys);
    }
}

TEST (MoodTable, EveryTokenParsesCompletely)
{
    for (const auto& m : tv::moodTable())
    {
        SCOPED_TRACE (m.name);

        for (const auto& [label, list] : tokenLists (m))
        {
            SCOPED_TRACE (label);

            for (const auto& entry : *list)
            {
                const auto tokens = tv::splitTokens (entry);

                for (const auto& token : tokens)
                    expectKnownToken (token);

                // Compares addresses, not contents: only the two progression lists hold whole
                // texts, while a substitution entry is a single token.
                const bool isText = list == &m.majorProgressions || list == &m.minorProgressions;

                if (isText)
                {
                    // A progression has 4 or 8 chords; "IVadd9 V vi7 I/3 IVmaj7 Vsus4 vi7 vi7"
                    // gives 8.
                    EXPECT_TRUE (tokens.size() == 4 || tokens.size() == 8) << entry;
                }
                else
                    EXPECT_EQ (tokens.size(), 1u) << entry;

                // Single spaces only: the text is its tokens joined again.
                juce::StringArray joined;
                for (const auto& t : tokens)
                    joined.add (t);
                EXPECT_EQ (joined.joinIntoString (" "), entry);
            }
        }
    }
}

TEST (MoodTable, QualitiesKeysAndRegisterAreInRange)
{
    for (const auto& m : tv::moodTable())
    {
        SCOPED_TRACE (m.name);

        for (const auto* list : { &m.majorTriadQualities, &m.minorTriadQualities })
            for (auto q : *list)
                EXPECT_TRUE (q >= 0 && q <= 23) << q;

        for (const auto* list : { &m.majorKeys, &m.minorKeys })
        {
            // The set drops repeats, so equal sizes prove that no key is listed twice. Triad
            // qualities get no such check because they may repeat, as in { 1, 23, 1 } for
            // AGGRESSIVE.
            std::set<int32_t> distinct (list->begin(), list->end());
            EXPECT_EQ (distinct.size(), list->size());

            for (auto k : *list)
                EXPECT_TRUE (k >= 0 && k <= 11) << k;
        }

        // Together these demand a strict order of floor, low, centre and high, such as 36 < 58 <
        // 69 < 84 for MELANCHOLIC.
        EXPECT_LT (m.bassFloor, m.voicingLow);
        EXPECT_LT (m.voicingLow, m.voicingCentre);
        EXPECT_LT (m.voicingCentre, m.voicingHigh);
    }
}

TEST (MoodTable, Register)
{
    // The upper limit comes before the centre in these rows, so { 58, 84, 69 } means low 58, high
    // 84 and centre 69.
    struct Register { int low, high, centre, maxVoices, bassFloor; float rootTop; bool lowDoubling; };
    const Register expected[] = {
        { 58, 84, 69, 4, 36, 0.4f, true },  // MELANCHOLIC
        { 60, 86, 71, 4, 36, 0.8f, true },  // EUPHORIC
        { 60, 88, 72, 5, 36, 0.2f, true },  // DREAMY
        { 47, 69, 57, 3, 28, 0.0f, false }, // AGGRESSIVE
        { 50, 76, 60, 4, 31, 0.1f, false }, // DARK
        { 58, 84, 68, 4, 36, 0.6f, true },  // HOPEFUL
        { 52, 78, 63, 5, 33, 0.3f, false }, // ROMANTIC
        { 52, 78, 63, 4, 33, 0.3f, false }, // NOSTALGIC
    };

    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (mood (i).name);
        const auto& m = mood (i);
        EXPECT_EQ (m.voicingLow, expected[i].low);
        EXPECT_EQ (m.voicingHigh, expected[i].high);
        EXPECT_EQ (m.voicingCentre, expected[i].centre);
        EXPECT_EQ (m.maxVoices, expected[i].maxVoices);
        EXPECT_EQ (m.bassFloor, expected[i].bassFloor);
        EXPECT_EQ (m.rootTopWeight, expected[i].rootTop);
        EXPECT_EQ (m.lowRootDoubling, expected[i].lowDoubling);
    }
}

TEST (MoodTable, SpotChecksOfDrawnLists)
{
    // Draws pick by index, so order matters as much as content.
    EXPECT_EQ (mood (3).majorTriadQualities, (std::vector<int32_t> { 23, 5, 0 }));
    // The repeated 1 is intended data: a draw by index reaches it at positions 0 and 2, so
    // removing the duplicate would change the odds.
    EXPECT_EQ (mood (3).minorTriadQualities, (std::vector<int32_t> { 1, 23, 1 }));
    EXPECT_EQ (mood (4).minorKeys, (std::vector<int32_t> { 0, 2, 3, 5, 7, 8, 10 }));
    EXPECT_EQ (mood (0).majorKeys, (std::vector<int32_t> { 5, 7, 8, 10, 0, 2, 3 }));
    EXPECT_EQ (mood (0).majorProgressions[6], juce::String ("IVadd9 V vi7 I/3 IVmaj7 Vsus4 vi7 vi7"));
    EXPECT_EQ (mood (4).minorSubstitutions.back(), juce::String ("viio7"));
    EXPECT_EQ (mood (2).accentColour, 0xffb49cffu);
}
} // namespace
