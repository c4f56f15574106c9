/*
 * Renders small progressions with tv::renderNotes and checks the onsets, lengths, velocities,
 * order and part of the resulting notes. A test builds its chords with the fixtures, picks a
 * style, switches bass and melody on or off, and often narrows the result with chordPart.
 * Velocities carry a random offset seeded by the progression, so many checks allow a spread, while
 * two tests replay the draws and compare exactly. Parametrised suites list the timing of the
 * styles as tables. The last tests run tv::generateMelody with the seed given to the renderer, so
 * they know the tune beforehand.
 */
#include "engine/MelodyGenerator.h"
#include "engine/NoteRenderer.h"
#include "engine/RenderFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using tvtest::fixtureChord;
using tvtest::fixtureProgression;

namespace
{
// These are the numbers renderNotes takes as its style argument. The enum is unscoped so that they
// convert to int; values outside 0 to 6 give no chord notes at all.
enum Style { hold = 0, pulse = 1, chops = 2, stabs = 3, offbeat = 4, arp = 5, strum = 6 };

/** The spread that humanisation may add to a base velocity. */
constexpr float spread = 0.04f + 1e-6f;

// Keeps the notes that are neither bass nor melody, in the order the renderer returned them, so
// index comparisons still work on the result.
std::vector<tv::NoteEv> chordPart (const std::vector<tv::NoteEv>& notes)
{
    std::vector<tv::NoteEv> out;

    for (const auto& n : notes)
        if (! n.isBass && ! n.isMelody)
            out.push_back (n);

    return out;
}

std::vector<double> starts (const std::vector<tv::NoteEv>& notes)
{
    std::vector<double> out;

    for (const auto& n : notes)
        out.push_back (n.start);

    return out;
}

// Both vectors run parallel to the notes, so lengths needs an entry for each onset. The size
// assertion leaves just this helper; the calling test carries on after it.
void expectTiming (const std::vector<tv::NoteEv>& notes, const std::vector<double>& onsets,
                   const std::vector<double>& lengths)
{
    ASSERT_EQ (notes.size(), onsets.size());

    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_NEAR (notes[i].start, onsets[i], 1e-9) << "note " << i;
        EXPECT_NEAR (notes[i].length, lengths[i], 1e-9) << "note " << i;
    }
}
} // namespace

TEST (NoteRenderer, NoChordsGiveNoNotesInAnyStyle)
{
    const tv::Progression empty;

    // Covers the seven known styles and one unknown number on either side of them.
    for (int style = -1; style <= 7; ++style)
        EXPECT_TRUE (tv::renderNotes (empty, style, true, true, 1).empty()) << "style " << style;
}

TEST (NoteRenderer, UnknownStyleGivesOnlyBassAndMelody)
{
    const auto p = tvtest::cadenceProgression (4);

    for (int style : { -1, 7, 99 })
    {
        const auto plain = tv::renderNotes (p, style, true, false, 1);
        ASSERT_EQ (plain.size(), p.chords.size());

        for (size_t i = 0; i < plain.size(); ++i)
        {
            EXPECT_TRUE (plain[i].isBass);
            EXPECT_EQ (plain[i].note, p.chords[i].bassNote);
            // One bass note per chord, lasting the chord's 4 beats less a gap of 0.02.
            EXPECT_DOUBLE_EQ (plain[i].length, 3.98);
        }

        for (const auto& n : tv::renderNotes (p, style, false, true, 1))
            EXPECT_TRUE (n.isMelody);
    }
}

