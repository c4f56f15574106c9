/*
 * Checks the MIDI file that tv::buildMidiFile makes from a progression, notes, a tempo and a track
 * name. The first tests inspect the single track in memory: track name, tempo and time signature
 * lead, then chord markers and note events follow by tick. The last test writes the file to bytes,
 * reads it back and compares the header, tempo, markers and notes with the source. Beats become
 * ticks at 960 per quarter note.
 */
#include "engine/MidiFileBuilder.h"
#include "engine/NoteRenderer.h"
#include "engine/MidiReadBack.h"
#include "engine/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tvtest::fixtureChord;
using tvtest::fixtureProgression;

namespace
{
tv::NoteEv note (double start, double length, int32_t pitch, float velocity = 0.8f)
{
    tv::NoteEv n;
    n.start = start;
    n.length = length;
    n.note = pitch;
    n.velocity = velocity;
    return n;
}

// Builds chords from just a start and a name, which is what the markers need. The fixed length of
// two beats may leave gaps between them.
tv::Progression namedChords (std::vector<std::pair<double, const char*>> chords)
{
    std::vector<tv::ChordEvent> events;

    for (auto [start, name] : chords)
    {
        auto c = fixtureChord (start, 2.0);
        c.name = name;
        events.push_back (c);
    }

    return fixtureProgression (events, 16.0);
}

// The returned sequence belongs to the file, so the caller must keep the file in a variable for as
// long as it uses the reference.
const juce::MidiMessageSequence& onlyTrack (const juce::MidiFile& file)
{
    EXPECT_EQ (file.getNumTracks(), 1);
    return *file.getTrack (0);
}

} // namespace

