#include "engine/ChordTokens.h"
#include "engine/PassingChords.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace
{
/** What identifies a passing chord: root offset, quality, bass, roman text, upper case. */
using Result = std::tuple<int, int, int, std::string, bool>;

Result describe (const tv::ChordSpec& spec)
{
    return { spec.rootOffset, spec.quality, spec.bassInterval, spec.roman.toStdString(), spec.upperCase };
}

/** Every distinct chord the maker produces for these inputs over many seeds. */
std::set<Result> allResults (const char* next, const char* previous, int mood, bool minor)
{
    std::set<Result> results;

    for (int64_t seed = 1; seed <= 3000; ++seed)
    {
        juce::Random rng (seed * 2909 + 5);
        const auto spec = tv::makePassingChord (tv::parseChordToken (next), tv::parseChordToken (previous), mood, minor, rng);
        EXPECT_TRUE (spec.hasSuffix);
        EXPECT_FALSE (spec.fixed);
        results.insert (describe (spec));
    }

    return results;
}

TEST (PassingChords, KindsThatFitTheChords)
{
    struct Case
    {
        const char* next;
        const char* previous;
        int mood;
        bool minor;
        std::set<Result> expected;
    };

    const Case cases[] = {
        // Major, next V after I: approach from below is IV; iv6 does not fit before V.
        { "V", "I", 0, false, {
            { 7, 5, -1, "V", true },     // sus4 of next
            { 2, 0, -1, "V/V", true },   // dominant of next
            { 5, 0, -1, "IV", true },    // approach
            { 0, 0, 4, "I", true },      // previous inverted
        } },
        // Next V after IV: root 5 is taken, so the approach comes from above: vi.
        { "V", "IV", 0, false, {
            { 7, 5, -1, "V", true },
            { 2, 0, -1, "V/V", true },
            { 9, 1, -1, "vi", false },
            { 5, 0, 4, "IV", true },
        } },
        // Next I after V: the leading-tone chord, half-diminished; iv6 fits before I.
        { "I", "V", 0, false, {
            { 0, 5, -1, "I", true },
            { 7, 0, -1, "V/I", true },
            { 11, 9, -1, "vii", false },
            { 7, 0, 4, "V", true },
            { 5, 15, -1, "iv", false },
        } },
        // Minor, next i after bVII: no sus4 on a minor chord, no iv6 in minor; approach from above.
        { "i", "bVII", 4, true, {
            { 7, 8, -1, "V/i", true },
            { 2, 9, -1, "ii", false },
            { 10, 0, 4, "bVII", true },
        } },
        // A previous suspended chord cannot be inverted; a previous minor chord gets its minor third.
        { "IV", "Vsus4", 2, false, {
            { 5, 5, -1, "IV", true },
            { 0, 0, -1, "V/IV", true },
            { 4, 1, -1, "iii", false },
            { 5, 15, -1, "iv", false },
        } },
        { "IV", "vi7", 7, false, {
            { 5, 5, -1, "IV", true },
            { 0, 8, -1, "V/IV", true },
            { 4, 1, -1, "iii", false },
            { 9, 7, 3, "vi", false },
            { 5, 15, -1, "iv", false },
        } },
        // AGGRESSIVE never plays iv6 and its dominants are 7b9 chords.
        { "I", "bVI", 3, false, {
            { 0, 5, -1, "I", true },
            { 7, 20, -1, "V/I", true },
            { 11, 9, -1, "vii", false },
            { 8, 0, 4, "bVI", true },
        } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.next) + " after " + c.previous + ", mood " + juce::String (c.mood));
        EXPECT_EQ (allResults (c.next, c.previous, c.mood, c.minor), c.expected);
    }
}

TEST (PassingChords, DominantQualityAndLabelByMood)
{
    const int expectedQuality[] = { 0, 0, 0, 20, 8, 0, 8, 8 };

    struct Label { const char* next; const char* roman; int root; };
    const Label labels[] = {
        { "vi", "V/vi", 4 },
        { "IV", "V/IV", 0 },
        { "bVI", "V/bVI", 3 },
        { "iih7", "V/II", 9 },   // only the minor family is labelled in lower case
        { "Vsus4", "V/V", 2 },
    };

    for (int mood = 0; mood < 8; ++mood)
        for (const auto& label : labels)
        {
            SCOPED_TRACE (juce::String (label.next) + ", mood " + juce::String (mood));
            bool found = false;

            for (const auto& [root, quality, bass, roman, upper] : allResults (label.next, "I", mood, false))
            {
                if (roman.rfind ("V/", 0) != 0)
                    continue;

                found = true;
                EXPECT_EQ (root, label.root);
                EXPECT_EQ (quality, expectedQuality[mood]);
                EXPECT_EQ (bass, -1);
                EXPECT_TRUE (upper);
                EXPECT_EQ (roman, label.roman);
            }

            EXPECT_TRUE (found);
        }
}

TEST (PassingChords, DrawWalksTheWeightsInKindOrder)
{
    // MELANCHOLIC, next I after V in major: all five kinds fit, weights 1.4 1.0 1.0 1.6 0.6.
    const float weights[] = { 1.4f, 1.0f, 1.0f, 1.6f, 0.6f };
    float sum = 0.0f;
    for (auto w : weights)
        sum += w;

    const int rootOfKind[] = { 0, 7, 11, 7, 5 };
    const int qualityOfKind[] = { 5, 0, 9, 0, 15 };
    const int bassOfKind[] = { -1, -1, -1, 4, -1 };

    for (int64_t seed = 1; seed <= 500; ++seed)
    {
        juce::Random reference (seed);
        float x = reference.nextFloat() * sum;
        int kind = 4;

        for (int k = 0; k < 4; ++k)
        {
            if (weights[k] > x) { kind = k; break; }
            x -= weights[k];
        }

        juce::Random rng (seed);
        const auto spec = tv::makePassingChord (tv::parseChordToken ("I"), tv::parseChordToken ("V"), 0, false, rng);
        EXPECT_EQ (spec.rootOffset, rootOfKind[kind]) << "seed " << seed;
        EXPECT_EQ (spec.quality, qualityOfKind[kind]) << "seed " << seed;
        EXPECT_EQ (spec.bassInterval, bassOfKind[kind]) << "seed " << seed;
        EXPECT_EQ (rng.nextInt(), reference.nextInt()) << "exactly one draw";
    }
}

TEST (PassingChords, UnknownMoodUsesDefaultWeights)
{
    // The default row still allows iv6 before I in major.
    const auto results = allResults ("I", "V", 42, false);
    EXPECT_EQ (results.count ({ 5, 15, -1, "iv", false }), 1u);
    EXPECT_EQ (results.count ({ 7, 0, -1, "V/I", true }), 1u);
}
} // namespace