TEST (NoteRenderer, HoldDrawsOneVelocityPerNoteInAppendOrder)
{
    // Bass first, then the chord notes ascending, from the seed s * 17 + 4242.
    const auto p = fixtureProgression ({ fixtureChord (0.0, 4.0, { 48, 60, 64, 67 }, { 60, 64, 67 }, 36) }, 4.0, 5);
    const auto notes = tv::renderNotes (p, hold, true, false, 1);

    // The progression was built with seed 5, so the generator starts from 5 * 17 + 4242 = 4327.
    juce::Random random (5 * 17 + 4242);
    // Repeats the renderer's humanisation: a draw from 0 up to 1 becomes an offset of at most 0.04
    // either way, and the sum is held between 0.05 and 1. Each call uses up one draw, so h must be
    // called once per note and in append order.
    auto h = [&random] (float base)
    {
        const float v = (random.nextFloat() - 0.5f) * 0.08f + base;
        return v < 0.05f ? 0.05f : std::min (v, 1.0f);
    };

    const std::vector<int32_t> pitches { 36, 48, 60, 64, 67 };
    ASSERT_EQ (notes.size(), pitches.size());

    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_EQ (notes[i].note, pitches[i]);
        EXPECT_EQ (notes[i].isBass, i == 0);
        EXPECT_DOUBLE_EQ (notes[i].start, 0.0);
        EXPECT_DOUBLE_EQ (notes[i].length, 3.98);
        // Exact equality is deliberate. One draw too many or too few in the renderer would shift
        // the velocity of each later note, which a tolerance could hide.
        EXPECT_EQ (notes[i].velocity, h (i == 0 ? 0.85f : 0.80f)) << "note " << i;
    }
}

TEST (NoteRenderer, StepStyleDrawsFollowAppendOrderNotTimeOrder)
{
    // STABS pattern 0 over [1, 5): hits at 2.5, 4 and 4.75 are appended (each
    // chord note, then its bass) before the lead-in at 1, which comes last.
    const auto p = fixtureProgression ({ fixtureChord (1.0, 4.0, { 60 }, { 60 }, 36) }, 5.0, 0);
    const auto notes = tv::renderNotes (p, stabs, true, false, 1);

    juce::Random random (4242);
    std::vector<float> draws;

    // Four hits with one chord note and one bass note each take eight draws. Draws 0 and 1 belong
    // to 2.5, 2 and 3 to 4, 4 and 5 to 4.75, and 6 and 7 to the lead-in. The chord note draws
    // first but the bass sorts first, so the expected list names the odd draw before the even one.
    for (int i = 0; i < 8; ++i)
        draws.push_back (random.nextFloat());

    // No lower limit is needed here: the smallest base, 0.8, cannot fall below 0.76.
    auto h = [] (float x, float base) { return std::min ((x - 0.5f) * 0.08f + base, 1.0f); };

    // Sorted: start, then pitch (the bass 36 before the chord note 60).
    const std::vector<std::pair<double, float>> expected {
        { 1.0, h (draws[7], 0.85f) },  { 1.0, h (draws[6], 0.85f) },
        { 2.5, h (draws[1], 0.85f) },  { 2.5, h (draws[0], 0.85f) },
        { 4.0, h (draws[3], 0.95f) },  { 4.0, h (draws[2], 0.95f) },
        { 4.75, h (draws[5], 0.8f) },  { 4.75, h (draws[4], 0.8f) },
    };

    ASSERT_EQ (notes.size(), expected.size());

    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (notes[i].start, expected[i].first) << "note " << i;
        EXPECT_EQ (notes[i].velocity, expected[i].second) << "note " << i;
        EXPECT_EQ (notes[i].isBass, i % 2 == 0);
    }
}

// One chord and the chord notes it should give in one style. The onsets and lengths are parallel,
// in beats counted from the start of the progression.
struct TimingCase
{
    const char* what;
    int style;
    double start, length;
    std::vector<double> onsets, lengths;
};

// Lets GoogleTest print a case by its label instead of dumping the bytes of the struct.
std::ostream& operator<< (std::ostream& os, const TimingCase& c) { return os << c.what; }

class StyleTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P (StyleTiming, OnsetsAndLengths)
{
    const auto& c = GetParam();
    const auto p = fixtureProgression ({ fixtureChord (c.start, c.length) }, c.start + c.length);
    // Each onset is listed once, so this relies on fixtureChord giving a single chord note when no
    // pitches are passed.
    expectTiming (chordPart (tv::renderNotes (p, c.style, false, false, 1)), c.onsets, c.lengths);
}

