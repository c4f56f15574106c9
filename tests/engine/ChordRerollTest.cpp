/*
 * Checks tv::rerollChord, which turns a progression, a chord index and a seed into a replacement
 * chord token. The helpers supply both sides of each check: progressions come from the real
 * generator or from bare root offsets, and the candidate list is rebuilt from the mood table.
 * Results are held against that list by membership, by the set of roots reached, by an exact
 * replay of the random draws and by frequency. The rebuilt list must therefore keep the order and
 * the duplicates of the list the tokens are drawn from.
 */
#include "engine/ChordReroll.h"
#include "engine/ChordTokens.h"
#include "engine/MoodTable.h"
#include "engine/ProgressionGenerator.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Fields of GenParams not set here keep their defaults, so a caller that needs the mode reads it
// back from the result's minor flag.
tv::Progression generate (int mood, int bars, int flow, int32_t seed)
{
    tv::GenParams p;
    p.mood = mood;
    p.bars = bars;
    p.flow = flow;
    p.seed = seed;
    return tv::generateProgression (p);
}

/** A progression of the given root offsets, in the mood and mode given. */
tv::Progression withRoots (int mood, bool minor, std::vector<int> roots)
{
    // Only mood, mode and root offsets are filled in; everything else in the progression and its
    // chords stays at its default.
    tv::Progression p;
    p.mood = mood;
    p.minor = minor;

    for (auto root : roots)
    {
        tv::ChordEvent c;
        c.spec.rootOffset = root;
        p.chords.push_back (c);
    }

    return p;
}

/** The vocabulary in draw order: substitutions, then every text's tokens. */
std::vector<juce::String> vocabulary (int mood, bool minor)
{
    const auto& m = tv::moodTable()[(size_t) mood];
    std::vector<juce::String> list = minor ? m.minorSubstitutions : m.majorSubstitutions;

    // A token found in several texts is added once for each occurrence. These repeats give common
    // tokens their greater weight in a uniform draw, so the list must not be reduced to unique
    // entries.
    for (const auto& text : minor ? m.minorProgressions : m.majorProgressions)
        for (const auto& token : tv::splitTokens (text))
            list.push_back (token);

    return list;
}

std::set<int> rootsOf (const std::vector<juce::String>& tokens)
{
    std::set<int> roots;
    for (const auto& t : tokens)
        roots.insert (tv::parseChordToken (t).rootOffset);
    return roots;
}

TEST (ChordReroll, NewRootDiffersFromTheChordAndItsNeighbours)
{
    for (int mood = 0; mood < 8; ++mood)
        for (int seed = 1; seed <= 40; ++seed)
        {
            const auto progression = generate (mood, 4, 1, seed);
            const auto vocab = vocabulary (mood, progression.minor);
            const auto& chords = progression.chords;

            for (int i = 0; i < (int) chords.size(); ++i)
            {
                // The multiplier gives each chord position its own seed: seed 2 and chord 3 give
                // 65.
                const auto token = tv::rerollChord (progression, i, seed * 31 + i);
                EXPECT_NE (std::find (vocab.begin(), vocab.end(), token), vocab.end()) << token;

                const auto root = tv::parseChordToken (token).rootOffset;
                EXPECT_NE (root, chords[(size_t) i].spec.rootOffset);
                if (i > 0)
                {
                    EXPECT_NE (root, chords[(size_t) i - 1].spec.rootOffset);
                }
                if (i + 1 < (int) chords.size())
                {
                    EXPECT_NE (root, chords[(size_t) i + 1].spec.rootOffset);
                }

                // The same progression, index and seed must give the same token again.
                EXPECT_EQ (token, tv::rerollChord (progression, i, seed * 31 + i));
            }
        }
}

