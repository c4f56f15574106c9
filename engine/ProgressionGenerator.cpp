/*
 * Builds a complete chord progression from one set of parameters. A progression text and a tonic
 * are chosen first, the rhythm then supplies time slots, and each slot receives a chord spec that
 * is either a main chord from the text or a passing chord. A turnaround and the user's overrides
 * may replace specs before each one is given its final quality, voiced and named. Separate
 * generators, seeded from the parameters, serve the separate decisions, so equal parameters repeat
 * the result and extra draws in one stage do not shift another. Chords must be built in order,
 * since each voicing starts from the one before.
 */
#include "engine/ProgressionGenerator.h"

#include "engine/ChordRhythm.h"
#include "engine/ChordTokens.h"
#include "engine/MoodTable.h"
#include "engine/PassingChords.h"
#include "engine/Voicing.h"

#include <algorithm>
#include <cmath>

namespace tv
{

namespace
{
/** Most slots a progression keeps: a 16-bar "1/2 BAR" progression. */
constexpr size_t maxChords = 32;

/** Lowest MIDI note at or above floor with the given pitch class. */
int32_t lowestNoteAtOrAbove (int32_t floor, int32_t pitchClass)
{
    // For floor 36 and pitch class 2 the remainder is 2, which gives note 38.
    return floor + posMod ((int64_t) pitchClass - floor, 12);
}

/** Tonic of the relative key in the progression's own mode. */
int32_t relativeTonic (int32_t tonic, bool progressionIsMinor)
{
    // The tonic passed in belongs to the opposite mode. C major (0) becomes 9 for a minor
    // progression, and A minor (9) becomes 0 for a major one.
    return posMod ((int64_t) tonic + (progressionIsMinor ? 9 : 3), 12);
}

/** Without spice, chords fall back to their plain triad. */
int32_t reduceToTriad (int32_t quality)
{
    // Qualities not listed, such as the suspended 5, pass through unchanged.
    switch (quality)
    {
        case 1: case 7: case 11: case 13: case 15: case 18: case 22: return 1;
        case 6: case 8: case 10: case 12: case 14: case 17: case 19: case 20: return 0;
        case 9: return 2;
        default: return quality;
    }
}

/** The spice step for one chord; draws exactly two values on the chord's own generator. */
int32_t spiceQuality (const ChordSpec& spec, float spice, bool minor, const Mood& mood, juce::Random& rng)
{
    // Kept so that a slash chord which drew a suspended or power quality can go back: a plain
    // major triad then becomes 10, any other chord its own q0.
    const auto q0 = spec.quality;
    const auto x = rng.nextFloat();
    const auto j = rng.nextInt (64);
    auto quality = q0;

    if (spice < 0.18f && spec.hasSuffix)
    {
        quality = reduceToTriad (q0);
    }
    else if (x < spice * 0.9f)
    {
        // The order of the branches matters: the minor-key dominant is tested first, otherwise its
        // plain triad would take a quality from the mood's major list. Spice 0.5 lets about 45
        // percent of the chords reach this chain.
        if (spec.rootOffset == 7 && (quality == 0 || quality == 8) && minor)
            quality = spice > 0.6f ? 20 : 8; // the minor-key dominant gets its leading-tone pull
        else if (quality == 0 && ! mood.majorTriadQualities.empty())
            quality = mood.majorTriadQualities[(size_t) j % mood.majorTriadQualities.size()];
        else if (quality == 1 && ! mood.minorTriadQualities.empty())
            quality = mood.minorTriadQualities[(size_t) j % mood.minorTriadQualities.size()];
        else if (spice > 0.75f)
            quality = quality == 6 ? 12 : quality == 7 ? 13 : quality == 8 ? 19 : quality;
    }

    // A slash bass under a suspended or power chord would blur what the bass implies.
    if (spec.bassInterval >= 0 && (quality == 4 || quality == 5 || quality == 23))
        quality = q0 == 0 ? 10 : q0;

    return quality;
}

// The sign follows the final quality rather than the spec's, so a half-diminished chord reduced to
// a triad shows the diminished sign.
juce::String romanLabelFor (const juce::String& roman, int32_t quality)
{
    if (quality == 2 || quality == 21)
        return roman + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));

    if (quality == 9)
        return roman + juce::String (juce::CharPointer_UTF8 ("\xc3\xb8"));

    return roman;
}

struct TextChoice
{
    // The value stored in Progression::progressionIndex; indices from the size of the major list
    // upwards mean minor.
    int32_t index = 0;       ///< into the major list followed by the minor list
    bool minor = false;
    std::vector<juce::String> tokensA;
    std::vector<juce::String> tokensB;
};