INSTANTIATE_TEST_SUITE_P (NoteRenderer, StyleTiming, ::testing::Values (
    TimingCase { "pulse on the grid", pulse, 0.0, 2.0, { 0, 0.5, 1, 1.5 }, { 0.38, 0.38, 0.38, 0.38 } },
    TimingCase { "pulse from a half beat", pulse, 0.5, 1.0, { 0.5, 1.0 }, { 0.38, 0.38 } },
    TimingCase { "pulse between half beats", pulse, 1.25, 1.0, { 1.25, 1.5, 2.0 }, { 0.23, 0.38, 0.23 } },
    TimingCase { "offbeat bar", offbeat, 0.0, 4.0, { 0.5, 1.5, 2.5, 3.5 }, { 0.32, 0.32, 0.32, 0.32 } },
    TimingCase { "offbeat late start", offbeat, 1.75, 4.0, { 2.5, 3.5, 4.5, 5.5 }, { 0.32, 0.32, 0.32, 0.23 } },
    TimingCase { "offbeat half-beat chord", offbeat, 2.0, 0.5, {}, {} },
    TimingCase { "strum single note", strum, 2.0, 4.0, { 2.0 }, { 3.96 } },
    TimingCase { "hold", hold, 1.5, 2.5, { 1.5 }, { 2.48 } }));

TEST (NoteRenderer, PulseAndOffbeatVelocitiesFollowTheBeat)
{
    const auto p = fixtureProgression ({ fixtureChord (1.25, 2.75) }, 4.0);

    for (const auto& n : chordPart (tv::renderNotes (p, pulse, false, false, 1)))
    {
        // The chord's first hit at 1.25 lies off the half-beat grid and has its own base of 0.80.
        // After it, whole beats such as 2 get 0.85 and half beats such as 1.5 get 0.66.
        const float base = n.start == 1.25 ? 0.80f : (n.start == std::floor (n.start) ? 0.85f : 0.66f);
        EXPECT_NEAR (n.velocity, base, spread) << "at " << n.start;
    }

    for (const auto& n : chordPart (tv::renderNotes (p, offbeat, false, false, 1)))
        EXPECT_NEAR (n.velocity, 0.78f, spread);
}

TEST (NoteRenderer, StrumStaggersUpwardAndShortens)
{
    const auto p = fixtureProgression ({ fixtureChord (4.0, 4.0, { 48, 60, 64, 67, 71 }, { 60, 64, 67, 71 }, 36) }, 8.0);
    const auto notes = chordPart (tv::renderNotes (p, strum, false, false, 1));
    ASSERT_EQ (notes.size(), 5u);

    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_EQ (notes[i].note, p.chords[0].notes[i]);
        EXPECT_NEAR (notes[i].start, 4.0 + 0.04 * (double) i, 1e-12);
        // Each later start is matched by an equally shorter length, so all strings end together at
        // 7.96. The fifth note starts at 4.16, lasts 3.80 and has a base velocity of 0.68.
        EXPECT_NEAR (notes[i].length, 3.96 - 0.04 * (double) i, 1e-12);
        EXPECT_NEAR (notes[i].velocity, 0.8f - 0.03f * (float) i, spread);
    }
}

