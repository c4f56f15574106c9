/*
 * Turns one chord's pitch classes into concrete MIDI notes. voiceChord trims the list to the
 * mood's voice limit, gathers the notes in range for each remaining class, and has VoicingSearch
 * try one note per class in every combination and keep the cheapest. If the search accepts
 * nothing, a plain stack around the centre takes its place, and a spare voice may then double the
 * root. The search advances the shared rng, so the same input repeats its result only from the
 * same rng state.
 */
#include "engine/Voicing.h"

#include <algorithm>
#include <cmath>

namespace tv
{

namespace
{
/** Drops the fifth first (it adds the least colour), then the highest-numbered intervals. */
std::vector<int32_t> reduceToMaxVoices (std::vector<int32_t> pcs, int32_t root, int maxVoices)
{
    // Wraps past the octave: root 9 gives 16, so the fifth is 4.
    const auto fifth = posMod ((int64_t) root + 7, 12);

    // The empty check ends the loop when maxVoices is negative, where pop_back would otherwise run
    // on an empty list.
    while ((int) pcs.size() > maxVoices && ! pcs.empty())
    {
        auto it = std::find (pcs.begin(), pcs.end(), fifth);

        // With root 0 and a limit of 3, {0, 4, 7, 10, 2} first loses 7, then 2, leaving {0, 4,
        // 10}. At three classes or fewer the last entry goes instead, so the root, which stands
        // first, outlasts the others.
        if (it != pcs.end() && pcs.size() >= 4)
            pcs.erase (it);
        else
            pcs.pop_back();
    }

    return pcs;
}

/** Exhaustive search over one octave choice per pitch class. The enumeration
    order matters: one random draw is taken per accepted combination. */
class VoicingSearch
{
public:
    // Apart from root these are kept as references, so the arguments must outlive the search.
    VoicingSearch (const std::vector<std::vector<int32_t>>& candidatesIn,
                   int32_t rootIn,
                   const std::vector<int32_t>& previousIn,
                   const Mood& moodIn,
                   juce::Random& rngIn)
        : candidates (candidatesIn), root (rootIn), previous (previousIn), mood (moodIn), rng (rngIn),
          trial (candidatesIn.size()), sorted (candidatesIn.size())
    {
    }

    /** Runs the search; returns the best voicing, empty when nothing was accepted. */
    std::vector<int32_t> run()
    {
        // Without candidates, visit would score an empty combination and read past its ends.
        if (! candidates.empty())
            visit (0);

        return best;
    }

private:
    void visit (size_t level)
    {
        if (level == candidates.size())
        {
            score();
            return;
        }

        // A class with no note in range has an empty list here, so no combination reaches score
        // and run returns empty.
        for (auto note : candidates[level])
        {
            trial[level] = note;
            visit (level + 1);
        }
    }

    void score()
    {
        // Sorts a copy, because trial is indexed by level and the outer levels' notes must survive
        // for the next combination.
        sorted = trial;
        std::sort (sorted.begin(), sorted.end());
        const auto n = sorted.size();

        for (size_t k = 1; k < n; ++k)
            if (sorted[k] == sorted[k - 1])
                return;

        const auto span = sorted[n - 1] - sorted[0];

        // A rejected combination returns before the random draw, so it leaves the rng untouched. A
        // single note has span 0 and always ends here.
        if (span < 5 || span > 19)
            return;

        double cost = 0.0;

        for (size_t k = 1; k < n; ++k)
        {
            const auto gap = sorted[k] - sorted[k - 1];

            // A whole step costs 4 only when its lower note is below 55. A gap of 12 costs (12 -
            // 9) * 1.5 = 4.5.
            if (gap == 1)
                cost += (k == n - 1) ? 3.0 : 14.0; // a top-pair rub is colour, a buried one is mud
            else if (gap == 2)
                cost += sorted[k - 1] < 55 ? 4.0 : 0.0;
            else if (gap > 9)
                cost += (gap - 9) * 1.5;
        }

        double sum = 0.0;
        for (auto note : sorted)
            sum += note;

        const double mean = sum / (double) n;

        if (previous.empty())
        {
            cost += std::abs (mean - mood.voicingCentre) * 1.2;
        }
        else
        {
            // Voices pair up from the bottom and surplus ones are ignored. Moving from 60 64 67 to
            // 60 65 69 costs 3 * 0.9 = 2.7 here, plus 2 * 0.6 = 1.2 for the top note below.
            const auto paired = std::min (n, previous.size());

            for (size_t j = 0; j < paired; ++j)
                cost += std::abs (sorted[j] - previous[j]) * 0.9;

            cost += std::abs (sorted[n - 1] - previous.back()) * 0.6;
            cost += std::abs (mean - mood.voicingCentre) * 0.45;
        }

        if (posMod (sorted[n - 1], 12) == root)
            cost -= mood.rootTopWeight * 4.0;

        // Adds less than 0.8, enough to vary the choice between near-equal voicings but not to
        // outweigh a buried semitone.
        cost += rng.nextFloat() * 0.8;

        if (cost < bestCost)
        {
            bestCost = cost;
            best = sorted;
        }
    }

    const std::vector<std::vector<int32_t>>& candidates;
    const int32_t root;
    const std::vector<int32_t>& previous;
    const Mood& mood;
    juce::Random& rng;

    std::vector<int32_t> trial;
    std::vector<int32_t> sorted;
    double bestCost = 1e9;
    std::vector<int32_t> best;
};
} // namespace

std::vector<int32_t> voiceChord (const std::vector<int32_t>& pitchClasses,
                                 int32_t root,
                                 const std::vector<int32_t>& previousVoicing,
                                 const Mood& mood,
                                 juce::Random& rng)
{
    // The search compares the top note modulo 12 with this, so the root must lie in 0..11.
    const auto rootPc = posMod (root, 12);
    const auto reduced = reduceToMaxVoices (pitchClasses, rootPc, mood.maxVoices);

    if (reduced.empty())
        return {};

    std::vector<std::vector<int32_t>> candidates;
    candidates.reserve (reduced.size());

    for (auto pc : reduced)
    {
        std::vector<int32_t> notes;
        for (auto m = mood.voicingLow; m <= mood.voicingHigh; ++m)
            if (posMod (m, 12) == posMod (pc, 12))
                notes.push_back (m);

        candidates.push_back (std::move (notes));
    }

    auto voicing = VoicingSearch (candidates, rootPc, previousVoicing, mood, rng).run();

    if (voicing.empty())
    {
        // Nothing fits the span rules (a single pitch class, or a very narrow
        // range): stack each pitch class nearest the centre instead.
        for (auto pc : reduced)
            voicing.push_back (mood.voicingCentre - 6 + posMod ((int64_t) pc - mood.voicingCentre + 6, 12));

        // The stacked notes lie from centre - 6 to centre + 5: with centre 60, class 7 gives 54 +
        // 1 = 55. They follow the order of the classes, so they need sorting.
        std::sort (voicing.begin(), voicing.end());
    }

    if ((int) reduced.size() < mood.maxVoices)
    {
        for (size_t k = 0; k < voicing.size(); ++k)
        {
            const auto octaveUp = voicing[k] + 12;

            // Doubling may pass the top of the range by 4: with voicingHigh 72, a root at 64 may
            // add 76. The break limits it to one extra note.
            if (posMod (voicing[k], 12) == rootPc && octaveUp <= mood.voicingHigh + 4 && ! containsValue (voicing, octaveUp))
            {
                voicing.push_back (octaveUp);
                break;
            }
        }

        std::sort (voicing.begin(), voicing.end());
    }

    return voicing;
}

} // namespace tv
