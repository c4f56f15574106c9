#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Reads a saved-state block (JUCE's binary XML of the parameter tree with a
// "GEN" element) into checked values, before anything of it reaches the
// processor. The bytes pass StateBlockGuard's checks before JUCE parses
// them; afterwards every text taken from the parsed XML is checked again
// (character references can make text that is not UTF-8), numbers must be
// finite, and lists and tokens are capped, so that a restore takes time in
// proportion to a real state, not to whatever a damaged block holds. Any
// thread; allocates.

namespace tv
{
/** Most list entries a restore takes: a progression has at most 32 chords. */
inline constexpr std::size_t maxSavedListEntries = 32;

/** Longest override token a restore takes, in bytes; real ones are a few dozen. */
inline constexpr std::size_t maxSavedTokenBytes = 64;

/** One parameter as a restore needs it. */
struct SavedParameterSpec
{
    juce::String id;
    float defaultValue = 0.0f;             ///< plain value
    std::function<float (float)> legalise; ///< a finite plain value -> the value the parameter holds for it
};

/** The generation state of a "GEN" element; what is missing or unusable
    keeps these defaults (uiScale: none, so the current scale stays). */
struct SavedGen
{
    int seed = 1, melSeed = 1, rhythmSeed = 0, lockTonic = -1;
    bool lockMinor = false;
    std::vector<bool> locks;
    std::optional<float> uiScale;
    std::vector<juce::String> overrides;
};

/** What a block restores. */
struct SavedState
{
    /** One value per spec, in the specs' order: from the block's first
        "PARAM" with that id, or the default when it is missing or no finite
        number. Nothing else of the block is taken. */
    std::vector<std::pair<juce::String, float>> parameters;
    /** From the block's first "GEN" element, when there is one. */
    std::optional<SavedGen> gen;
};

/** The block's contents, or nothing when the block is refused (not binary
    XML, shorter than its header says, failing StateBlockGuard's checks, or
    not parsing). */
std::optional<SavedState> readSavedState (const void* data, std::size_t size, const std::vector<SavedParameterSpec>& specs);

/** The number a text reads as, as JUCE's getDoubleValue reads it, except
    that an exponent of more digits than a double can use reads as any
    exponent out of range does (infinite or zero) instead of overflowing the
    parser. For every number text that comes from outside: saved states and
    the settings file. Any thread. */
double numberFromText (const juce::String& text);

/** The "GEN" element's values, checked and capped. */
SavedGen readSavedGen (const juce::XmlElement& gen);
} // namespace tv
