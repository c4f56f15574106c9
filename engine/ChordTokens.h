#pragma once

#include "engine/GenRecords.h"

#include <optional>

namespace tv
{

/** One entry of the 24-entry chord-quality table. */
struct ChordQuality
{
    const char* suffix;             ///< what follows the root name in a chord name
    std::vector<int32_t> intervals; ///< semitones above the root, ascending, first 0
};

/** Quality table entry; the index is clamped to 0..23. Any thread. */
const ChordQuality& chordQuality (int index);

/** Parses a roman-numeral token such as "IVmaj7", "bVI", "iih7", "I/3". Never fails. */
ChordSpec parseChordToken (const juce::String& token);

/** Note name of a pitch class (any integer, reduced mod 12). */
juce::String noteName (int pitchClass, bool useFlats);

/** Numeral by semitone of an offset (any integer, reduced mod 12), lower-cased on request. */
juce::String romanForOffset (int offset, bool lowerCase);

/** The 25 key choices: "AUTO", twelve major keys, twelve minor keys. */
juce::StringArray keyChoiceNames();

/** Splits a progression text at spaces, dropping empty pieces. */
std::vector<juce::String> splitTokens (const juce::String& text);

/** The exact "#root:quality:bass:upper:roman" form of a chord. */
juce::String overrideToken (const ChordSpec& spec);

/** Reads a "#" override token; nothing when it is not one or has fewer than five parts. */
std::optional<ChordSpec> parseOverrideToken (const juce::String& token);

} // namespace tv