TEST (ChordReroll, OnlyExistingNeighboursAreExcluded)
{
    // MELANCHOLIC major roots: 0, 2, 4, 5, 7, 9.
    const auto all = rootsOf (vocabulary (0, false));
    // The expected sets below are subtracted from this one, so a changed mood table stops the test
    // here instead of failing every case.
    ASSERT_EQ (all, (std::set<int> { 0, 2, 4, 5, 7, 9 }));

    struct Case { std::vector<int> roots; int index; std::set<int> excluded; };
    const Case cases[] = {
        { { 5 }, 0, { 5 } },             // one chord: only its own root
        { { 5, 7, 9 }, 0, { 5, 7 } },    // first chord: no chord before it
        { { 5, 7, 9 }, 2, { 7, 9 } },    // last chord: no chord after it
        { { 5, 7, 9 }, 1, { 5, 7, 9 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        const auto progression = withRoots (0, false, c.roots);
        std::set<int> seen;

        // The fixed seed makes the 2000 draws repeatable, and that many are taken so that every
        // permitted root turns up.
        juce::Random seeds (6);
        for (int i = 0; i < 2000; ++i)
            seen.insert (tv::parseChordToken (tv::rerollChord (progression, c.index, seeds.nextInt())).rootOffset);

        // What remains is the full set without the excluded roots: excluding 5 and 7 leaves 0, 2,
        // 4 and 9.
        std::set<int> expected;
        for (auto root : all)
            if (c.excluded.count (root) == 0)
                expected.insert (root);

        EXPECT_EQ (seen, expected);
    }
}

TEST (ChordReroll, DrawsFollowTheCandidateOrder)
{
    // The draw sequence on a generator seeded with the seed as an unsigned number picks
    // from the candidate list in its fixed order.
    for (int mood = 0; mood < 8; ++mood)
        for (bool minor : { false, true })
        {
            const auto vocab = vocabulary (mood, minor);
            // A mood may have no tokens in one of the modes, and nextInt needs a range above zero.
            if (vocab.empty())
                continue;

            const auto progression = withRoots (mood, minor, { 0, 7, 5 });

            for (int32_t seed : { 1, 2, 99, -1, -123456, std::numeric_limits<int32_t>::min() })
            {
                // Going through uint32_t keeps negative seeds from being sign-extended: -1 becomes
                // 4294967295, not a 64-bit -1.
                juce::Random reference ((int64_t) (uint32_t) seed);
                juce::String expected;

                for (int attempt = 0; attempt <= 40 && expected.isEmpty(); ++attempt)
                {
                    const auto& token = vocab[(size_t) reference.nextInt ((int) vocab.size())];
                    const auto root = tv::parseChordToken (token).rootOffset;
                    // The roots are those of chord 1 and its two neighbours. After 40 rejected
                    // draws, the 41st is accepted whatever its root, so the search ends even if
                    // every candidate is excluded.
                    if (attempt == 40 || (root != 0 && root != 7 && root != 5))
                        expected = token;
                }

                EXPECT_EQ (tv::rerollChord (progression, 1, seed), expected) << tv::moodTable()[(size_t) mood].name << " seed " << seed;
            }
        }
}

TEST (ChordReroll, FrequentTokensComeUpMoreOften)
{
    // EUPHORIC major: "V" appears in many texts, "IVadd9" only in a substitution and one text.
    const auto progression = withRoots (1, false, { 9 });
    // The one chord has root 9 and no neighbours, so both counted tokens remain available to the
    // draw.
    int v = 0, ivAdd9 = 0;

    juce::Random seeds (5);

    for (int i = 0; i < 4000; ++i)
    {
        const auto token = tv::rerollChord (progression, 0, seeds.nextInt());
        v += token == "V" ? 1 : 0;
        ivAdd9 += token == "IVadd9" ? 1 : 0;
    }

    // The margin is a factor of three: 100 draws of the rarer token would require at least 301 of
    // the common one.
    EXPECT_GT (v, ivAdd9 * 3);
    EXPECT_GT (ivAdd9, 0);
}

// An empty progression, an index one past the end and a negative index must all give an empty
// string.
TEST (ChordReroll, NoChordNoToken)
{
    EXPECT_EQ (tv::rerollChord (tv::Progression(), 0, 1), juce::String());
    EXPECT_EQ (tv::rerollChord (withRoots (0, false, { 0 }), 1, 1), juce::String());
    EXPECT_EQ (tv::rerollChord (withRoots (0, false, { 0 }), -1, 1), juce::String());

    // A mode the mood has no texts for gives no candidates; nothing is returned.
    EXPECT_EQ (tv::rerollChord (withRoots (3, false, { 0 }), 0, 1), juce::String());
}
} // namespace