/** Chooses the progression text and varies it; every draw on the main generator
    up to the turnaround happens here, in order. */
TextChoice chooseText (const Mood& mood, int32_t lockTonic, bool lockMinor, juce::Random& mainRng)
{
    const auto nMaj = (int) mood.majorProgressions.size();
    const auto nMin = (int) mood.minorProgressions.size();

    // The draw covers both lists even when a key is locked, and the result is then folded into the
    // locked mode, so the lock does not change how many values this step uses. With 5 major and 3
    // minor texts, a draw of 6 becomes 1 under a major lock and 5 under a minor one. At least one
    // text must exist.
    auto p = mainRng.nextInt (nMaj + nMin);

    if (lockTonic >= 0)
    {
        if (lockMinor && nMin > 0)
            p = nMaj + (p % nMin);
        else if (! lockMinor && nMaj > 0)
            p = p % nMaj;
    }

    TextChoice choice;
    choice.index = p;
    choice.minor = p >= nMaj;

    const auto& list = choice.minor ? mood.minorProgressions : mood.majorProgressions;
    const auto position = choice.minor ? p - nMaj : p;
    auto& a = choice.tokensA;
    a = splitTokens (list[(size_t) position]);

    // Swaps the two halves of a four-chord text. The draw happens only for that length, so the
    // text's length affects which values later steps receive.
    if (a.size() == 4 && mainRng.nextFloat() < 0.3f)
        a = { a[2], a[3], a[0], a[1] };

    const auto& subs = choice.minor ? mood.minorSubstitutions : mood.majorSubstitutions;

    if (! subs.empty() && mainRng.nextFloat() < 0.3f)
    {
        const auto& substitute = subs[(size_t) mainRng.nextInt ((int) subs.size())];

        // The first chord states the key, so it is never substituted.
        if (a.size() > 1)
            a[(size_t) (mainRng.nextInt ((int) a.size() - 1) + 1)] = substitute;
    }

    // With a single text in the list, the second section repeats the varied first one.
    choice.tokensB = a;
    const auto n = (int) list.size();

    if (n >= 2)
    {
        // Draws among the other n - 1 texts and steps over the current one. With n = 4 and
        // position 1, draws 0, 1, 2 select texts 0, 2, 3.
        const auto g = mainRng.nextInt (n - 1);
        choice.tokensB = splitTokens (list[(size_t) (g < position ? g : g + 1)]);
    }

    return choice;
}

int32_t chooseTonic (const GenParams& params, int32_t lockTonic, bool minor, const Mood& mood, int64_t s)
{
    // The locked mode can differ from the text's mode when the mood has no text in the locked one;
    // the relative key then keeps the same scale.
    if (lockTonic >= 0)
        return params.lockMinor != minor ? relativeTonic (lockTonic, minor) : lockTonic;

    // Zero leaves the key free, 1 to 12 are major tonics and higher values are minor ones. Key 22
    // is A minor: 21 mod 12 gives 9.
    if (params.key != 0)
    {
        const auto t = posMod ((int64_t) params.key - 1, 12);
        const bool keyMinor = params.key > 12;
        // The progression keeps its own mode and plays in the relative key.
        return keyMinor != minor ? relativeTonic (t, minor) : t;
    }

    juce::Random keyRng (s * 104729 + 7);
    const auto& keys = minor ? mood.minorKeys : mood.majorKeys;

    if (keys.empty())
        return keyRng.nextInt (12);

    return keys[(size_t) keyRng.nextInt ((int) keys.size())];
}

bool isFlatKey (int32_t tonic, bool minor)
{
    // Minor keys are spelt like their relative major: D minor (2) maps to 5, F major, and uses
    // flats.
    const auto r = minor ? relativeTonic (tonic, false) : tonic;
    return r == 1 || r == 3 || r == 5 || r == 6 || r == 8 || r == 10;
}