TEST (MidiFileBuilder, TempoMetaEvent)
{
    struct Case { double tempo; int microseconds; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // The event holds 60000000 / tempo in whole microseconds: 90 gives 666666.67, stored as
    // 666667. Tempos below 20 and those that are not finite are treated as 20, so even plus
    // infinity gives 3000000 and not a tiny value.
    for (const auto& c : { Case { 120.0, 500000 }, Case { 90.0, 666667 }, Case { 20.0, 3000000 },
                           Case { 10.0, 3000000 },  Case { -5.0, 3000000 }, Case { 0.0, 3000000 },
                           Case { nan, 3000000 },   Case { inf, 3000000 },  Case { -inf, 3000000 },
                           // 60000000 / 1536 = 39062.5: the half rounds up, not to even
                           Case { 1536.0, 39063 } })
    {
        const auto file = tv::buildMidiFile (tv::Progression(), {}, c.tempo, "t");
        const auto& seq = onlyTrack (file);
        ASSERT_GE (seq.getNumEvents(), 2);
        const auto& tempo = seq.getEventPointer (1)->message;
        ASSERT_TRUE (tempo.isTempoMetaEvent());

        const auto* data = tempo.getMetaEventData();
        // The value is three bytes, highest first: 500000 is stored as 07 A1 20 in hex.
        const int us = (data[0] << 16) | (data[1] << 8) | data[2];
        EXPECT_EQ (us, c.microseconds) << "tempo " << c.tempo;
    }
}

TEST (MidiFileBuilder, EmptyInputGivesTheThreeMetaEvents)
{
    const auto file = tv::buildMidiFile (tv::Progression(), {}, 120.0, "TALVEREN test");
    EXPECT_EQ (file.getTimeFormat(), 960);

    const auto& seq = onlyTrack (file);
    // Exactly three: the sequence in memory holds no end-of-track event.
    ASSERT_EQ (seq.getNumEvents(), 3);

    const auto& name = seq.getEventPointer (0)->message;
    EXPECT_TRUE (name.isTrackNameEvent());
    EXPECT_EQ (name.getTextFromTextMetaEvent(), "TALVEREN test");
    EXPECT_TRUE (seq.getEventPointer (1)->message.isTempoMetaEvent());

    const auto& sig = seq.getEventPointer (2)->message;
    ASSERT_TRUE (sig.isTimeSignatureMetaEvent());
    int numerator = 0, denominator = 0;
    // MIDI stores the denominator as a power of two; this call turns it back into the plain
    // number.
    sig.getTimeSignatureInfo (numerator, denominator);
    EXPECT_EQ (numerator, 4);
    EXPECT_EQ (denominator, 4);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (seq.getEventTime (i), 0.0);
}

TEST (MidiFileBuilder, TicksMarkersAndNoteOffs)
{
    const auto p = namedChords ({ { 0.0, "Am7" }, { 6.0, "Dbmaj7/F" } });
    const auto file = tv::buildMidiFile (p, { note (0.0, 1.0, 57, 1.0f), note (0.3, 0.5, 60, 0.5f), note (6.0, 2.0, 65) },
                                         120.0, "t");
    const auto& seq = onlyTrack (file);

    // Track name, tempo, time signature, then at tick 0 the marker before the note.
    ASSERT_EQ (seq.getNumEvents(), 3 + 2 + 6);
    const auto& marker0 = seq.getEventPointer (3)->message;
    EXPECT_EQ (marker0.getMetaEventType(), 6);
    EXPECT_EQ (marker0.getTextFromTextMetaEvent(), "Am7");
    EXPECT_EQ (seq.getEventTime (3), 0.0);
    EXPECT_TRUE (seq.getEventPointer (4)->message.isNoteOn());

    // Ticks are beats times 960: the note at 0.3 lasting 0.5 runs from 288 to 768, so it ends
    // before the first note does. Velocities are scaled by 127 and rounded, so 0.8 gives 101.6 and
    // then 102, and 0.5 gives 64.
    struct Expected { double tick; bool on; int pitch; int velocity; };
    const std::vector<Expected> expected {
        { 0.0, true, 57, 127 }, { 288.0, true, 60, 64 }, { 768.0, false, 60, 0 }, { 960.0, false, 57, 0 },
        { 5760.0, true, 65, 102 }, { 7680.0, false, 65, 0 },
    };

    std::vector<Expected> got;
    int markers = 0;

    // Starts after the three leading events and the first marker, which were checked above.
    for (int i = 4; i < seq.getNumEvents(); ++i)
    {
        const auto& m = seq.getEventPointer (i)->message;

        if (m.getMetaEventType() == 6)
        {
            ++markers;
            EXPECT_EQ (m.getTextFromTextMetaEvent(), "Dbmaj7/F");
            EXPECT_NEAR (m.getTimeStamp(), 5760.0, 1e-9);
            // The marker and the note share tick 5760, so their order in the sequence is all that
            // puts the chord name first.
            EXPECT_TRUE (seq.getEventPointer (i + 1)->message.isNoteOn()) << "the marker leads its tick";
            continue;
        }

        // A real note-off (0x80) with velocity 0, not a note-on with velocity 0.
        EXPECT_EQ (m.isNoteOff (false), ! m.isNoteOn());
        got.push_back ({ m.getTimeStamp(), m.isNoteOn(), m.getNoteNumber(), (int) m.getVelocity() });
    }

    EXPECT_EQ (markers, 1);
    ASSERT_EQ (got.size(), expected.size());

    for (size_t i = 0; i < got.size(); ++i)
    {
        // Ticks are still doubles in memory, and 0.3 has no exact binary form, so this allows a
        // small error.
        EXPECT_NEAR (got[i].tick, expected[i].tick, 1e-6) << "event " << i;
        EXPECT_EQ (got[i].on, expected[i].on) << "event " << i;
        EXPECT_EQ (got[i].pitch, expected[i].pitch) << "event " << i;
        EXPECT_EQ (got[i].velocity, expected[i].velocity) << "event " << i;
    }
}

TEST (MidiFileBuilder, WrittenFileReadsBackWithTheSameContent)
{
    // A rendering with every kind of note: bass, chops (whose pattern 2 needs
    // same-pitch notes cut) and a melody whose cadence overlaps.
    const auto p = [&]
    {
        auto q = tvtest::cadenceProgression (8, 0, 6);
        const char* names[] { "C", "F", "G", "Am" };

        // Names repeat every four chords, as the cadence does. They have to be filled in because
        // the marker texts are compared with them after reading back.
        for (size_t i = 0; i < q.chords.size(); ++i)
            q.chords[i].name = names[i % 4];

        return q;
    }();

    for (int style : { 0, 2, 5 })
    {
        const auto notes = tv::renderNotes (p, style, true, true, 11);
        juce::MemoryBlock bytes;
        auto back = tvtest::writtenAndReadBack (tv::buildMidiFile (p, notes, 93.0, "round trip"), &bytes);

        // Header: "MThd", length 6, format 1, one track, 960 ticks per quarter note.
        ASSERT_GE (bytes.getSize(), 14u);
        const auto* b = static_cast<const uint8_t*> (bytes.getData());
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) b, 4), "MThd");
        EXPECT_EQ ((b[8] << 8) | b[9], 1);
        EXPECT_EQ ((b[10] << 8) | b[11], 1);
        // Header numbers are stored high byte first: 960 is 3 * 256 + 192.
        EXPECT_EQ ((b[12] << 8) | b[13], 960);
        EXPECT_EQ (back.getTimeFormat(), 960);

        ASSERT_EQ (back.getNumTracks(), 1);
        const auto& seq = *back.getTrack (0);
        double tempoSeconds = 0.0;
        std::vector<std::pair<int, juce::String>> markers;

        for (int i = 0; i < seq.getNumEvents(); ++i)
        {
            const auto& m = seq.getEventPointer (i)->message;

            if (m.isTempoMetaEvent())
                tempoSeconds = m.getTempoSecondsPerQuarterNote();
            else if (m.getMetaEventType() == 6)
                markers.push_back ({ (int) m.getTimeStamp(), m.getTextFromTextMetaEvent() });
        }

        // The file keeps whole microseconds, 645161 for 645161.29, so the tempo comes back with an
        // error below one millionth of a second.
        EXPECT_NEAR (tempoSeconds, 60.0 / 93.0, 1e-6);

        // One marker per chord; the sizes must match before the loop indexes both lists.
        ASSERT_EQ (markers.size(), p.chords.size());
        for (size_t i = 0; i < markers.size(); ++i)
        {
            // The file stores whole ticks, so the expected start is rounded as well.
            EXPECT_EQ (markers[i].first, juce::roundToInt (p.chords[i].start * 960));
            EXPECT_EQ (markers[i].second, p.chords[i].name);
        }

        // Every note comes back with its own note-off: no same-pitch overlap
        // let a later note-on steal an earlier note's end.
        EXPECT_EQ (tvtest::midiNotesOf (seq), tvtest::expectedMidiNotes (notes)) << "style " << style;
    }
}
