/*
 * Tests tv::generateProgression from three sides: properties that hold for a wide range of inputs,
 * single rules checked on small chosen inputs, and exact results pinned as notes, names and a
 * hash. A test fills a GenParams through params(), changes further fields where it needs them, and
 * examines the Progression that comes back. The sweeps and the out-of-range test hand each result
 * to checkInvariants, which compares it with the mood's entry in tv::moodTable(). sameProgression
 * and sameSpec do the exact comparisons behind the determinism and lock tests. The tests share no
 * mutable state, and their random inputs come from juce::Random objects with fixed seeds, so a
 * failure can be repeated.
 */
#include "engine/ChordTokens.h"
#include "engine/MoodTable.h"
#include "engine/ProgressionGenerator.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Sets just these five fields. Key, locks, rhythm seed and overrides keep their GenParams defaults
// until a test assigns them, so a change to those defaults reaches nearly every test here.
tv::GenParams params (int mood, int bars, int flow, float spice, int32_t seed)
{
    tv::GenParams p;
    p.mood = mood;
    p.bars = bars;
    p.flow = flow;
    p.spice = spice;
    p.seed = seed;
    return p;
}

// Compares field by field, so a field added to ChordSpec stays invisible to the determinism checks
// until it is listed here.
bool sameSpec (const tv::ChordSpec& a, const tv::ChordSpec& b)
{
    return a.rootOffset == b.rootOffset && a.quality == b.quality && a.bassInterval == b.bassInterval
        && a.roman == b.roman && a.upperCase == b.upperCase && a.hasSuffix == b.hasSuffix && a.fixed == b.fixed;
}

// Exact equality is intended even for the floating-point starts and lengths, because equal inputs
// have to give identical results. The chord counts are compared before the loop, which indexes
// both vectors with the same i.
bool sameProgression (const tv::Progression& a, const tv::Progression& b)
{
    if (a.mood != b.mood || a.tonic != b.tonic || a.minor != b.minor || a.keyName != b.keyName
        || a.totalBeats != b.totalBeats || a.progressionIndex != b.progressionIndex || a.seed != b.seed
        || a.chords.size() != b.chords.size())
        return false;

    for (size_t i = 0; i < a.chords.size(); ++i)
    {
        const auto& x = a.chords[i];
        const auto& y = b.chords[i];

        if (! sameSpec (x.spec, y.spec) || x.rootPc != y.rootPc || x.notes != y.notes || x.voicing != y.voicing
            || x.bassNote != y.bassNote || x.start != y.start || x.length != y.length || x.offBar != y.offBar
            || x.name != y.name || x.romanLabel != y.romanLabel)
            return false;
    }

    return true;
}

bool isReducedQuality (int q)
{
    // What the low-spice reduction leaves: triads, suspensions, aug, dim, dim7, power chord.
    return q == 0 || q == 1 || q == 2 || q == 3 || q == 4 || q == 5 || q == 16 || q == 21 || q == 23;
}