TEST (NoteRenderer, ArpRunsUpAndDownAndRestartsEveryChord)
{
    const auto p = fixtureProgression ({ fixtureChord (0.0, 2.0, { 48, 60, 64, 67 }, { 60, 64, 67 }, 36),
                                         fixtureChord (2.0, 1.25, { 62, 65, 69 }, { 62, 65, 69 }, 38) }, 3.25);
    const auto notes = tv::renderNotes (p, arp, false, false, 1);

    std::vector<int32_t> run0, run1;
    std::vector<tv::NoteEv> sustained;

    for (const auto& n : notes)
    {
        // Length tells the two kinds apart: arpeggio steps last at most 0.3 beats, while a held
        // note lasts nearly the whole chord.
        if (n.length > 0.3)
            sustained.push_back (n);
        else
            (n.chordIndex == 0 ? run0 : run1).push_back (n.note);

        if (n.length <= 0.3)
        {
            EXPECT_NEAR (n.velocity, n.start == std::floor (n.start) ? 0.85f : 0.64f, spread);
        }
    }

    // Steps are a quarter beat apart, so 2 beats give 8 notes. The run climbs the voicing, adds
    // its lowest note an octave up (60 + 12 = 72), comes back down and begins again: six steps,
    // then 60 and 64. The second chord lasts 1.25 beats, so its five steps stop on the way down.
    EXPECT_EQ (run0, (std::vector<int32_t> { 60, 64, 67, 72, 67, 64, 60, 64 }));
    EXPECT_EQ (run1, (std::vector<int32_t> { 62, 65, 69, 74, 69 }));

    // Only the low doubling of the first chord is held; the second has none.
    ASSERT_EQ (sustained.size(), 1u);
    // The 48 is in the chord's notes but not in its voicing, so it stays out of the run and is
    // held for 2 - 0.02 beats.
    EXPECT_EQ (sustained[0].note, 48);
    EXPECT_DOUBLE_EQ (sustained[0].length, 1.98);
    EXPECT_NEAR (sustained[0].velocity, 0.55f, spread);
}

// One pattern as it plays over a single bar from beat 0. The velocities are base values before
// humanisation and run parallel to the onsets.
struct PatternCase
{
    int style;
    int32_t seed;        ///< chooses the pattern: CHOPS seed mod 4, STABS (seed div 7) mod 3
    std::vector<double> onsets;
    // Length of a hit before it is shortened by the next hit or by the end of the chord.
    double gateBeats;
    std::vector<float> velocities;
};

std::ostream& operator<< (std::ostream& os, const PatternCase& c)
{
    return os << (c.style == chops ? "CHOPS" : "STABS") << " seed " << c.seed;
}

class StepPatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P (StepPatterns, OneBarChord)
{
    const auto& c = GetParam();
    const auto p = fixtureProgression ({ fixtureChord (0.0, 4.0) }, 4.0, c.seed);
    const auto notes = chordPart (tv::renderNotes (p, c.style, false, false, 1));

    // Exact comparison works because the onsets are multiples of a quarter beat, which doubles
    // hold without rounding. Stopping on a mismatch also keeps the indexing below in range.
    ASSERT_EQ (starts (notes), c.onsets);

    for (size_t i = 0; i < notes.size(); ++i)
    {
        // The last hit is cut 0.02 before the chord's end.
        auto expectedLength = std::min (4.0 - c.onsets[i] - 0.02, c.gateBeats);

        // A gate longer than the gap to the next hit would let the same
        // pitch overlap itself; it ends where the next hit starts.
        if (i + 1 < notes.size())
            expectedLength = std::min (expectedLength, c.onsets[i + 1] - c.onsets[i]);

        // For CHOPS seed 0 the last hit at 3.5 gets 4 - 3.5 - 0.02 = 0.48 instead of its gate of
        // 0.5. For seed 2 the hit at 0.5 ends at 0.75, so it lasts 0.25 instead of 0.375.
        EXPECT_NEAR (notes[i].length, expectedLength, 1e-12) << "hit " << i;
        EXPECT_NEAR (notes[i].velocity, c.velocities[i], spread) << "hit " << i;
    }
}

