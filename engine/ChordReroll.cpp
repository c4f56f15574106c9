#include "engine/ChordReroll.h"

#include "engine/ChordTokens.h"
#include "engine/MoodTable.h"

namespace tv
{

namespace
{
/** Substitutions first, then every token of every text of the mode, keeping
    repeats so that the mood's favourite chords come up more often. */
std::vector<juce::String> rerollCandidates (const Mood& mood, bool minor)
{
    std::vector<juce::String> candidates = minor ? mood.minorSubstitutions : mood.majorSubstitutions;

    for (const auto& text : minor ? mood.minorProgressions : mood.majorProgressions)
    {
        const auto tokens = splitTokens (text);
        candidates.insert (candidates.end(), tokens.begin(), tokens.end());
    }

    return candidates;
}

int32_t rootOffsetAt (const Progression& progression, int index)
{
    if (index < 0 || index >= (int) progression.chords.size())
        return -1;

    return progression.chords[(size_t) index].spec.rootOffset;
}
} // namespace

juce::String rerollChord (const Progression& progression, int chordIndex, int32_t seed)
{
    if (chordIndex < 0 || chordIndex >= (int) progression.chords.size())
        return {};

    const auto moodIndex = juce::jlimit (0, (int) moodTable().size() - 1, (int) progression.mood);
    const auto candidates = rerollCandidates (moodTable()[(size_t) moodIndex], progression.minor);

    // A generated progression always has texts in its own mode; an empty list
    // can only come from a hand-made progression, and no override is the safe answer.
    if (candidates.empty())
        return {};

    juce::Random rng (seedAsUnsigned (seed));
    const auto count = (int) candidates.size();
    const auto own = rootOffsetAt (progression, chordIndex);
    const auto before = rootOffsetAt (progression, chordIndex - 1);
    const auto after = rootOffsetAt (progression, chordIndex + 1);

    for (int attempt = 0; attempt < 40; ++attempt)
    {
        const auto& candidate = candidates[(size_t) rng.nextInt (count)];
        const auto root = parseChordToken (candidate).rootOffset;

        if (root != own && root != before && root != after)
            return candidate;
    }

    return candidates[(size_t) rng.nextInt (count)];
}

} // namespace tv