/** Checks every invariant a progression must hold, whatever its inputs. */
void checkInvariants (const tv::GenParams& p, const tv::Progression& r)
{
    // Uses r.mood and not p.mood: an out-of-range mood is clamped by the generator, and the raw
    // value would index outside the table.
    const auto& m = tv::moodTable()[(size_t) r.mood];
    const auto nMaj = (int) m.majorProgressions.size();
    const auto nMin = (int) m.minorProgressions.size();

    // A failing ASSERT leaves only this function and the calling test carries on, which is why the
    // sweeps look at HasFailure() afterwards.
    ASSERT_FALSE (r.chords.empty());
    // The limit is reached by 16 bars with two chords in each, as flow 1 gives.
    EXPECT_LE (r.chords.size(), 32u);
    EXPECT_EQ (r.totalBeats, p.bars * 4.0);
    EXPECT_EQ (r.seed, p.seed);
    EXPECT_TRUE (r.tonic >= 0 && r.tonic <= 11);
    // One index covers both lists, major texts first. With 3 major and 2 minor texts, 0 to 2 are
    // major and 3 to 4 minor, so the index alone settles the mode.
    EXPECT_TRUE (r.progressionIndex >= 0 && r.progressionIndex < nMaj + nMin);
    EXPECT_EQ (r.minor, r.progressionIndex >= nMaj);
    EXPECT_TRUE (r.keyName.endsWith (r.minor ? " minor" : " major"));

    // The mood's own key lists bind only while neither a chosen key nor a lock decides the tonic.
    if (p.key == 0 && p.lockTonic < 0)
    {
        const auto& keys = r.minor ? m.minorKeys : m.majorKeys;
        EXPECT_TRUE (std::find (keys.begin(), keys.end(), r.tonic) != keys.end()) << r.tonic;
    }

    // Carries the end of the previous chord. Each start must equal it, so gaps and overlaps both
    // fail. Exact comparison works because positions such as 3.5 or 7.25 have exact binary values.
    double end = 0.0;

    for (size_t i = 0; i < r.chords.size(); ++i)
    {
        const auto& c = r.chords[i];
        // A lambda, so that the text is built only when an expectation fails; the streamed part of
        // a passing check is not evaluated.
        const auto where = [&] { return "chord " + std::to_string (i) + " " + c.name.toStdString(); };

        EXPECT_EQ (c.start, end) << where();
        EXPECT_GT (c.length, 0.0) << where();
        end = c.start + c.length;

        EXPECT_TRUE (c.spec.rootOffset >= 0 && c.spec.rootOffset <= 11) << where();
        EXPECT_TRUE (c.spec.quality >= 0 && c.spec.quality <= 23) << where();
        EXPECT_TRUE (c.spec.bassInterval >= -1 && c.spec.bassInterval <= 11) << where();
        // The root offset counts semitones above the tonic: offset 7 in A (9) gives 16 % 12 = 4,
        // which is E.
        EXPECT_EQ (c.rootPc, (c.spec.rootOffset + r.tonic) % 12) << where();

        // An interval of -1 stands for root position, and max() turns it into 0. For C/E the root
        // 0 and interval 4 give bass class 4, matching bass note 40.
        const auto bassPc = (std::max (0, c.spec.bassInterval) + c.rootPc) % 12;
        EXPECT_EQ (c.bassNote % 12, bassPc) << where();
        // Twelve neighbouring notes contain each pitch class exactly once, so the floor and the
        // bass class together leave a single possible bass note.
        EXPECT_TRUE (c.bassNote >= m.bassFloor && c.bassNote < m.bassFloor + 12) << where();

        ASSERT_FALSE (c.voicing.empty()) << where();
        // Sorting is checked first because the next checks rely on it: adjacent_find sees only
        // neighbouring duplicates, and std::includes requires both ranges sorted.
        EXPECT_TRUE (std::is_sorted (c.notes.begin(), c.notes.end())) << where();
        EXPECT_TRUE (std::is_sorted (c.voicing.begin(), c.voicing.end())) << where();
        EXPECT_EQ (std::adjacent_find (c.notes.begin(), c.notes.end()), c.notes.end()) << where();
        EXPECT_TRUE (std::includes (c.notes.begin(), c.notes.end(), c.voicing.begin(), c.voicing.end())) << where();
        // Allows at most two low doublings on top of the voicing, as in the pinned C#m7 with seven
        // notes of which five are the voicing.
        EXPECT_LE (c.notes.size(), c.voicing.size() + 2) << where();

        for (auto n : c.notes)
            EXPECT_TRUE (n >= 0 && n <= 127) << where();

        // The chord's own tones and nothing else sound in the voicing.
        int chordPcs = 0;
        // Collects the permitted pitch classes as bits 0 to 11. A chord of C, E and G sets bits 0,
        // 4 and 7, so the mask is 1 + 16 + 128 = 145.
        for (auto interval : tv::chordQuality (c.spec.quality).intervals)
            chordPcs |= 1 << ((c.rootPc + interval) % 12);
        for (auto n : c.voicing)
            EXPECT_TRUE ((chordPcs >> (n % 12)) & 1) << n << where();

        // Low doublings are roots below the voicing.
        for (auto n : c.notes)
            if (std::find (c.voicing.begin(), c.voicing.end(), n) == c.voicing.end())
            {
                // Notes that are not in the voicing may appear only for moods that switch low
                // doubling on.
                EXPECT_TRUE (m.lowRootDoubling) << where();
                EXPECT_LT (n, c.voicing.front()) << where();
                // The fifth is accepted as well as the root. In the pinned C#m7 the added notes 49
                // and 56 have classes 1 and 8, the root and seven semitones above it.
                EXPECT_TRUE (n % 12 == c.rootPc || n % 12 == (c.rootPc + 7) % 12) << where();
            }

        // The spelling is read back from the name itself: a 'b' in second place means a flat root.
        // The length test covers one-letter names such as "F".
        const bool flats = c.name.length() > 1 && c.name[1] == 'b';
        const auto rootName = tv::noteName (c.rootPc, flats);
        // Tests only the beginning, since a slash and a bass note may follow the suffix.
        EXPECT_TRUE (c.name.startsWith (rootName + tv::chordQuality (c.spec.quality).suffix)) << where();
        EXPECT_EQ (c.spec.bassInterval >= 0, c.name.containsChar ('/')) << where();
        // The label can be longer than the numeral, because diminished chords get a mark appended.
        EXPECT_TRUE (c.romanLabel.startsWith (c.spec.roman)) << where();

        if (i == 0)
        {
            EXPECT_FALSE (c.offBar) << where();
        }

        if (p.flow == 0 || p.flow == 2)
        {
            EXPECT_FALSE (c.offBar) << where();
        }

        if (p.flow == 1)
        {
            // Flow 1 puts two chords in each bar, so the odd indices are the ones that fall inside
            // the bar.
            EXPECT_EQ (c.offBar, i % 2 == 1) << where();
        }

        // Fixed chords are exempt because they keep their quality at any spice. A NaN spice makes
        // this comparison and the next one false, so neither rule is applied to it.
        if (p.spice < 0.18f && c.spec.hasSuffix && ! c.spec.fixed)
        {
            EXPECT_TRUE (isReducedQuality (c.spec.quality)) << c.spec.quality << where();
        }

        if (p.spice == 0.0f && ! c.spec.hasSuffix)
        {
            EXPECT_TRUE (c.spec.quality == 0 || c.spec.quality == 1) << c.spec.quality << where();
        }
    }

    // Closes the chain of starts: with no gaps and this final end, the chords fill the whole
    // length exactly.
    EXPECT_EQ (end, r.totalBeats);
}

TEST (ProgressionGenerator, DefaultProgressionIsEmptyFourBars)
{
    tv::Progression p;
    EXPECT_TRUE (p.chords.empty());
    EXPECT_EQ (p.totalBeats, 16.0);
    EXPECT_EQ (p.seed, 1);
    EXPECT_EQ (p.mood, 0);
    EXPECT_EQ (p.tonic, 0);
    EXPECT_FALSE (p.minor);
}