// The seeds reach each pattern once: CHOPS 7 gives 7 mod 4 = 3, STABS 7 gives 7 div 7 = 1, and
// STABS 20 gives 20 div 7 = 2.
INSTANTIATE_TEST_SUITE_P (NoteRenderer, StepPatterns, ::testing::Values (
    PatternCase { chops, 0, { 0, 0.75, 1.5, 2, 2.75, 3.5 }, 0.5, { 0.9f, 0.75f, 0.8f, 0.85f, 0.75f, 0.8f } },
    PatternCase { chops, 1, { 0, 0.75, 1.5, 2.5, 3, 3.5 }, 0.45, { 0.9f, 0.75f, 0.8f, 0.8f, 0.85f, 0.75f } },
    PatternCase { chops, 2, { 0, 0.5, 0.75, 1.5, 2, 2.5, 2.75, 3.5 }, 0.375, { 0.9f, 0.65f, 0.75f, 0.8f, 0.85f, 0.65f, 0.75f, 0.8f } },
    PatternCase { chops, 7, { 0, 0.75, 1.5, 2, 2.5, 3, 3.5 }, 0.4, { 0.9f, 0.72f, 0.8f, 0.85f, 0.7f, 0.8f, 0.72f } },
    PatternCase { stabs, 0, { 0, 0.75, 2.5 }, 0.3, { 0.95f, 0.8f, 0.85f } },
    PatternCase { stabs, 7, { 0, 0.75, 1.75, 2.5 }, 0.25, { 0.95f, 0.75f, 0.8f, 0.85f } },
    PatternCase { stabs, 20, { 0, 1.5, 2.5, 3.25 }, 0.25, { 0.95f, 0.8f, 0.85f, 0.7f } }));

TEST (NoteRenderer, ChopsPatternTwoEndsEachHitBeforeTheNextOfTheSamePitch)
{
    // Steps 2 and 3 (and 10 and 11) are a sixteenth apart while the gate is
    // 1.5 sixteenths: the earlier hit must end exactly at the later one.
    const auto p = fixtureProgression ({ fixtureChord (0.0, 4.0, { 48, 60, 64 }, { 60, 64 }, 36) }, 4.0, 2);
    const auto notes = chordPart (tv::renderNotes (p, chops, false, false, 1));

    for (const auto& n : notes)
    {
        // Compared without tolerance, since even a tiny overlap would put the note-off of the
        // earlier hit after the note-on of the later one at the same pitch.
        if (n.start == 0.5 || n.start == 2.5)
            EXPECT_EQ (n.start + n.length, n.start + 0.25) << n.note << " at " << n.start;
        else
            EXPECT_DOUBLE_EQ (n.length, 0.375);
    }
}

// A chord that need not begin on a pattern hit, with the stabs expected from it, including an
// extra one at its start where the first hit comes too late.
struct LeadInCase
{
    const char* what;
    double start, length;
    std::vector<double> onsets;    ///< STABS pattern 0, gate 0.3 beats
    std::vector<double> lengths;
};

std::ostream& operator<< (std::ostream& os, const LeadInCase& c) { return os << c.what; }

class StepLeadIn : public ::testing::TestWithParam<LeadInCase> {};

TEST_P (StepLeadIn, StabsCarryTheirBass)
{
    const auto& c = GetParam();
    const auto p = fixtureProgression ({ fixtureChord (c.start, c.length) }, c.start + c.length, 0);
    const auto notes = tv::renderNotes (p, stabs, true, false, 1);

    expectTiming (chordPart (notes), c.onsets, c.lengths);

    // With the bass on, every stab and the lead-in carry a bass note of the same length.
    std::vector<tv::NoteEv> bassNotes;

    for (const auto& n : notes)
        if (n.isBass)
            bassNotes.push_back (n);

    // The same tables serve for the bass, so a lead-in without its bass, or a bass held longer
    // than its stab, fails here.
    expectTiming (bassNotes, c.onsets, c.lengths);

    for (const auto& n : tv::renderNotes (p, stabs, false, false, 1))
        EXPECT_FALSE (n.isBass);
}