// Returns exactly one spec per slot, in slot order; generateProgression later pairs the two lists
// by index.
std::vector<ChordSpec> fillSlots (const std::vector<ChordSlot>& slots,
                                  bool allMainChords,
                                  const GenParams& params,
                                  const TextChoice& text,
                                  int32_t moodIndex,
                                  int64_t s)
{
    const bool useB = params.bars >= 16 && text.tokensA.size() == 4;
    const bool phraseMode = params.flow == 3 || params.flow == 4;
    const double phraseBeats = params.bars >= 4 ? 16.0 : 8.0;

    juce::Random passingRng (s * 2909 + 5);
    std::vector<ChordSpec> specs;
    size_t position = 0;
    bool inB = false;
    int previousPhrase = -1;

    for (const auto& slot : slots)
    {
        // Rounded to a sixteenth and moved 0.75 later, so a pushed chord still
        // counts in the phrase it anticipates.
        const auto phrase = (int) ((roundHalfAway (slot.start * 4.0) * 0.25 + 0.75) / phraseBeats);

        // The second section starts halfway, at two beats per bar of length, with the same 0.75
        // allowance. In 16 bars the middle is beat 32, and a chord pushed to 31.5 already belongs
        // to it.
        if (useB && ! inB && slot.start + 0.75 >= params.bars * 2.0)
        {
            inB = true;
            position = 0;
        }

        if (phraseMode && phrase != previousPhrase)
            position = 0;

        previousPhrase = phrase;

        const auto& tokens = inB ? text.tokensB : text.tokensA;
        const auto& token = tokens[position % tokens.size()];

        // The empty test makes the first slot a main chord, so specs.back() below has an element
        // to read.
        if (allMainChords || slot.onBar || params.flow == 2 || specs.empty())
        {
            specs.push_back (parseChordToken (token));
            ++position;
        }
        else
        {
            // Reads the token without advancing position, so the next main slot plays the chord
            // this one leads into, unless a phrase or section restart resets position first.
            specs.push_back (makePassingChord (parseChordToken (token), specs.back(), moodIndex, text.minor, passingRng));
        }
    }

    return specs;
}

// Overrides match slots by index. An empty entry or an unreadable '#' entry keeps the generated
// chord, and surplus entries are ignored. Neighbouring passing chords are not chosen again.
void applyOverrides (std::vector<ChordSpec>& specs, const std::vector<juce::String>& overrides, int32_t lockTonic, int32_t tonic)
{
    const auto count = std::min (specs.size(), overrides.size());

    for (size_t i = 0; i < count; ++i)
    {
        const auto& entry = overrides[i];

        if (entry.startsWithChar ('#'))
        {
            auto spec = parseOverrideToken (entry);

            if (! spec.has_value())
                continue;

            // With a lock on A minor (9) and a tonic of 0, an override at offset 0 moves to 9 and
            // still sounds as A. Its numeral is rewritten to match the new offset.
            if (lockTonic >= 0 && lockTonic != tonic)
            {
                // The locked chord keeps its absolute pitch in the shifted key.
                spec->rootOffset = posMod ((int64_t) lockTonic - tonic + spec->rootOffset + 24, 12);
                spec->roman = romanForOffset (spec->rootOffset, ! spec->upperCase);
            }

            specs[i] = *spec;
        }
        else if (entry.isNotEmpty())
        {
            specs[i] = parseChordToken (entry);
        }
    }
}

// Reads previousVoicing as the starting point for this chord and replaces it with the new voicing,
// so the caller must go through the chords in order.
ChordEvent buildChord (const ChordSpec& spec,
                       const ChordSlot& slot,
                       int index,
                       const GenParams& params,
                       const Mood& mood,
                       int32_t tonic,
                       bool minor,
                       bool flatKey,
                       int64_t s,
                       std::vector<int32_t>& previousVoicing)
{
    ChordEvent chord;
    chord.spec = spec;
    chord.start = slot.start;
    chord.length = slot.length;
    chord.offBar = ! slot.onBar;

    if (! spec.fixed)
    {
        // Seeded from the seed and the index, so a fixed chord that skips this step leaves the
        // draws of the other chords alone.
        juce::Random chordRng (s * 31 + (int64_t) (int32_t) (index * 977) + 3);
        chord.spec.quality = spiceQuality (spec, params.spice, minor, mood, chordRng);
    }

    const auto quality = chord.spec.quality;
    const auto& qualityEntry = chordQuality (quality);
    chord.rootPc = posMod ((int64_t) chord.spec.rootOffset + tonic, 12);

    std::vector<int32_t> pitchClasses;
    for (auto interval : qualityEntry.intervals)
    {
        // Intervals beyond an octave fold back, 14 becoming 2, and a repeated pitch class is
        // entered once.
        const auto pc = posMod ((int64_t) chord.rootPc + interval, 12);
        if (! containsValue (pitchClasses, pc))
            pitchClasses.push_back (pc);
    }

    // A negative bassInterval means no slash bass, and the root is used.
    const auto bassPc = posMod ((int64_t) juce::jmax (0, chord.spec.bassInterval) + chord.rootPc, 12);
    chord.bassNote = lowestNoteAtOrAbove (mood.bassFloor, bassPc);

    juce::Random voicingRng (s * 13 + (int64_t) (int32_t) (index * 101));
    chord.voicing = voiceChord (pitchClasses, chord.rootPc, previousVoicing, mood, voicingRng);
    // Taken before the low doublings are added, so these do not influence the next chord's
    // voicing.
    previousVoicing = chord.voicing;
    chord.notes = chord.voicing;

    // Doublings go into notes but not into voicing; renderArp relies on that difference to hold
    // them under the moving pattern.
    if (mood.lowRootDoubling && ! chord.voicing.empty())
    {
        const auto low = lowestNoteAtOrAbove (mood.bassFloor, chord.rootPc);
        const auto lowestVoiced = chord.voicing.front();
        const bool hasFifth = containsValue (qualityEntry.intervals, 7);

        std::vector<int32_t> doublings { low + 12 };
        // The fifth is added only when it lies more than two semitones below the voicing. With low
        // = 36 it is note 55: a voicing starting on 60 gets 48 and 55, one starting on 57 only 48.
        if (hasFifth && low + 19 < lowestVoiced - 2)
            doublings.push_back (low + 19);

        for (auto note : doublings)
            if (note < lowestVoiced && ! containsValue (chord.notes, note))
                chord.notes.push_back (note);

        // Ascending order matters to renderStrum, which delays and softens each note by its
        // position in this list.
        std::sort (chord.notes.begin(), chord.notes.end());
    }

    const auto& roman = chord.spec.roman;
    // A flattened numeral, or a dominant of one, is spelt with flats even in a sharp key.
    const bool flats = flatKey || roman.startsWith ("b") || roman.startsWith ("V/b");
    chord.name = noteName (chord.rootPc, flats) + qualityEntry.suffix;

    if (chord.spec.bassInterval >= 0)
        chord.name += "/" + noteName (bassPc, flats);

    chord.romanLabel = romanLabelFor (roman, quality);
    return chord;
}
} // namespace