// Runs 8 * 4 * 5 * 4 * 200 = 128,000 progressions without locks, keys or overrides. Two of the
// four spices lie below the 0.18 limit in checkInvariants, so the reduction rule is exercised as
// well as the richer chords.
TEST (ProgressionGenerator, PropertySweep)
{
    const float spices[] = { 0.0f, 0.1f, 0.5f, 0.9f };
    juce::Random seeds (20240601);
    int checked = 0;

    for (int mood = 0; mood < 8; ++mood)
        for (int bars : { 2, 4, 8, 16 })
            for (int flow = 0; flow <= 4; ++flow)
                for (auto spice : spices)
                    for (int s = 0; s < 200; ++s)
                    {
                        // Seeds 1 and -1 are tried in each combination; the other 198 are drawn
                        // from the fixed sequence.
                        const auto seed = s < 2 ? (s == 0 ? 1 : -1) : seeds.nextInt();
                        const auto p = params (mood, bars, flow, spice, seed);
                        const auto r = tv::generateProgression (p);
                        SCOPED_TRACE ("mood " + juce::String (mood) + " bars " + juce::String (bars) + " flow " + juce::String (flow)
                                      + " spice " + juce::String (spice) + " seed " + juce::String (seed));
                        checkInvariants (p, r);

                        // Determinism, on a sample to keep the sweep quick.
                        if (s % 8 == 0)
                        {
                            // Repeats the call for 25 of the 200 seeds and expects an identical
                            // result, which would expose state kept between calls.
                            EXPECT_TRUE (sameProgression (r, tv::generateProgression (p)));
                        }

                        // Stops at the first bad progression so that one broken rule does not
                        // print thousands of messages.
                        if (HasFailure())
                            return;

                        ++checked;
                    }

    // Proves that the loops ran in full, so a shortened range or an early exit cannot pass
    // unnoticed.
    EXPECT_EQ (checked, 8 * 4 * 5 * 4 * 200);
}

TEST (ProgressionGenerator, LocksAndOverridesSweep)
{
    juce::Random rng (77);
    // The '#' form lists root offset, quality, bass interval, upper-case flag and numeral:
    // "#5:6:-1:1:IV" is a root five semitones up with quality 6, in root position. Mixed in are
    // plain numerals, blanks, a four-part token, out-of-range numbers and a word that is no chord,
    // so damaged entries have to keep the invariants too.
    const juce::String tokens[] = { "", "#5:6:-1:1:IV", "#0:0:4:1:I", "#7:20:-1:1:V", "#3:9:15:0:iii",
                                    "#5:6:-1:1", "bVI", "iih7", "V/3", "Imaj7/7", "  ", "junk", "#-1:-4:11:1:" };

    for (int i = 0; i < 3000; ++i)
    {
        // Shifting 2 by 0 to 3 yields 2, 4, 8 or 16 bars.
        auto p = params (rng.nextInt (8), 2 << rng.nextInt (4), rng.nextInt (5), rng.nextFloat(), rng.nextInt());
        // Half the runs leave the key at 0, and about half leave the lock off, so the key-list
        // check in checkInvariants still gets its share of cases.
        p.key = rng.nextBool() ? 0 : rng.nextInt (25);
        p.lockTonic = rng.nextBool() ? -1 : rng.nextInt (12);
        p.lockMinor = rng.nextBool();
        p.rhythmSeed = rng.nextBool() ? 0 : rng.nextInt();

        // The count is drawn once, in the initialiser, and gives 0 to 11 entries. Short
        // progressions therefore often receive more overrides than they have chords.
        for (int k = rng.nextInt (12); --k >= 0;)
            p.overrides.push_back (tokens[rng.nextInt ((int) std::size (tokens))]);

        const auto r = tv::generateProgression (p);
        SCOPED_TRACE (i);
        checkInvariants (p, r);
        EXPECT_TRUE (sameProgression (r, tv::generateProgression (p)));

        if (p.lockTonic >= 0)
        {
            const auto& m = tv::moodTable()[(size_t) p.mood];
            const bool modeAvailable = p.lockMinor ? ! m.minorProgressions.empty() : ! m.majorProgressions.empty();

            // A lock holds exactly when the mood has texts in the locked mode. Otherwise the
            // relative key is used: a lock on C major gives (0 + 9) % 12 = 9, A minor, and a lock
            // on A minor gives (9 + 3) % 12 = 0, C major.
            if (modeAvailable)
            {
                EXPECT_EQ (r.minor, p.lockMinor);
                EXPECT_EQ (r.tonic, p.lockTonic);
            }
            else
            {
                EXPECT_NE (r.minor, p.lockMinor);
                EXPECT_EQ (r.tonic, (p.lockTonic + (r.minor ? 9 : 3)) % 12);
            }
        }

        if (HasFailure())
            return;
    }
}