// Pattern 0 hits at 0, 0.75 and 2.5 of each bar. A chord at 2.2 waits 0.3 for its first hit, so it
// gets a lead-in of 2.5 - 2.2 - 0.02 = 0.28. A chord at 2.25 waits only 0.25 and gets none. From 1
// to 2 no hit falls inside, so the chord sounds once at its start.
INSTANTIATE_TEST_SUITE_P (NoteRenderer, StepLeadIn, ::testing::Values (
    LeadInCase { "first hit late: lead-in", 1.0, 4.0, { 1.0, 2.5, 4.0, 4.75 }, { 0.3, 0.3, 0.3, 0.23 } },
    LeadInCase { "lead-in cut before the hit", 2.2, 1.0, { 2.2, 2.5 }, { 0.28, 0.3 } },
    LeadInCase { "first hit within 0.26: none", 2.25, 4.0, { 2.5, 4.0, 4.75 }, { 0.3, 0.3, 0.3 } },
    LeadInCase { "no hit at all: one chord", 1.0, 1.0, { 1.0 }, { 0.3 } },
    LeadInCase { "crossing a bar", 2.0, 4.0, { 2.0, 2.5, 4.0, 4.75 }, { 0.3, 0.3, 0.3, 0.3 } }));

TEST (NoteRenderer, StepPatternRepeatsOverEveryBarOfALongChord)
{
    const auto p = fixtureProgression ({ fixtureChord (2.0, 6.0) }, 8.0, 0);
    // The pattern is counted from bar lines at multiples of 4, not from the chord's start: beat 2
    // enters the first bar at its fourth hit, and the whole pattern follows from beat 4.
    EXPECT_EQ (starts (chordPart (tv::renderNotes (p, chops, false, false, 1))),
               (std::vector<double> { 2, 2.75, 3.5, 4, 4.75, 5.5, 6, 6.75, 7.5 }));
}

namespace
{
/** A one-chord progression whose first melody note (at beat 0, the only one
    under chord 0) is known, with chord notes placed around it. */
struct MelodyFixture
{
    tv::Progression progression;
    // Pitch of the melody note at beat 0; the chord and bass offsets in the tests are semitones
    // relative to it.
    int32_t firstPitch = 0;
    // Must be passed on to renderNotes so that it produces this same tune. Zero means that no seed
    // has been found yet.
    int32_t melSeed = 0;
};

// Searches for a tune first and then rebuilds chord 0 around its opening pitch. The first chord
// lasts just half a beat, which leaves room for no more than that one melody note above it.
MelodyFixture melodyFixture (std::vector<int32_t> offsets, int32_t bassOffset)
{
    MelodyFixture f;
    f.progression = fixtureProgression ({ fixtureChord (0.0, 0.5), fixtureChord (0.5, 15.5) }, 16.0);

    // Starts at 1 because 0 marks an unfinished search. The loop ends only when a seed gives a
    // tune that begins exactly at beat 0.
    for (int32_t seed = 1; f.melSeed == 0; ++seed)
    {
        const auto tune = tv::generateMelody (f.progression, seed);

        if (! tune.empty() && tune.front().start == 0.0)
        {
            f.melSeed = seed;
            f.firstPitch = tune.front().note;
        }
    }

    // The chord is changed after the tune was made, and renderNotes then works from the changed
    // progression. The fixture therefore depends on the melody's first note staying the same when
    // this chord's pitches are replaced.
    auto& chord = f.progression.chords[0];
    chord.notes.clear();

    for (auto offset : offsets)
        chord.notes.push_back (f.firstPitch + offset);

    chord.voicing = chord.notes;
    chord.bassNote = f.firstPitch + bassOffset;
    return f;
}
} // namespace

