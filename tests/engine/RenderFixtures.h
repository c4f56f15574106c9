/*
 * Builds chords and progressions by hand, so that rendering tests know their input without running
 * the generator. fixtureChord fills single chords, fixtureProgression wraps a chord list with its
 * length and key, and cadenceProgression uses both to lay out whole bars. notesOfChord and
 * sameNotes work at the other end, on the note lists that rendering returns. Nothing here checks
 * that chords are in order or that totalBeats covers them, so the caller must pass values that
 * agree.
 */
#pragma once

#include "engine/GenRecords.h"

#include <vector>

namespace tvtest
{

/** A hand-built chord: only the fields rendering and melody read. */
inline tv::ChordEvent fixtureChord (double start, double length, std::vector<int32_t> notes,
                                    std::vector<int32_t> voicing, int32_t bassNote,
                                    int32_t rootPc = 0, int32_t quality = 0)
{
    tv::ChordEvent c;
    c.start = start;
    c.length = length;
    c.notes = std::move (notes);
    c.voicing = std::move (voicing);
    c.bassNote = bassNote;
    c.rootPc = rootPc;
    c.spec.quality = quality;
    return c;
}

/** A single-note chord, for timing tables where pitch does not matter. */
inline tv::ChordEvent fixtureChord (double start, double length)
{
    return fixtureChord (start, length, { 60 }, { 60 }, 36);
}

inline tv::Progression fixtureProgression (std::vector<tv::ChordEvent> chords, double totalBeats,
                                           int32_t seed = 1, int32_t mood = 0,
                                           int32_t tonic = 0, bool minor = false)
{
    tv::Progression p;
    p.chords = std::move (chords);
    p.totalBeats = totalBeats;
    p.seed = seed;
    p.mood = mood;
    p.tonic = tonic;
    p.minor = minor;
    return p;
}

/** C major, one chord per bar cycling I IV V vi, as generation would lay
    out "1 BAR" (voicings in MELANCHOLIC's register). */
inline tv::Progression cadenceProgression (int bars, int32_t mood = 0, int32_t seed = 1)
{
    struct Degree { int32_t root; int32_t quality; std::vector<int32_t> voicing; };
    const std::vector<Degree> degrees {
        { 0, 0, { 60, 64, 67, 72 } },
        { 5, 0, { 60, 65, 69, 72 } },
        { 7, 0, { 59, 62, 67, 71 } },
        { 9, 1, { 60, 64, 69, 72 } },
    };

    std::vector<tv::ChordEvent> chords;

    for (int bar = 0; bar < bars; ++bar)
    {
        const auto& d = degrees[(size_t) (bar % 4)];
        auto notes = d.voicing;
        // The chord's notes are its voicing with a low root put in front. Bar 3 has root 9, so its
        // notes are 57, 60, 64, 69, 72, while its bass note is 45 and it starts at beat 12.
        notes.insert (notes.begin(), 48 + d.root);
        chords.push_back (fixtureChord (bar * 4.0, 4.0, notes, d.voicing, 36 + d.root, d.root, d.quality));
    }

    return fixtureProgression (chords, bars * 4.0, seed, mood);
}

/** Notes of one chord, in list order. */
inline std::vector<tv::NoteEv> notesOfChord (const std::vector<tv::NoteEv>& notes, int32_t chordIndex)
{
    std::vector<tv::NoteEv> out;

    for (const auto& n : notes)
        if (n.chordIndex == chordIndex)
            out.push_back (n);

    return out;
}

// Compares position by position, so the same notes in another order count as different. Times are
// compared exactly, without a tolerance.
inline bool sameNotes (const std::vector<tv::NoteEv>& a, const std::vector<tv::NoteEv>& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].start != b[i].start || a[i].length != b[i].length || a[i].note != b[i].note
            || a[i].velocity != b[i].velocity || a[i].chordIndex != b[i].chordIndex
            || a[i].isBass != b[i].isBass || a[i].isMelody != b[i].isMelody)
            return false;

    return true;
}

} // namespace tvtest