TEST (ProgressionGenerator, KeyChoiceKeepsTheProgressionsMode)
{
    bool sawMinor = false, sawMajor = false;

    for (int seed = 1; seed <= 200; ++seed)
    {
        // C major with MELANCHOLIC: its minor texts play in A minor.
        auto p = params (0, 4, 0, 0.5f, seed);
        // The choice fixes a pair of relative keys and the chosen text picks between them, so the
        // same setting gives tonic 0 or 9 depending on the seed.
        p.key = 1;
        const auto r = tv::generateProgression (p);
        EXPECT_EQ (r.tonic, r.minor ? 9 : 0);
        EXPECT_EQ (r.keyName, juce::String (r.minor ? "A minor" : "C major"));
        (r.minor ? sawMinor : sawMajor) = true;

        // C minor with EUPHORIC, which has only major texts: Eb major.
        p.mood = 1;
        p.key = 13;
        const auto e = tv::generateProgression (p);
        EXPECT_EQ (e.tonic, 3);
        EXPECT_EQ (e.keyName, juce::String ("Eb major"));

        // The key list's Ab minor names itself G# minor (its relative major is B).
        p.mood = 4;
        p.key = 21;
        EXPECT_EQ (tv::generateProgression (p).keyName, juce::String ("G# minor"));
        EXPECT_EQ (tv::keyChoiceNames()[21], juce::String ("Ab minor"));
    }

    // Without these two checks the loop could pass while only one mode ever came up.
    EXPECT_TRUE (sawMinor);
    EXPECT_TRUE (sawMajor);
}