TEST (NoteRenderer, ChordNotesDropBelowTheMelodyUnlessTheBassIsInTheWay)
{
    // The expected values stand in the order of the offsets. In the first case 14 drops two
    // octaves to -10, because one octave leaves it at 2, still too high. In the second, 3 can drop
    // to -9, which is above the bass at -13.
    struct Case { std::vector<int32_t> offsets; int32_t bass; std::vector<int32_t> expected; };
    const std::vector<Case> cases {
        // m - 1 is lowered (the test is "at least m - 1"), m - 2 stays.
        { { -2, -1, 3, 14 }, -30, { -13, -2, -9, -10 } },
        // The lowered note must stay above the bass: m - 1 cannot go to m - 13.
        { { -1, 3 }, -13, { -9, -1 } },
    };

    for (const auto& c : cases)
    {
        const auto f = melodyFixture (c.offsets, c.bass);
        std::vector<int32_t> got;

        // Notes of the second chord are skipped, as their pitches come from the fixture and have
        // no relation to the offsets.
        for (const auto& n : chordPart (tv::renderNotes (f.progression, hold, true, true, f.melSeed)))
            if (n.chordIndex == 0)
                got.push_back (n.note - f.firstPitch);

        auto expected = c.expected;
        // Held notes share one start, so the renderer returns them by rising pitch and the
        // expectation has to be sorted the same way.
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (got, expected);
    }
}

TEST (NoteRenderer, MelodyNoteOnAChordNoteOfTheSamePitchAndStartIsDropped)
{
    // Chord notes m and m + 4 cannot be lowered past the bass m - 8, so both
    // sound with the melody's first note m. The chord note stays, whether it
    // is the last chord note at that start or not.
    for (const auto& offsets : { std::vector<int32_t> { 0 }, std::vector<int32_t> { 0, 4 } })
    {
        // One octave down, 0 would land on -12, below the bass, and 4 on -8, level with it;
        // neither is allowed. The bass part is switched off in the render below, yet its pitch
        // still sets the limit.
        const auto f = melodyFixture (offsets, -8);
        const auto notes = tv::renderNotes (f.progression, hold, false, true, f.melSeed);

        int count = 0;

        for (const auto& n : notes)
        {
            if (n.start == 0.0 && n.note == f.firstPitch)
            {
                ++count;
                EXPECT_FALSE (n.isMelody);
                // The survivor has the chord note's length, 0.5 - 0.02, which confirms that it was
                // not replaced or stretched by the melody note.
                EXPECT_DOUBLE_EQ (n.length, 0.48);
            }
        }

        EXPECT_EQ (count, 1);
    }
}

TEST (NoteRenderer, MelodyNoteThatOverlapsALaterOneOfTheSamePitchEndsWhereItStarts)
{
    // In a cadence bar a first-half cell may reach past the middle of the bar
    // into the long final note. Find melodies where that happens.
    const auto p = tvtest::cadenceProgression (4);
    // Count how often each branch below was reached, because the seeds decide whether an overlap
    // occurs at all.
    int samePitch = 0, otherPitch = 0;

    for (int32_t seed = 1; seed <= 400; ++seed)
    {
        const auto tune = tv::generateMelody (p, seed);
        // Style -1 with the bass off leaves the melody alone, so no chord note can cause a melody
        // note to be dropped. The shared seed makes it the same tune as the unrendered one.
        const auto rendered = tv::renderNotes (p, -1, false, true, seed);

        for (size_t i = 0; i + 1 < tune.size(); ++i)
        {
            const auto& early = tune[i];
            // Compares with the last note of the tune rather than the next one, since the long
            // final note is the one that an earlier cell can reach into.
            const auto& late = tune.back();

            if (&early == &late || early.start + early.length <= late.start)
                continue;

            auto found = std::find_if (rendered.begin(), rendered.end(),
                                       [&] (const tv::NoteEv& n) { return n.start == early.start && n.isMelody; });
            ASSERT_NE (found, rendered.end());

            if (early.note == late.note)
            {
                ++samePitch;
                // A note is cut only when the pitches match, and it then ends exactly at the later
                // start. The other branch expects an overlap between different pitches to keep its
                // full length.
                EXPECT_EQ (found->start + found->length, late.start) << "seed " << seed;
            }
            else
            {
                ++otherPitch;
                EXPECT_EQ (found->length, early.length) << "seed " << seed;
            }
        }
    }

    // Without these two checks the test would pass even if none of the 400 seeds produced an
    // overlap.
    EXPECT_GT (samePitch, 0);
    EXPECT_GT (otherPitch, 0);
}
