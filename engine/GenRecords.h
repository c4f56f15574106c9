#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tv
{

/** Everything one generation depends on. Built afresh by the processor for
    every generation; only generateProgression reads it. */
struct GenParams
{
    int32_t mood = 0;               ///< mood table index 0..7
    int32_t key = 0;                ///< 0 automatic, 1..12 major on pc key-1, 13..24 minor on pc key-13
    int32_t bars = 4;               ///< 2, 4, 8 or 16 bars of four beats
    int32_t flow = 0;               ///< chord-change rhythm 0..4
    float spice = 0.5f;             ///< chord colouring amount 0..1
    int32_t seed = 1;               ///< chord seed, used as an unsigned 32-bit number
    std::vector<juce::String> overrides; ///< per-slot override token, "" = none
    int32_t lockTonic = -1;         ///< tonic pitch class to keep, -1 none
    bool lockMinor = false;         ///< mode that goes with lockTonic (true = minor)
    int32_t rhythmSeed = 0;         ///< seed of the chord-change rhythm, 0 = use seed
};

/** One chord as a roman-numeral token describes it, relative to the tonic. */
struct ChordSpec
{
    int32_t rootOffset = 0;         ///< semitones above the tonic, 0..11
    int32_t quality = 0;            ///< chord-quality table index 0..23
    int32_t bassInterval = -1;      ///< slash bass above the root 0..11, -1 root position
    juce::String roman;             ///< numeral as written, with accidental, no suffix
    bool upperCase = true;          ///< numeral written in upper case
    bool hasSuffix = false;         ///< token carried a quality suffix
    bool fixed = false;             ///< came from a "#" override token; spice leaves it alone
};

/** One chord of a Progression. */
struct ChordEvent
{
    ChordSpec spec;                 ///< quality is the final one after spice
    int32_t rootPc = 0;             ///< (rootOffset + tonic) mod 12
    std::vector<int32_t> notes;     ///< played MIDI notes ascending: voicing + low root doublings
    std::vector<int32_t> voicing;   ///< upper voicing alone, ascending
    int32_t bassNote = 36;          ///< MIDI note of the bass
    double start = 0.0;             ///< beats from the progression start
    double length = 4.0;            ///< beats
    bool offBar = false;            ///< slot not on a bar line (passing-chord slot)
    juce::String name;              ///< e.g. "Dbmaj7/F"
    juce::String romanLabel;        ///< e.g. "vii°", "iiø"
};

/** The result of one generation. Immutable once returned. */
struct Progression
{
    int32_t mood = 0;
    int32_t tonic = 0;              ///< pitch class 0..11
    bool minor = false;
    juce::String keyName;           ///< e.g. "Db major", "F# minor"
    std::vector<ChordEvent> chords; ///< time order, at most 32
    double totalBeats = 16.0;       ///< bars * 4
    int32_t progressionIndex = 0;   ///< index into major list followed by minor list
    int32_t seed = 1;               ///< GenParams::seed, copied
};

/** One note of a note list. Lists from renderNotes are sorted by start, then
    non-melody before melody notes, then MIDI note ascending. */
struct NoteEv
{
    double start = 0.0;             ///< beats
    double length = 0.0;            ///< beats
    int32_t note = 60;              ///< MIDI note number
    float velocity = 0.8f;          ///< 0..1 (rendering keeps 0.05..1)
    int32_t chordIndex = 0;         ///< index into Progression::chords
    bool isBass = false;
    bool isMelody = false;
};

/** A seed taken as an unsigned 32-bit number, widened to 64 bits, as every
    generator seed formula uses it. */
inline int64_t seedAsUnsigned (int32_t seed) noexcept
{
    return (int64_t) (uint32_t) seed;
}

/** Non-negative modulo, for pitch-class arithmetic on any input. */
inline int32_t posMod (int64_t value, int32_t modulus) noexcept
{
    auto r = (int32_t) (value % modulus);
    return r < 0 ? r + modulus : r;
}

/** True when value is an element of list. */
inline bool containsValue (const std::vector<int32_t>& list, int32_t value)
{
    return std::find (list.begin(), list.end(), value) != list.end();
}

/** Rounds halves away from zero, unlike juce::roundToInt. */
inline double roundHalfAway (double value) noexcept
{
    return std::round (value);
}

} // namespace tv
