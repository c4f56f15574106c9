/*
 * Writes a one-voice melody bar by bar over a finished progression. Two rhythm motifs from the
 * mood's set are laid out in four-bar phrases as A B A A, where the fourth bar and the last bar of
 * the piece become cadences. Each note slot looks up the chord under it, then takes either the
 * pitch remembered from the phrase's first bar or the candidate with the lowest cost. One seeded
 * generator feeds all random choices, so adding, dropping or reordering a draw changes the melody
 * for a given seed.
 */
#include "engine/MelodyGenerator.h"

#include "engine/ChordTokens.h"
#include "engine/MoodTable.h"

#include <algorithm>
#include <cmath>

namespace tv
{
namespace
{
/** One note slot of a rhythm motif, in sixteenths of a 4/4 bar. */
struct Cell
{
    int32_t onset;
    int32_t length;
};

using Motif = std::vector<Cell>;

// motifSets refers to these rows by position. Onsets ascend and no cell runs past sixteenth 16; a
// gap, such as 8 to 10 in the second row, is a rest.
const std::vector<Motif>& motifTable()
{
    static const std::vector<Motif> table {
        { { 0, 3 }, { 3, 3 }, { 6, 2 }, { 8, 4 }, { 12, 4 } },
        { { 0, 2 }, { 2, 2 }, { 4, 4 }, { 10, 2 }, { 12, 4 } },
        { { 0, 6 }, { 6, 2 }, { 8, 6 }, { 14, 2 } },
        { { 2, 2 }, { 4, 2 }, { 6, 4 }, { 10, 2 }, { 12, 2 }, { 14, 2 } },
        { { 0, 4 }, { 4, 4 }, { 8, 8 } },
        { { 0, 3 }, { 3, 3 }, { 6, 4 }, { 10, 6 } },
        { { 0, 2 }, { 3, 1 }, { 4, 2 }, { 6, 2 }, { 8, 2 }, { 11, 1 }, { 12, 4 } },
    };
    return table;
}

/** Motif numbers each mood draws its rhythms from, by mood index. */
const std::vector<std::vector<int32_t>>& motifSets()
{
    static const std::vector<std::vector<int32_t>> table {
        { 0, 2, 5, 4 }, // MELANCHOLIC
        { 0, 1, 3, 5 }, // EUPHORIC
        { 4, 2, 5 },    // DREAMY
        { 1, 3, 0 },    // AGGRESSIVE
        { 4, 2, 5 },    // DARK
        { 0, 1, 5, 3 }, // HOPEFUL
        { 6, 3, 1 },    // ROMANTIC
        { 2, 4, 6 },    // NOSTALGIC
    };
    return table;
}

const std::vector<int32_t>& scaleOffsets (bool minor)
{
    static const std::vector<int32_t> majorScale { 0, 2, 4, 5, 7, 9, 11 };
    static const std::vector<int32_t> minorScale { 0, 2, 3, 5, 7, 8, 10 };
    return minor ? minorScale : majorScale;
}

/** Index of the chord sounding at beat t: the last one started by then. */
size_t chordUnder (const Progression& progression, double t)
{
    // Searching from the back relies on the chords being in time order. The margins absorb
    // rounding, so a chord pushed ahead to 3.5 already covers a note at 3.5.
    for (auto i = progression.chords.size(); i-- > 0;)
        if (t + 1e-6 >= progression.chords[i].start - 1e-9)
            return i;

    // A time before the first chord counts as belonging to it. The list must not be empty, which
    // generateMelody checks first.
    return 0;
}

// Pitch classes in interval order with the root first, which the cadence scoring relies on: root 7
// with quality 8 gives { 7, 11, 2, 5 }.
std::vector<int32_t> chordTones (const ChordEvent& chord)
{
    std::vector<int32_t> tones;

    for (auto interval : chordQuality (chord.spec.quality).intervals)
        tones.push_back (posMod ((int64_t) chord.rootPc + interval, 12));

    return tones;
}

/** The cells of one bar; a cadence bar keeps its first half and ends on one
    long note from the middle of the bar. */
Motif cellsForBar (const Motif& rhythm, bool cadence)
{
    if (! cadence)
        return rhythm;

    Motif cells;

    for (const auto& cell : rhythm)
        if (cell.onset < 8)
            cells.push_back (cell);

    cells.push_back ({ 8, 8 });
    return cells;
}
} // namespace

std::vector<NoteEv> generateMelody (const Progression& progression, int32_t melSeed)
{
    std::vector<NoteEv> melody;

    if (progression.chords.empty())
        return melody;

    // The seed is already 64 bits wide, so the product cannot overflow.
    juce::Random random (seedAsUnsigned (melSeed) * 48271 + 11);

    const auto moodIndex = (size_t) juce::jlimit (0, 7, (int) progression.mood);
    const auto& set = motifSets()[moodIndex];
    const auto& motifs = motifTable();

    const Motif rhythmA = motifs[(size_t) set[(size_t) random.nextInt ((int) set.size())]];
    Motif rhythmB = motifs[(size_t) set[(size_t) random.nextInt ((int) set.size())]];

    // The coin is tossed only when both motifs have equally many cells; otherwise no draw is used
    // up.
    if (rhythmA.size() == rhythmB.size() && random.nextBool())
        rhythmB = rhythmA;

    const auto bars = (int64_t) roundHalfAway (progression.totalBeats / 4.0);

    if (bars <= 0)
        return melody;

    const auto& scale = scaleOffsets (progression.minor);
    const int32_t centre = moodTable()[moodIndex].voicingCentre;
    const int32_t tonic = progression.tonic;
    const double totalBeats = progression.totalBeats;

    int32_t previous = centre + 9;
    std::vector<int32_t> phraseMemory;

    for (int64_t u = 0; u < bars; ++u)
    {
        const auto v = (int32_t) (u % 4);
        // The last bar closes even in mid-phrase, so a two-bar piece resolves in its second bar.
        const bool cadence = v == 3 || u == bars - 1;
        const auto cells = cellsForBar (v == 1 ? rhythmB : rhythmA, cadence);
        std::vector<int32_t> barPitches;

        for (size_t d = 0; d < cells.size(); ++d)
        {
            const auto o = cells[d].onset;
            const auto l = cells[d].length;
            const double t = o / 4.0 + 4.0 * (double) u;

            // Cuts a last bar that was rounded up: 10 beats give three bars, and slots from beat
            // 9.9 on are dropped. This also keeps the note length computed below positive.
            if (t >= totalBeats - 0.1)
                break;

            const auto chordIndex = chordUnder (progression, t);
            const auto tones = chordTones (progression.chords[chordIndex]);
            // Notes on a beat or at least a quarter long must be chord tones; the others may be
            // any note of the scale.
            const bool strong = o % 4 == 0 || l >= 4;
            const bool final = cadence && d == cells.size() - 1;

            // An arch over the four-bar phrase, dipping for the resolving note.
            const float target = std::sin ((float) (o + 16 * v) * 0.015625f * juce::MathConstants<float>::pi) * 5.0f
                               + (float) (centre + 9) - (final ? 3.0f : 0.0f);

            auto fits = [&] (int32_t pitch)
            {
                return strong ? containsValue (tones, posMod (pitch, 12))
                              : containsValue (scale, posMod ((int64_t) pitch - tonic, 12));
            };

            int32_t pitch = previous;
            bool echoed = false;

            // Bar three shares rhythm A with bar one, so cells are matched by index. A remembered
            // pitch that does not fit the present chord or scale is replaced by a fresh search for
            // that note alone.
            if (v == 2 && d < phraseMemory.size() && fits (phraseMemory[d]))
            {
                pitch = phraseMemory[d];
                echoed = true;
            }

            if (! echoed)
            {
                double best = 1e9;

                // Nineteen neighbouring semitones contain every pitch class, so at least one
                // candidate fits.
                for (int32_t j = centre + 1; j <= centre + 19; ++j)
                {
                    if (! fits (j))
                        continue;

                    const auto x = std::abs (j - previous);
                    // Leaps beyond a fifth jump in price: 7 semitones cost 4.9, 8 cost 14.
                    double cost = x <= 7 ? 0.7 * x : (double) x + 6.0;

                    // Puts a repeated note at 1.2, between a semitone step at 0.7 and a whole tone
                    // at 1.4.
                    if (x == 0)
                        cost += 1.2;

                    const auto pc = posMod (j, 12);

                    for (auto tone : tones)
                    {
                        // Penalises a note one semitone above a chord tone, such as F over the E
                        // of C major: 5 - 4 = 1. In a maj7 chord this reaches the root too, which
                        // lies just above the seventh.
                        if (posMod ((int64_t) pc - tone + 12, 12) == 1)
                        {
                            cost += 8.0;
                            break;
                        }
                    }

                    // The arch peaks at centre + 14 where the phrase's third bar begins.
                    cost += 0.6 * (double) std::abs ((float) j - target);

                    if (final)
                    {
                        // The closing note prefers the root, then the second chord tone.
                        if (pc == tones.front())
                            cost -= 4.0;
                        else if (pc == tones[1 % tones.size()])
                            cost -= 2.0;
                        else
                            cost += 2.0;
                    }

                    // Drawn only for pitches that fit, so the number of draws depends on the chord
                    // and scale.
                    cost += (double) random.nextFloat() * 1.5;

                    if (cost < best)
                    {
                        best = cost;
                        pitch = j;
                    }
                }
            }

            barPitches.push_back (pitch);

            NoteEv note;
            note.start = t;
            // Leaves a small gap before the next slot: a quarter note lasts 0.97 beats.
            note.length = std::min (totalBeats - t - 0.02, l / 4.0 - 0.03);
            note.note = pitch;
            note.velocity = strong ? 0.86f : 0.74f;
            note.chordIndex = (int32_t) chordIndex;
            note.isBass = false;
            note.isMelody = true;
            melody.push_back (note);

            // Echoed pitches count too, so the next search measures its leap from the note just
            // written.
            previous = pitch;
        }

        // Replaced in every phrase, so an echo reaches back only to the first bar of its own
        // phrase.
        if (v == 0)
            phraseMemory = barPitches;
    }

    return melody;
}

} // namespace tv
