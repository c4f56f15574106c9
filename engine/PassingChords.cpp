/*
 * Picks one in-between chord that leads from the previous chord into the next. The mood gives a
 * row of five weights; drawKind zeroes the kinds that do not fit the two neighbours and draws one
 * of the rest, and makePassingChord turns that kind into a root offset, a quality and a numeral.
 * Root offsets count semitones above the tonic, and qualities are index numbers that the small
 * family tests sort into groups. Apart from constant tables nothing is kept between calls, so the
 * result depends on the arguments and the state of the caller's generator.
 */
#include "engine/PassingChords.h"

#include "engine/ChordTokens.h"

#include <array>

namespace tv
{

namespace
{
// The values are the column indices of the weight table, so the two must change together. ivSix
// has to stay last: drawKind loops over the kinds before it and returns it when none of them is
// hit.
enum PassingKind
{
    susOfNext = 0,
    dominantOfNext = 1,
    approach = 2,
    previousInverted = 3,
    ivSix = 4,
    numKinds = 5
};

using KindWeights = std::array<float, numKinds>;

/** Weights of the five kinds per mood, in kind order. */
const KindWeights& kindWeights (int mood)
{
    static const std::array<KindWeights, 8> table { {
        { 1.4f, 1.0f, 1.0f, 1.6f, 0.6f }, // 0 MELANCHOLIC
        { 2.0f, 0.6f, 1.2f, 1.0f, 0.3f }, // 1 EUPHORIC
        { 1.0f, 0.4f, 1.0f, 1.2f, 1.4f }, // 2 DREAMY
        { 0.4f, 1.6f, 1.0f, 0.4f, 0.0f }, // 3 AGGRESSIVE
        { 1.0f, 1.8f, 1.0f, 1.0f, 0.2f }, // 4 DARK
        { 1.6f, 1.0f, 1.0f, 1.4f, 0.3f }, // 5 HOPEFUL
        { 0.4f, 2.2f, 1.4f, 1.0f, 0.3f }, // 6 ROMANTIC
        { 1.0f, 1.2f, 1.0f, 1.0f, 1.6f }, // 7 NOSTALGIC
    } };
    static const KindWeights otherMood { 1.0f, 1.0f, 1.0f, 1.0f, 0.3f };

    return (mood >= 0 && mood < (int) table.size()) ? table[(size_t) mood] : otherMood;
}

struct DiatonicChord
{
    int root;
    int quality;
};

/** The diatonic triads of the mode, by scale degree 0..6. */
const std::array<DiatonicChord, 7>& diatonicChords (bool minor)
{
    // Each pair holds semitones above the tonic, then the quality: 0 major, 1 minor, 2 diminished.
    // The second table is natural minor, so its fifth degree is the minor triad { 7, 1 }.
    static const std::array<DiatonicChord, 7> majorMode { { { 0, 0 }, { 2, 1 }, { 4, 1 }, { 5, 0 }, { 7, 0 }, { 9, 1 }, { 11, 2 } } };
    static const std::array<DiatonicChord, 7> minorMode { { { 0, 1 }, { 2, 2 }, { 3, 0 }, { 5, 1 }, { 7, 1 }, { 8, 0 }, { 10, 0 } } };
    return minor ? minorMode : majorMode;
}

bool isMajorFamily (int quality)
{
    switch (quality)
    {
        case 0: case 6: case 8: case 10: case 12: case 14: case 17: case 19: return true;
        default: return false;
    }
}

/** Minor and diminished family: these chords are written with a lower-case numeral. */
bool isLowerCaseQuality (int quality)
{
    switch (quality)
    {
        case 1: case 2: case 7: case 9: case 11: case 13: case 15: case 18: case 21: case 22: return true;
        default: return false;
    }
}

/** Minor qualities whose numeral a secondary dominant's label writes in lower case. */
bool isMinorForDominantLabel (int quality)
{
    // The same list as isLowerCaseQuality without 2, 9 and 21, so a dominant leading to a
    // diminished chord shows its target in upper case.
    switch (quality)
    {
        case 1: case 7: case 11: case 13: case 15: case 18: case 22: return true;
        default: return false;
    }
}

int dominantQuality (int mood)
{
    if (mood == 4 || mood == 6 || mood == 7)
        return 8;

    return mood == 3 ? 20 : 0;
}

/** The diatonic chord that leads into the next root by a step from below
    (or, failing that, from above), avoiding the previous chord's root. */
DiatonicChord approachChord (int nextRoot, int previousRoot, bool minor)
{
    const auto& degrees = diatonicChords (minor);
    int chosen = -1;
    int chosenDistance = 99;

    for (int degree = 0; degree < 7; ++degree)
    {
        const auto root = degrees[(size_t) degree].root;
        // Distance in semitones up from this root to the next one, wrapped at the octave. For
        // nextRoot 0 in major, root 11 gives 1 and is chosen unless the previous chord already
        // stands on it.
        const auto below = posMod (nextRoot - root, 12);

        if ((below == 1 || below == 2) && root != previousRoot && below < chosenDistance)
        {
            chosen = degree;
            chosenDistance = below;
        }
    }

    if (chosen < 0)
    {
        // Takes the first match in degree order, not the nearest. With nextRoot 0 and previousRoot
        // 11 in major, root 2 is chosen.
        for (int degree = 0; degree < 7; ++degree)
        {
            const auto root = degrees[(size_t) degree].root;
            const auto above = posMod (root - nextRoot, 12);

            if ((above == 1 || above == 2) && root != previousRoot)
            {
                chosen = degree;
                break;
            }
        }
    }

    if (chosen < 0)
        chosen = 4;

    auto chord = degrees[(size_t) chosen];

    if (chord.quality == 2)
        chord.quality = 9; // a passing chord on the leading tone sounds as half-diminished

    return chord;
}

// The weights come in by value, so zeroing them leaves the table untouched. The dominant and
// approach weights are not zeroed here, which keeps the sum above zero.
int drawKind (KindWeights weights, const ChordSpec& next, const ChordSpec& previous, bool minor, juce::Random& rng)
{
    if (! isMajorFamily (next.quality))
        weights[susOfNext] = 0.0f;

    if (previous.quality == 2 || previous.quality == 4 || previous.quality == 5 || previous.quality == 23)
        weights[previousInverted] = 0.0f;

    if (minor || (next.rootOffset != 0 && next.rootOffset != 5))
        weights[ivSix] = 0.0f;

    float sum = 0.0f;
    for (auto w : weights)
        sum += w;

    float x = rng.nextFloat() * sum;

    for (int kind = 0; kind < ivSix; ++kind)
    {
        // The strict comparison skips zeroed kinds. With mood 3 and a minor next chord the weights
        // are 0, 1.6, 1.0, 0.4, 0; a draw of 0.6 gives x = 1.8, passes the dominant with 0.2 left
        // and stops at approach.
        if (weights[(size_t) kind] > x)
            return kind;

        x -= weights[(size_t) kind];
    }

    return ivSix;
}
} // namespace

ChordSpec makePassingChord (const ChordSpec& next, const ChordSpec& previous, int mood, bool minor, juce::Random& rng)
{
    const auto kind = drawKind (kindWeights (mood), next, previous, minor, rng);

    ChordSpec result;
    result.hasSuffix = true;

    switch (kind)
    {
        case susOfNext:
            result.rootOffset = next.rootOffset;
            result.quality = 5;
            break;

        case dominantOfNext:
            // A fifth above the next root, wrapped into 0..11: offset 9 gives 16, which becomes 4.
            result.rootOffset = posMod ((int64_t) next.rootOffset + 7, 12);
            result.quality = dominantQuality (mood);
            break;

        case approach:
        {
            const auto chord = approachChord (next.rootOffset, previous.rootOffset, minor);
            result.rootOffset = chord.root;
            result.quality = chord.quality;
            break;
        }

        case previousInverted:
            // Copies the whole spec, numeral included, and changes its bass to the chord's second
            // interval. The copy overwrites hasSuffix, so it is set again below.
            result = previous;
            result.bassInterval = posMod (chordQuality (previous.quality).intervals[1], 12);
            result.hasSuffix = true;
            break;

        default:
            result.rootOffset = 5;
            result.quality = 15;
            break;
    }

    // Must follow the switch, because the numeral's case depends on the final quality.
    result.upperCase = ! isLowerCaseQuality (result.quality);

    if (kind == dominantOfNext)
        result.roman = "V/" + romanForOffset (next.rootOffset, isMinorForDominantLabel (next.quality));
    else if (kind != previousInverted)
        result.roman = romanForOffset (result.rootOffset, ! result.upperCase);

    return result;
}

} // namespace tv