Progression generateProgression (const GenParams& params)
{
    const auto moodIndex = juce::jlimit (0, (int) moodTable().size() - 1, (int) params.mood);
    const auto& mood = moodTable()[(size_t) moodIndex];
    const auto s = seedAsUnsigned (params.seed);
    // A rhythm seed of 0 follows the main seed. Only the rhythm generator uses r, so changing it
    // keeps the text and key.
    const auto r = params.rhythmSeed != 0 ? seedAsUnsigned (params.rhythmSeed) : s;

    // A damaged saved project can carry any number here; only a real pitch class locks.
    const auto lockTonic = (params.lockTonic >= 0 && params.lockTonic <= 11) ? params.lockTonic : -1;

    Progression result;
    result.mood = moodIndex;
    result.seed = params.seed;

    // Shared by chooseText and the turnaround below, so an added or removed draw in the first
    // changes the second.
    juce::Random mainRng (s * 7919 + 13);
    const auto text = chooseText (mood, lockTonic, params.lockMinor, mainRng);
    result.progressionIndex = text.index;
    result.minor = text.minor;

    const auto tonic = chooseTonic (params, lockTonic, text.minor, mood, s);
    const bool flatKey = isFlatKey (tonic, text.minor);
    result.tonic = tonic;
    result.keyName = noteName (tonic, flatKey) + (text.minor ? " minor" : " major");

    juce::Random rhythmRng (r * 6151 + (int64_t) params.flow * 31 + params.bars);
    bool allMainChords = false;
    auto slots = makeChordRhythm (params.bars, params.flow, rhythmRng, allMainChords);

    // Must come before fillSlots, which makes one spec for each remaining slot.
    if (slots.size() > maxChords)
        slots.resize (maxChords);

    auto specs = fillSlots (slots, allMainChords, params, text, moodIndex, s);

    const auto& subs = text.minor ? mood.minorSubstitutions : mood.majorSubstitutions;

    if (params.bars >= 8 && ! subs.empty())
    {
        // The chance is drawn before the slot is tested. Only a last chord of two beats or more is
        // replaced.
        if (mainRng.nextFloat() < 0.6f && ! slots.empty() && slots.back().length >= 2.0)
            specs.back() = parseChordToken (subs[(size_t) mainRng.nextInt ((int) subs.size())]);
    }

    // Comes after the turnaround so that the user's chord wins in the last slot too.
    applyOverrides (specs, params.overrides, lockTonic, tonic);

    std::vector<int32_t> previousVoicing;
    result.chords.reserve (specs.size());

    for (size_t i = 0; i < specs.size(); ++i)
        result.chords.push_back (buildChord (specs[i], slots[i], (int) i, params, mood, tonic, text.minor, flatKey, s, previousVoicing));

    result.totalBeats = params.bars * 4.0;
    return result;
}

} // namespace tv
