#include "engine/NoteRenderer.h"

#include "engine/MelodyGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace tv
{
namespace
{
enum RhythmStyle
{
    styleHold = 0,
    stylePulse = 1,
    styleChops = 2,
    styleStabs = 3,
    styleOffbeat = 4,
    styleArp = 5,
    styleStrum = 6
};

constexpr double eps = 1e-6;

const std::vector<StepPattern>& chopsPatterns()
{
    static const std::vector<StepPattern> table {
        { { 0, 3, 6, 8, 11, 14 },        2.0, { 0.9f, 0.75f, 0.8f, 0.85f, 0.75f, 0.8f } },
        { { 0, 3, 6, 10, 12, 14 },       1.8, { 0.9f, 0.75f, 0.8f, 0.8f, 0.85f, 0.75f } },
        { { 0, 2, 3, 6, 8, 10, 11, 14 }, 1.5, { 0.9f, 0.65f, 0.75f, 0.8f, 0.85f, 0.65f, 0.75f, 0.8f } },
        { { 0, 3, 6, 8, 10, 12, 14 },    1.6, { 0.9f, 0.72f, 0.8f, 0.85f, 0.7f, 0.8f, 0.72f } },
    };
    return table;
}

const std::vector<StepPattern>& stabsPatterns()
{
    static const std::vector<StepPattern> table {
        { { 0, 3, 10 },     1.2, { 0.95f, 0.8f, 0.85f } },
        { { 0, 3, 7, 10 },  1.0, { 0.95f, 0.75f, 0.8f, 0.85f } },
        { { 0, 6, 10, 13 }, 1.0, { 0.95f, 0.8f, 0.85f, 0.7f } },
    };
    return table;
}

/** Base velocity with a small random spread, in single precision so that
    every platform produces the same bits. One draw per call. */
float humanise (juce::Random& random, float base)
{
    const float v = (random.nextFloat() - 0.5f) * 0.08f + base;
    return v < 0.05f ? 0.05f : std::min (v, 1.0f);
}

bool isOnBeat (double beat)
{
    return beat - std::floor (beat) < 0.01;
}

void addNote (std::vector<NoteEv>& out, double start, double length, int32_t note,
              float velocity, int32_t chordIndex, bool isBass = false)
{
    NoteEv n;
    n.start = start;
    n.length = length;
    n.note = note;
    n.velocity = velocity;
    n.chordIndex = chordIndex;
    n.isBass = isBass;
    n.isMelody = false;
    out.push_back (n);
}

void renderStepPattern (std::vector<NoteEv>& out, juce::Random& random, const StepPattern& pattern,
                        const ChordEvent& chord, int32_t chordIndex, bool withBass)
{
    const double a = chord.start;
    const double e = chord.start + chord.length;
    const double maxGate = pattern.gate / 4.0;
    bool hadHit = false;
    double firstHit = 1e9; // earliest step that sounded the chord notes

    const auto firstBar = (int64_t) std::floor (a / 4.0);
    const auto lastBar = (int64_t) std::ceil (e / 4.0);

    for (auto bar = firstBar; bar <= lastBar; ++bar)
    {
        for (size_t j = 0; j < pattern.steps.size(); ++j)
        {
            const double p = pattern.steps[j] / 4.0 + 4.0 * (double) bar;

            if (p < a - eps || p >= e - eps)
                continue;

            const double d = std::min (e - p - 0.02, maxGate);

            if (d < 0.05)
                continue;

            for (auto note : chord.notes)
                addNote (out, p, d, note, humanise (random, pattern.velocities[j]), chordIndex);

            if (withBass)
                addNote (out, p, d, chord.bassNote, humanise (random, pattern.velocities[j]), chordIndex, true);

            if (! chord.notes.empty())
                firstHit = std::min (firstHit, p);

            hadHit = true;
        }
    }

    double leadInEnd = e;

    if (hadHit)
    {
        if (firstHit <= a + 0.26)
            return;

        leadInEnd = firstHit;
    }

    const double d = std::min (leadInEnd - a - 0.02, maxGate);

    if (! (d > 0.05))
        return;

    // A chord that starts off the grid, or one too short for any step, still
    // sounds once at its start.
    for (auto note : chord.notes)
        addNote (out, a, d, note, humanise (random, 0.85f), chordIndex);

    if (withBass)
        addNote (out, a, d, chord.bassNote, humanise (random, 0.85f), chordIndex, true);
}

void renderPulse (std::vector<NoteEv>& out, juce::Random& random, const ChordEvent& chord, int32_t chordIndex)
{
    const double a = chord.start;
    const double e = chord.start + chord.length;
    // + 0.0 turns the -0.0 that ceil gives for a start of 0 into 0.0.
    double c = std::ceil (2.0 * a - eps) / 2.0 + 0.0;

    if (c > a + eps)
        for (auto note : chord.notes)
            addNote (out, a, std::min (c - a - 0.02, 0.38), note, humanise (random, 0.80f), chordIndex);

    for (; c < e - eps; c += 0.5)
    {
        const float base = isOnBeat (c) ? 0.85f : 0.66f;

        for (auto note : chord.notes)
            addNote (out, c, std::min (e - c - 0.02, 0.38), note, humanise (random, base), chordIndex);
    }
}

void renderOffbeat (std::vector<NoteEv>& out, juce::Random& random, const ChordEvent& chord, int32_t chordIndex)
{
    const double a = chord.start;
    const double e = chord.start + chord.length;

    for (double c = std::floor (a) + 0.5; c < e - eps; c += 1.0)
        if (c >= a - eps)
            for (auto note : chord.notes)
                addNote (out, c, std::min (e - c - 0.02, 0.32), note, humanise (random, 0.78f), chordIndex);
}

void renderArp (std::vector<NoteEv>& out, juce::Random& random, const ChordEvent& chord, int32_t chordIndex)
{
    const double a = chord.start;
    const double e = chord.start + chord.length;

    if (! chord.voicing.empty())
    {
        // Up and down without repeating the turning notes: 60 64 67 72 67 64.
        std::vector<int32_t> pattern (chord.voicing);
        pattern.push_back (chord.voicing.front() + 12);

        for (auto i = (int) pattern.size() - 2; i >= 1; --i)
            pattern.push_back (pattern[(size_t) i]);

        size_t k = 0;

        for (double c = std::ceil (4.0 * a - eps) / 4.0 + 0.0; c < e - eps; c += 0.25, ++k)
            addNote (out, c, std::min (e - c - 0.02, 0.22), pattern[k % pattern.size()],
                     humanise (random, isOnBeat (c) ? 0.85f : 0.64f), chordIndex);
    }

    const int32_t lowestVoiced = chord.voicing.empty() ? std::numeric_limits<int32_t>::min()
                                                       : chord.voicing.front();

    for (auto note : chord.notes)
        if (note < lowestVoiced)
            addNote (out, a, chord.length - 0.02, note, humanise (random, 0.55f), chordIndex);
}

void renderStrum (std::vector<NoteEv>& out, juce::Random& random, const ChordEvent& chord, int32_t chordIndex)
{
    for (size_t i = 0; i < chord.notes.size(); ++i)
    {
        const auto step = (double) i * 0.04;
        const float base = 0.8f - 0.03f * (float) i;
        addNote (out, chord.start + step, (chord.length - 0.04) - step, chord.notes[i],
                 humanise (random, base), chordIndex);
    }
}

void renderChordNotes (std::vector<NoteEv>& out, juce::Random& random, int rhythm, const ChordEvent& chord,
                       int32_t chordIndex, bool bass, const StepPattern& chops, const StepPattern& stabs)
{
    switch (rhythm)
    {
        case styleHold:
            for (auto note : chord.notes)
                addNote (out, chord.start, chord.length - 0.02, note, humanise (random, 0.80f), chordIndex);
            break;

        case stylePulse:   renderPulse (out, random, chord, chordIndex); break;
        case styleChops:   renderStepPattern (out, random, chops, chord, chordIndex, false); break;
        case styleStabs:   renderStepPattern (out, random, stabs, chord, chordIndex, bass); break;
        case styleOffbeat: renderOffbeat (out, random, chord, chordIndex); break;
        case styleArp:     renderArp (out, random, chord, chordIndex); break;
        case styleStrum:   renderStrum (out, random, chord, chordIndex); break;
        default:           break; // unknown style: bass and melody only
    }
}

/** Keeps the chord notes below the melody: each is dropped by octaves until
    it lies at least two semitones under the lowest melody note of its chord,
    as far as the bass note allows. */
void lowerUnderMelody (std::vector<NoteEv>& notes, const std::vector<NoteEv>& melody, const Progression& progression)
{
    const auto chordCount = progression.chords.size();
    std::vector<int32_t> lowest (chordCount, 999);

    for (const auto& m : melody)
        if (m.chordIndex >= 0 && (size_t) m.chordIndex < chordCount)
            lowest[(size_t) m.chordIndex] = std::min (lowest[(size_t) m.chordIndex], m.note);

    for (auto& n : notes)
    {
        if (n.isBass || n.chordIndex < 0 || (size_t) n.chordIndex >= chordCount)
            continue;

        const auto m = lowest[(size_t) n.chordIndex];

        if (m >= 999)
            continue;

        const auto bassNote = progression.chords[(size_t) n.chordIndex].bassNote;

        while (n.note >= m - 1 && n.note - 12 > bassNote)
            n.note -= 12;
    }
}

/** Sorts by start, then non-melody first, then pitch. The pitch key makes the
    order of equal-start notes, and so the neighbour-based duplicate removal,
    the same with every standard library. */
void sortNotes (std::vector<NoteEv>& notes)
{
    std::stable_sort (notes.begin(), notes.end(), [] (const NoteEv& x, const NoteEv& y)
    {
        if (x.start != y.start)
            return x.start < y.start;

        if (x.isMelody != y.isMelody)
            return ! x.isMelody;

        return x.note < y.note;
    });
}

void removeNeighbourDuplicates (std::vector<NoteEv>& notes)
{
    if (notes.empty())
        return;

    std::vector<NoteEv> kept;
    kept.reserve (notes.size());
    kept.push_back (notes.front());

    for (size_t i = 1; i < notes.size(); ++i)
    {
        const auto& last = kept.back();

        if (std::abs (notes[i].start - last.start) < eps && notes[i].note == last.note)
            continue;

        kept.push_back (notes[i]);
    }

    notes.swap (kept);
}

/** MIDI cannot hold two sounding notes of one pitch: a later note-on would
    steal the earlier note's note-off. So a note that still sounds where the
    next note of its pitch starts ends exactly there, and a same-pitch note
    that starts together with an earlier kept one is a duplicate and goes
    (the earlier note stays, as in the neighbour pass). */
void separateSamePitchNotes (std::vector<NoteEv>& notes)
{
    std::map<int32_t, size_t> lastOfPitch;
    std::vector<NoteEv> kept;
    kept.reserve (notes.size());

    for (const auto& n : notes)
    {
        const auto found = lastOfPitch.find (n.note);

        if (found != lastOfPitch.end())
        {
            auto& previous = kept[found->second];

            if (n.start - previous.start < eps)
                continue;

            if (previous.start + previous.length > n.start)
            {
                // start + length must not pass n.start by even one ulp, or the
                // note-off would sort after the next note-on.
                auto length = n.start - previous.start;

                while (previous.start + length > n.start)
                    length = std::nextafter (length, 0.0);

                previous.length = length;
            }
        }

        lastOfPitch[n.note] = kept.size();
        kept.push_back (n);
    }

    notes.swap (kept);
}
} // namespace

std::vector<NoteEv> renderNotes (const Progression& progression, int rhythm, bool bass, bool melody, int32_t melSeed)
{
    std::vector<NoteEv> notes;

    if (progression.chords.empty())
        return notes;

    const auto s = seedAsUnsigned (progression.seed);
    juce::Random random (s * 17 + 4242);

    const auto& chops = chopsPatterns()[(size_t) (s % 4)];
    const auto& stabs = stabsPatterns()[(size_t) ((s / 7) % 3)];

    for (size_t t = 0; t < progression.chords.size(); ++t)
    {
        const auto& chord = progression.chords[t];
        const auto index = (int32_t) t;

        if (bass && rhythm != styleStabs)
            addNote (notes, chord.start, chord.length - 0.02, chord.bassNote, humanise (random, 0.85f), index, true);

        renderChordNotes (notes, random, rhythm, chord, index, bass, chops, stabs);
    }

    if (melody)
    {
        const auto tune = generateMelody (progression, melSeed);
        lowerUnderMelody (notes, tune, progression);
        notes.insert (notes.end(), tune.begin(), tune.end());
    }

    sortNotes (notes);
    removeNeighbourDuplicates (notes);
    separateSamePitchNotes (notes);
    return notes;
}

} // namespace tv
