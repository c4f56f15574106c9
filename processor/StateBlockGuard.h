#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// Checks a saved-state block before any of it reaches JUCE's XML parser or a
// juce::String. JUCE's parser loops forever on text right after a processing
// instruction inside an element, recurses once per nesting level (a deep
// block overflows the stack), and JUCE's strings walk past the end of text
// that is not valid UTF-8. A saved state is small and two elements deep, so
// anything else is refused before parsing: a refused block changes nothing.
// Plain functions on bytes: no allocation except where a list is returned,
// callable from any thread.

namespace tv::stateguard
{
/** Largest XML text accepted (a saved state is a few kilobytes). */
inline constexpr std::size_t maxTextBytes = 1 << 20;

/** Longest attribute value or run of text accepted. A saved state's longest
    value, its override tokens, is a few kilobytes; each long value costs the
    parser its own copies, and a restore must stay quick. */
inline constexpr std::size_t maxValueBytes = 256 * 1024;

/** Deepest element nesting accepted (a saved state nests two deep). */
inline constexpr int maxDepth = 8;

/** Most entity and character references accepted: in an attribute value each
    costs JUCE's parser a copy of the value read so far, so many of them in a
    long value would take quadratic time. A saved state needs hardly any. */
inline constexpr int maxReferences = 256;

/** Why a block's XML text is refused, or `accepted`. */
enum class Verdict
{
    accepted,
    tooLarge,          ///< above maxTextBytes
    valueTooLong,      ///< an attribute value or a run of text above maxValueBytes
    notUtf8,           ///< not well-formed UTF-8, or holds a NUL
    tooDeep,           ///< elements nested deeper than maxDepth
    instructionInBody, ///< a processing instruction after the first element began
    malformed,         ///< markup not in the plain form JUCE writes: a document type
                       ///< declaration, a tag of another shape, or anything without its end
    tooManyReferences  ///< more than maxReferences "&" references
};

/** True when the size bytes are well-formed UTF-8 (no overlong forms, no
    surrogates, nothing above U+10FFFF) and hold no NUL. */
bool isValidUtf8 (const char* bytes, std::size_t size) noexcept;

/** The XML text of a block in JUCE's binary XML form (a magic number, the
    text's length, the text): nothing when the block is not one, or when it
    is shorter than its header says. */
std::optional<std::string_view> xmlTextOf (const void* data, std::size_t size) noexcept;

/** Checks XML text as above; linear in its length. */
Verdict checkXmlText (std::string_view text) noexcept;

/** The pieces of text between separators, empty pieces kept (an empty text
    gives none), at most maxPieces of them (the rest is dropped). Works on
    bytes, so the separator must be ASCII; no piece can have a negative length. */
std::vector<std::string_view> splitKeepingEmpty (std::string_view text, char separator, std::size_t maxPieces);

/** The first maxChars characters (code points) of valid UTF-8 text. */
std::string_view firstChars (std::string_view text, std::size_t maxChars) noexcept;
} // namespace tv::stateguard