TEST (ProgressionGenerator, KeyNamesUseTheKeysSpelling)
{
    // Keys 1 to 12 are the major keys upwards from C and 13 to 24 the minor ones, so 2 is Db major
    // and 14 is C# minor: the same pitch class with a spelling that depends on the mode. Mood 1
    // has only major and mood 4 only minor texts, which keeps the mode certain for any seed.
    struct Case { int key; int mood; const char* name; };
    const Case cases[] = {
        { 2, 1, "Db major" },  { 7, 1, "Gb major" },  { 6, 1, "F major" },  { 8, 1, "G major" },
        { 14, 4, "C# minor" }, { 16, 4, "Eb minor" }, { 19, 4, "F# minor" }, { 23, 4, "Bb minor" },
        { 18, 4, "F minor" },  { 20, 4, "G minor" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (tv::generateProgression ([&] { auto p = params (c.mood, 4, 0, 0.5f, 3); p.key = c.key; return p; }()).keyName,
                   juce::String (c.name)) << c.key;
}

TEST (ProgressionGenerator, FlatKeysSpellEveryChordWithFlats)
{
    for (int seed = 1; seed <= 100; ++seed)
    {
        auto p = params (1, 8, 1, 0.5f, seed); // EUPHORIC, F major, with passing chords
        p.key = 6;
        const auto r = tv::generateProgression (p);
        ASSERT_EQ (r.keyName, juce::String ("F major"));

        for (const auto& c : r.chords)
        {
            EXPECT_TRUE (c.name.startsWith (tv::noteName (c.rootPc, true))) << c.name;
            // Searches the whole name, so a bass note after a slash must be free of sharps too.
            EXPECT_FALSE (c.name.containsChar ('#')) << c.name;
        }
    }
}

TEST (ProgressionGenerator, FlatNumeralsAreNamedWithFlatsInSharpKeys)
{
    auto p = params (1, 4, 0, 0.0f, 5); // C major, spice 0: no colouring of plain tokens
    p.key = 1;
    // Entries match chords by position, and the empty first one leaves its chord as generated. The
    // last two describe the same root and quality and differ only in the numeral: the flat in
    // "V/bVI" gives Eb7, while "V/vi" gives D#7.
    p.overrides = { "", "bVII", "#3:8:-1:1:V/bVI", "#3:8:-1:1:V/vi" };
    const auto r = tv::generateProgression (p);

    EXPECT_EQ (r.chords[1].name, juce::String ("Bb"));
    EXPECT_EQ (r.chords[1].romanLabel, juce::String ("bVII"));
    EXPECT_EQ (r.chords[2].name, juce::String ("Eb7"));
    EXPECT_EQ (r.chords[3].name, juce::String ("D#7"));
}

TEST (ProgressionGenerator, RomanLabelsMarkDiminishedChords)
{
    auto p = params (1, 4, 0, 0.5f, 5); // EUPHORIC: major texts only, so C major
    p.key = 1;
    p.overrides = { "#11:9:-1:0:vii", "#2:2:-1:0:ii", "#11:21:-1:0:vii", "#7:0:-1:1:V" };
    const auto r = tv::generateProgression (p);

    // Quality 9 gets one mark, qualities 2 and 21 share another, and the plain V gets none. The
    // marks are spelled as UTF-8 bytes and wrapped in CharPointer_UTF8 because the plain char
    // constructor of juce::String expects ASCII.
    EXPECT_EQ (r.chords[0].romanLabel, juce::String (juce::CharPointer_UTF8 ("vii\xc3\xb8")));
    EXPECT_EQ (r.chords[0].name, juce::String ("Bm7b5"));
    EXPECT_EQ (r.chords[1].romanLabel, juce::String (juce::CharPointer_UTF8 ("ii\xc2\xb0")));
    EXPECT_EQ (r.chords[1].name, juce::String ("Ddim"));
    EXPECT_EQ (r.chords[2].romanLabel, juce::String (juce::CharPointer_UTF8 ("vii\xc2\xb0")));
    EXPECT_EQ (r.chords[3].romanLabel, juce::String ("V"));
}

// The '#' form marks a chord as fixed. Quality 6 is not among the reduced qualities, so the two
// lowest spices would change it if the flag were ignored, and the highest could colour it further.
TEST (ProgressionGenerator, FixedChordsIgnoreSpice)
{
    for (auto spice : { 0.0f, 0.1f, 0.5f, 1.0f })
    {
        auto p = params (2, 4, 0, spice, 11);
        p.lockTonic = 0; // C major
        p.lockMinor = false;
        p.overrides = { "#0:6:-1:1:I", "#9:13:-1:0:vi" };
        const auto r = tv::generateProgression (p);

        EXPECT_EQ (r.chords[0].spec.quality, 6);
        EXPECT_TRUE (r.chords[0].spec.fixed);
        EXPECT_EQ (r.chords[0].name, juce::String ("Cmaj7"));
        EXPECT_EQ (r.chords[1].name, juce::String ("Am9"));
    }
}

TEST (ProgressionGenerator, DamagedOverrideTokens)
{
    auto p = params (0, 4, 0, 0.0f, 8);
    p.lockTonic = 0; // C major
    p.lockMinor = false;
    // The same parameters without overrides, as the reference for the entries that must have no
    // effect.
    const auto plain = tv::generateProgression (p);

    // A bass interval beyond the octave means root position, like a negative one.
    p.overrides = { "#0:0:15:1:I", "#7:8:-9:1:V", "#5:6:-1:1", "" };
    const auto r = tv::generateProgression (p);
    EXPECT_EQ (r.chords[0].spec.bassInterval, -1);
    EXPECT_EQ (r.chords[0].name, juce::String ("C"));
    EXPECT_EQ (r.chords[0].bassNote % 12, 0);
    EXPECT_EQ (r.chords[1].spec.bassInterval, -1);
    EXPECT_EQ (r.chords[1].name, juce::String ("G7"));

    // A four-part token and an empty entry leave the generated chords.
    EXPECT_TRUE (sameSpec (r.chords[2].spec, plain.chords[2].spec));
    EXPECT_TRUE (sameSpec (r.chords[3].spec, plain.chords[3].spec));

    // Entries beyond the last chord are ignored.
    p.overrides.assign (40, "#0:0:-1:1:I");
    EXPECT_EQ (tv::generateProgression (p).chords.size(), 4u);
}

TEST (ProgressionGenerator, LockedChordKeepsItsPitchInTheRelativeKey)
{
    // Locked to C major, but DARK has only minor texts: the progression plays in A minor,
    // and a locked Fmaj7 written as IV in C becomes bVI in A minor.
    auto p = params (4, 4, 0, 0.5f, 21);
    p.lockTonic = 0;
    p.lockMinor = false;
    p.overrides = { "#5:6:-1:1:IV", "#0:1:-1:0:i" };
    const auto r = tv::generateProgression (p);

    ASSERT_TRUE (r.minor);
    EXPECT_EQ (r.tonic, 9);
    // The sounding pitch stays and the offset is recomputed: F is 5 above C, and measured from A
    // (9) it is (5 - 9 + 12) % 12 = 8. The second token, on C, becomes (0 - 9 + 12) % 12 = 3 in
    // the same way.
    EXPECT_EQ (r.chords[0].spec.rootOffset, 8);
    EXPECT_EQ (r.chords[0].spec.roman, juce::String ("bVI"));
    EXPECT_EQ (r.chords[0].rootPc, 5);
    EXPECT_EQ (r.chords[0].name, juce::String ("Fmaj7"));
    EXPECT_EQ (r.chords[1].spec.roman, juce::String ("biii")); // lower case follows the token
    EXPECT_EQ (r.chords[1].rootPc, 0);
}

TEST (ProgressionGenerator, OutOfRangeLockTonicMeansNoLock)
{
    for (int seed = 1; seed <= 50; ++seed)
        for (int mood : { 0, 1, 3 })
        {
            auto p = params (mood, 8, 3, 0.5f, seed);
            // Set for the reference run as well, so that only lockTonic differs. An ignored lock
            // must also leave the mode unforced and the fixed override untransposed.
            p.lockMinor = true;
            p.overrides = { "", "#5:6:-1:1:IV" };
            p.lockTonic = -1;
            const auto unlocked = tv::generateProgression (p);

            // Includes the nearest values on both sides of 0 to 11, and the integer limits, where
            // ordinary signed arithmetic would overflow.
            for (int bad : { 12, 13, 99, -2, -12, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
            {
                p.lockTonic = bad;
                EXPECT_TRUE (sameProgression (tv::generateProgression (p), unlocked)) << bad;
            }
        }
}

TEST (ProgressionGenerator, OutOfRangeInputsStaySafe)
{
    // Mood clamps; any key number reduces into a pitch class.
    for (int mood : { -5, 8, 1000 })
        for (int key : { -1, -13, 25, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
        {
            auto p = params (mood, 4, 1, 0.5f, 1234);
            p.key = key;
            const auto r = tv::generateProgression (p);
            // Both 8 and 1000 clamp to the last mood, 7, and -5 to the first.
            EXPECT_EQ (r.mood, mood < 0 ? 0 : 7);
            checkInvariants (p, r);
        }

    // Extreme seeds and a NaN spice.
    for (int32_t seed : { 0, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max() })
    {
        // Every ordered comparison with NaN is false, so the spice rules in checkInvariants drop
        // out here, while timing, pitch ranges, bass and naming are still checked.
        auto p = params (2, 16, 4, std::numeric_limits<float>::quiet_NaN(), seed);
        p.rhythmSeed = seed;
        checkInvariants (p, tv::generateProgression (p));
    }
}

TEST (ProgressionGenerator, SpiceThresholds)
{
    int sevenFlatNine = 0, dominantSevenths = 0;

    for (int seed = 1; seed <= 300; ++seed)
    {
        // DARK's V and V7 chords in a minor key: coloured above 0.6 they become 7b9.
        for (auto spice : { 0.5f, 0.6f, 0.9f })
        {
            const auto r = tv::generateProgression (params (4, 8, 0, spice, seed));

            for (const auto& c : r.chords)
            {
                // Offset 7 is the fifth degree, the only place these counts look at.
                if (c.spec.rootOffset != 7)
                    continue;

                // The value 0.6 itself belongs to the lower side: quality 20 may appear only above
                // it.
                if (spice <= 0.6f)
                {
                    EXPECT_NE (c.spec.quality, 20) << "spice " << spice << " seed " << seed;
                }
                else
                    sevenFlatNine += c.spec.quality == 20 ? 1 : 0;

                dominantSevenths += (spice == 0.5f && c.spec.quality == 8) ? 1 : 0;
            }
        }
    }

    // Minimum counts keep the test meaningful. If V chords became rare, the checks above would
    // pass without having looked at anything.
    EXPECT_GT (sevenFlatNine, 100);
    EXPECT_GT (dominantSevenths, 100);
}

TEST (ProgressionGenerator, SixteenBarFourTokenTextChangesTextAtTheHalf)
{
    int checked = 0;

    for (int seed = 1; seed <= 200; ++seed)
    {
        const auto r = tv::generateProgression (params (1, 16, 0, 0.5f, seed)); // EUPHORIC
        const auto& m = tv::moodTable()[1];
        // This mood has only major texts, so the progression index points straight into the major
        // list.
        const auto text = tv::splitTokens (m.majorProgressions[(size_t) r.progressionIndex]);

        std::vector<juce::String> romans;
        for (const auto& c : r.chords)
            romans.push_back (c.spec.roman);

        // Flow 0 gives one chord per bar, so index 8 is the start of the second half.
        ASSERT_EQ (romans.size(), 16u);

        if (text.size() == 8)
        {
            // Eight tokens play through; the text repeats in the second half.
            for (size_t i = 0; i < 7; ++i)
                EXPECT_EQ (romans[i], romans[i + 8]) << "seed " << seed;
            continue;
        }

        // Four tokens: the first half repeats A, the second half plays another text of the
        // mode from its start (the last chord may be a turnaround).
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ (romans[i], romans[i + 4]);

        bool matchesAnotherText = false;
        for (size_t t = 0; t < m.majorProgressions.size(); ++t)
        {
            const auto other = tv::splitTokens (m.majorProgressions[t]);
            // The text of the first half does not count as a match, so a second half that merely
            // repeats it fails.
            if ((int) t == r.progressionIndex)
                continue;

            bool same = true;
            // Wraps a four-token text: positions 4 to 6 are compared with its tokens 0 to 2 again.
            for (size_t i = 0; i < 7; ++i)
                same = same && tv::parseChordToken (other[i % other.size()]).roman == romans[8 + i];
            matchesAnotherText = matchesAnotherText || same;
        }

        EXPECT_TRUE (matchesAnotherText) << "seed " << seed;
        ++checked;
    }

    // Requires that enough seeds picked a four-token text; the eight-token ones leave the loop
    // early and are not counted.
    EXPECT_GT (checked, 50);
}

TEST (ProgressionGenerator, PhrasesRestartTheText)
{
    for (int flow : { 3, 4 })
        for (int seed = 1; seed <= 200; ++seed)
        {
            const auto r = tv::generateProgression (params (5, 8, flow, 0.5f, seed)); // HOPEFUL, two phrases

            // Eight bars are 32 beats, so the second phrase begins at beat 16. These flows may
            // shift its first chord, hence the tolerance: a start of 15.5 is 0.5 away and counts.
            // Numerals are compared because the colouring of the two chords can differ.
            for (const auto& c : r.chords)
                if (c.start > 0.0 && std::abs (c.start - 16.0) <= 0.75)
                {
                    EXPECT_EQ (c.spec.roman, r.chords[0].spec.roman) << "flow " << flow << " seed " << seed;
                }
        }
}

TEST (ProgressionGenerator, PlainOverrideReplacesTheChordButNotTheRhythm)
{
    for (int seed = 1; seed <= 100; ++seed)
    {
        auto p = params (0, 8, 3, 0.5f, seed);
        const auto plain = tv::generateProgression (p);
        // A single entry touches only the first chord. Equal starts and lengths afterwards show
        // that an override does not disturb how the slots are laid out.
        p.overrides = { "bVI" };
        const auto rerolled = tv::generateProgression (p);

        ASSERT_EQ (plain.chords.size(), rerolled.chords.size());
        for (size_t i = 0; i < plain.chords.size(); ++i)
        {
            EXPECT_EQ (plain.chords[i].start, rerolled.chords[i].start);
            EXPECT_EQ (plain.chords[i].length, rerolled.chords[i].length);
        }

        EXPECT_EQ (rerolled.chords[0].spec.rootOffset, 8);
        EXPECT_EQ (rerolled.chords[0].spec.roman, juce::String ("bVI"));
        // A plain numeral is not fixed, unlike the '#' form, so spice still applies to it.
        EXPECT_FALSE (rerolled.chords[0].spec.fixed);
    }
}

TEST (ProgressionGenerator, RhythmSeedAloneDecidesTheSlots)
{
    for (int seed = 1; seed <= 50; ++seed)
    {
        auto a = params (6, 16, 4, 0.5f, seed);
        // Both runs share this rhythm seed while their main seeds differ by 1000. Comparing starts
        // is enough, since each chord lasts until the next one begins.
        a.rhythmSeed = 777;
        auto b = a;
        b.seed = seed + 1000;

        const auto ra = tv::generateProgression (a);
        const auto rb = tv::generateProgression (b);
        ASSERT_EQ (ra.chords.size(), rb.chords.size());
        for (size_t i = 0; i < ra.chords.size(); ++i)
            EXPECT_EQ (ra.chords[i].start, rb.chords[i].start);
    }
}

TEST (ProgressionGenerator, PinnedVoicings)
{
    // Regression anchors for the notes: voicing search, voice leading, doublings and bass.
    struct Chord { const char* name; const char* label; std::vector<int32_t> notes; size_t voicingFrom; int bass; };
    struct Case { int mood, bars, flow; int32_t seed; const char* keyName; std::vector<Chord> chords; };
    const Case cases[] = {
        { 2, 4, 1, 12345, "A major", {
            { "C#m7",  "iii",   { 49, 56, 68, 71, 73, 76, 85 }, 2, 37 },
            { "C#6",   "V/vi",  { 49, 56, 68, 70, 73, 77, 85 }, 2, 37 },
            { "F#m9",  "vi",    { 54, 61, 66, 69, 76, 80, 85 }, 2, 42 },
            { "Dm6",   "iv",    { 50, 57, 65, 69, 74, 83, 86 }, 2, 38 },
            { "Dmaj9", "IV",    { 50, 57, 66, 69, 74, 76, 85 }, 2, 38 },
            { "Dm6",   "iv",    { 50, 57, 65, 69, 74, 83, 86 }, 2, 38 },
            { "Dm6",   "iv",    { 50, 57, 65, 69, 74, 83, 86 }, 2, 38 },
            { "G#",    "V/iii", { 56, 63, 68, 72, 75, 80 }, 2, 44 },
        } },
        { 0, 16, 0, 777, "C major", {
            { "Fadd9",   "IV", { 53, 60, 67, 69, 77 }, 1, 41 },
            { "Cadd9/E", "I",  { 48, 55, 60, 67, 74, 76 }, 2, 40 },
            { "Gadd9",   "V",  { 55, 59, 67, 69, 74 }, 1, 43 },
            { "Am7",     "vi", { 57, 60, 67, 69, 76 }, 1, 45 },
            { "F",       "IV", { 53, 60, 69, 77 }, 1, 41 },
            { "C/E",     "I",  { 48, 55, 60, 67, 72, 76 }, 2, 40 },
            { "G",       "V",  { 55, 59, 67, 74, 79 }, 1, 43 },
            { "Am",      "vi", { 57, 60, 69, 76, 81 }, 1, 45 },
        } },
        { 3, 8, 3, 99, "A minor", {
            { "A5",     "i",   { 52, 57, 69 }, 0, 33 },
            { "Em",     "v",   { 52, 59, 67 }, 0, 28 },
            { "F",      "bVI", { 53, 60, 69 }, 0, 29 },
            { "C",      "bIII", { 52, 60, 67 }, 0, 36 },
        } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mood " + juce::String (c.mood) + " seed " + juce::String (c.seed));
        const auto r = tv::generateProgression (params (c.mood, c.bars, c.flow, 0.5f, c.seed));
        EXPECT_EQ (r.keyName, juce::String (c.keyName));
        // A case may pin only the opening chords, as the 16-bar one does with its first eight, so
        // the result may be longer but not shorter.
        ASSERT_GE (r.chords.size(), c.chords.size());

        for (size_t i = 0; i < c.chords.size(); ++i)
        {
            const auto& expected = c.chords[i];
            const auto& chord = r.chords[i];
            SCOPED_TRACE (expected.name);
            EXPECT_EQ (chord.name, juce::String (expected.name));
            EXPECT_EQ (chord.romanLabel, juce::String (expected.label));
            EXPECT_EQ (chord.notes, expected.notes);
            EXPECT_EQ (chord.voicing, std::vector<int32_t> (expected.notes.begin() + (long) expected.voicingFrom, expected.notes.end()));
            EXPECT_EQ (chord.bassNote, expected.bass);
        }
    }
}

TEST (ProgressionGenerator, PinnedRhythmsAndNames)
{
    // Regression anchors across moods, lengths, flows, spice, locks and overrides:
    // chord starts and names depend on every seed formula and every draw.
    struct Case { int mood, key, bars, flow; float spice; int32_t seed; int lockTonic; bool lockMinor; int32_t rhythmSeed;
                  // The cases fill these fields by position, so a new field in the middle would
                  // shift all the values after it. The expected text lists each chord as start,
                  // colon and name, separated by spaces.
                  std::vector<juce::String> overrides; const char* keyName; const char* chords; };
    const Case cases[] = {
        { 0, 0, 16, 0, 0.5f, 777, -1, false, 0, {}, "C major",
          "0:Fadd9 4:Cadd9/E 8:Gadd9 12:Am7 16:F 20:C/E 24:G 28:Am 32:Fmaj7 36:G 40:Em(add9) 44:Am(add9) 48:Fmaj7 52:Gsus2 56:Em9 60:Am" },
        { 2, 0, 16, 1, 0.9f, 424242, -1, false, 0, {}, "C# minor",
          "0:C#m9 2:F#sus4 4:F#add9 6:Badd9 8:C#m9 10:E6 12:F#6 14:G#7b9 16:C#m9 18:F#sus4 20:F#maj7 22:F#maj7/A# "
          "24:C#m9 26:F#sus4 28:F#6 30:B6 32:C#m9 34:G#m11 36:Amaj9 38:Amaj9/Db 40:Emaj7 42:Emaj7/Ab 44:F#maj7 "
          "46:F#maj9/A# 48:C#m9 50:Emaj9 52:Amaj9 54:Amaj9/Db 56:Emaj9 58:C#maj9 60:F#maj7#11 62:F#" },
        { 3, 0, 8, 3, 0.5f, 99, -1, false, 0, {}, "A minor",
          "0:A5 6:Em 8:F 14:C 16:Am 19:Am/C 22:C7b9 26:C7b9/E 29:Bb" },
        { 4, 0, 8, 4, 0.6f, 2024, -1, false, 0, {}, "G minor",
          "0:Eb 3.5:D 7.25:Cm 11.5:Gm 14:Bb7 15.5:Ebmaj7 19.5:D7 23.5:Cm9 27.5:Gm(maj7) 30:Bb7" },
        { 6, 9, 16, 4, 0.75f, -5, -1, false, 123, {}, "Ab major",
          "0:Dbmaj7 3.5:Cm7 6:F7 7.5:Bbm7 11.5:Abmaj7 15.5:Dbmaj7 19.5:Cm7 22:F7 23.5:Bbm7 27.5:Abmaj7 31.5:Abmaj9 "
          "35.5:Cm7 38:C7 39.5:Fm9 43.5:Eb7sus4 47.5:Abmaj9 51.5:Cm7 54:C7 55.5:Fm9 59.5:Bbm9" },
        { 7, 0, 2, 3, 0.1f, 31337, 2, true, 0, {}, "D minor", "0:Dm 4:G 6:A" },
        { 5, 0, 8, 2, 0.0f, 8, -1, false, 0, { "", "#2:7:-1:0:ii" }, "C major", "0:C 8:Dm7 16:F 24:Dm" },
        { 1, 13, 4, 1, 1.0f, 2147483647, -1, false, 0, {}, "Eb major",
          "0:Ab 2:Abadd9/C 4:Ebadd9 6:Fadd9 8:Bbadd9 10:Gadd9 12:Cm7 14:Gm7" },
    };

    for (const auto& c : cases)
    {
        auto p = params (c.mood, c.bars, c.flow, c.spice, c.seed);
        p.key = c.key;
        p.lockTonic = c.lockTonic;
        p.lockMinor = c.lockMinor;
        p.rhythmSeed = c.rhythmSeed;
        p.overrides = c.overrides;
        const auto r = tv::generateProgression (p);

        juce::StringArray chords;
        // Whole beats must print without decimals and others as 3.5 or 7.25, because the text is
        // compared literally.
        for (const auto& chord : r.chords)
            chords.add (juce::String (chord.start) + ":" + chord.name);

        SCOPED_TRACE ("mood " + juce::String (c.mood) + " seed " + juce::String (c.seed));
        EXPECT_EQ (r.keyName, juce::String (c.keyName));
        EXPECT_EQ (chords.joinIntoString (" "), juce::String (c.chords));
    }
}
TEST (ProgressionGenerator, SweepFingerprint)
{
    // Saved projects store only seeds, so every run on every platform must give the same
    // bits. This fingerprint covers 1,600 progressions across all moods, lengths, flows and
    // spice amounts; it changes with any draw, weight or threshold. Update it only for a
    // deliberate change of the generator, after reviewing the golden cases.
    uint64_t hash = 1469598103934665603ull;
    // Feeds the eight bytes of a value, lowest first, through the xor and multiply steps used by
    // FNV-1a. Taking bytes by shifting makes the result independent of the machine's byte order,
    // and multiplying after each byte makes the order of the values count.
    const auto mix = [&hash] (int64_t v)
    {
        for (int b = 0; b < 8; ++b)
        {
            hash ^= (uint64_t) ((v >> (8 * b)) & 0xff);
            hash *= 1099511628211ull;
        }
    };

    // One seed is drawn per progression in loop order, so adding or removing a value in any loop
    // below shifts the later seeds and changes the hash.
    juce::Random seeds (99);

    for (int mood = 0; mood < 8; ++mood)
        for (int bars : { 2, 4, 8, 16 })
            for (int flow = 0; flow <= 4; ++flow)
                for (auto spice : { 0.1f, 0.55f, 0.95f })
                    for (int s = 0; s < 3; ++s)
                    {
                        const auto r = tv::generateProgression (params (mood, bars, flow, spice, seeds.nextInt()));
                        mix (r.tonic);
                        mix (r.minor);
                        mix (r.progressionIndex);

                        for (const auto& c : r.chords)
                        {
                            // Times are counted in quarter beats to mix whole numbers: 7.25
                            // becomes 29.
                            mix ((int64_t) (c.start * 4.0));
                            mix ((int64_t) (c.length * 4.0));
                            mix (c.spec.quality);
                            mix (c.spec.bassInterval);
                            mix (c.rootPc);
                            mix (c.bassNote);
                            mix (c.offBar);

                            for (auto n : c.notes)
                                mix (n);

                            // The size is enough here, because doublings lie below the voicing:
                            // the voicing is the upper end of the notes already mixed in.
                            mix ((int64_t) c.voicing.size());
                            // Hashing the texts makes a change of spelling show up even when the
                            // notes stay the same.
                            mix ((int64_t) c.name.hashCode64());
                            mix ((int64_t) c.romanLabel.hashCode64());
                        }
                    }

    // A mismatch says only that something moved; the pinned cases are the place to see which
    // chord, note or start it was.
    EXPECT_EQ (hash, 0xb02afcee5629ca31ull);
}

} // namespace
