/*
 * Sweeps the generator and the renderer over a grid of moods, lengths, flows, seeds, styles and
 * melody settings, and holds each rendered note list against the same rules. brokenPromise returns
 * a text at the first rule that fails, which the test prints together with the parameters of the
 * case. Each generated progression is also rendered twice to show that equal parameters give equal
 * notes, and some of these renders go through a MIDI file and back.
 */
#include "engine/MelodyGenerator.h"
#include "engine/MidiFileBuilder.h"
#include "engine/MidiReadBack.h"
#include "engine/NoteRenderer.h"
#include "engine/ProgressionGenerator.h"
#include "engine/RenderFixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
/** Checks every promise of a rendered note list; returns the first broken
    one, or an empty string. */
std::string brokenPromise (const tv::Progression& p, const std::vector<tv::NoteEv>& notes,
                           bool bass, bool melody, int32_t melSeed)
{
    const auto chordCount = (int32_t) p.chords.size();
    // Holds the latest note of each pitch, of whatever kind. One entry is enough, because earlier
    // notes of that pitch have already been shown to end by the time it starts. The pointers stay
    // valid since the list is not changed here.
    std::map<int32_t, const tv::NoteEv*> lastOfPitch;

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];
        const auto at = " (note " + std::to_string (i) + " at " + std::to_string (n.start) + ")";

        if (i > 0)
        {
            const auto& prev = notes[i - 1];

            if (prev.start > n.start)
                return "not sorted by start" + at;

            if (prev.start == n.start && prev.isMelody && ! n.isMelody)
                return "melody note before a chord note of the same start" + at;

            // Strictly ascending, so two chord notes, or two melody notes, may not share both
            // start and pitch. Bass notes count as chord notes here.
            if (prev.start == n.start && prev.isMelody == n.isMelody && prev.note >= n.note)
                return "equal starts not in ascending pitch" + at;
        }

        // Written as a negated range so that a NaN velocity fails too, since both comparisons are
        // false for it.
        if (! (n.velocity >= 0.05f && n.velocity <= 1.0f))
            return "velocity " + std::to_string (n.velocity) + at;

        if (n.chordIndex < 0 || n.chordIndex >= chordCount)
            return "chord index " + std::to_string (n.chordIndex) + at;

        if (! (n.length > 0.0) || n.start < 0.0 || n.start + n.length > p.totalBeats)
            return "note outside the progression" + at;

        if (n.note < 0 || n.note > 127)
            return "MIDI note " + std::to_string (n.note) + at;

        if (n.isBass && (n.isMelody || ! bass))
            return "unexpected bass note" + at;

        if (n.isMelody && ! melody)
            return "unexpected melody note" + at;

        if (auto found = lastOfPitch.find (n.note); found != lastOfPitch.end()
            && found->second->start + found->second->length > n.start)
            return "same-pitch overlap" + at;

        lastOfPitch[n.note] = &n;
    }

    if (melody)
    {
        // Chord notes sit at least two semitones below the lowest melody note
        // of their chord, unless one more octave down would reach the bass.
        std::vector<int32_t> lowest (p.chords.size(), 999);

        for (const auto& m : tv::generateMelody (p, melSeed))
            lowest[(size_t) m.chordIndex] = std::min (lowest[(size_t) m.chordIndex], m.note);

        // With a lowest melody note of 72, a chord note of 71 fails and 70 passes; 71 is let
        // through only if 59 is not above the bass note. A chord without melody keeps 999, which
        // no note up to 127 comes near. Indexing by chordIndex relies on the loop above having
        // checked its range.
        for (const auto& n : notes)
            if (! n.isBass && ! n.isMelody && n.note >= lowest[(size_t) n.chordIndex] - 1
                && n.note - 12 > p.chords[(size_t) n.chordIndex].bassNote)
                return "chord note " + std::to_string (n.note) + " not under the melody at " + std::to_string (n.start);
    }

    return {};
}
} // namespace

TEST (RenderingProperties, EveryMoodLengthFlowSeedStyleAndMelody)
{
    int renders = 0;

    for (int32_t mood = 0; mood < 8; ++mood)
    {
        for (int bars : { 2, 4, 8, 16 })
        {
            for (int flow = 0; flow < 5; ++flow)
            {
                // The unsigned product in the seed wraps modulo 2^32, and the cast makes about
                // half of the range negative. In the very first case the inner sum is 10 and the
                // seed 774553835.
                for (int k = 0; k < 25; ++k)
                {
                    // Seeds spread over the whole unsigned range, a few hundred in all.
                    const int32_t seed = (int32_t) (1u + (uint32_t) (k * 171 + mood * 37 + bars * 5 + flow) * 2654435761u);

                    tv::GenParams params;
                    params.mood = mood;
                    params.bars = bars;
                    params.flow = flow;
                    params.seed = seed;
                    params.spice = (float) ((k % 5) * 0.25);
                    const auto p = tv::generateProgression (params);
                    ASSERT_FALSE (p.chords.empty());

                    for (int style = 0; style <= 7; ++style)
                    {
                        for (bool melody : { false, true })
                        {
                            const bool bass = (k + style) % 3 != 0;
                            const int32_t melSeed = seed ^ 0x5bd1e995;
                            const auto notes = tv::renderNotes (p, style, bass, melody, melSeed);
                            ++renders;

                            const auto broken = brokenPromise (p, notes, bass, melody, melSeed);
                            ASSERT_TRUE (broken.empty()) << broken << ": mood " << mood << " bars " << bars << " flow " << flow
                                                         << " seed " << seed << " style " << style << " melody " << melody;
                        }
                    }

                    const int style = k % 7;
                    const auto once = tv::renderNotes (p, style, true, true, seed);
                    // Generates the progression afresh instead of reusing p, so the comparison
                    // covers generator and renderer together.
                    const auto twice = tv::renderNotes (tv::generateProgression (params), style, true, true, seed);
                    ASSERT_TRUE (tvtest::sameNotes (once, twice)) << "mood " << mood << " seed " << seed;

                    // Exported and read back, every note keeps its own note-off.
                    if (k < 3)
                    {
                        const auto back = tvtest::writtenAndReadBack (tv::buildMidiFile (p, once, 120.0, "sweep"));
                        ASSERT_EQ (back.getNumTracks(), 1);
                        ASSERT_EQ (tvtest::midiNotesOf (*back.getTrack (0)), tvtest::expectedMidiNotes (once))
                            << "mood " << mood << " bars " << bars << " flow " << flow << " seed " << seed << " style " << style;
                    }
                }
            }
        }
    }

    // The 16 is 8 styles times 2 melody settings, which makes 64000 renders.
    EXPECT_EQ (renders, 8 * 4 * 5 * 25 * 16);
}
