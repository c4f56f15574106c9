#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tv
{
/** The checks an update package passes before anything of it is unpacked:
    its SHA-256 digest and the RSA signature of that digest. Both work on
    bytes in memory, so what is verified is exactly what gets unpacked. */
struct PackageVerifier
{
    /** SHA-256 digest of the bytes as 64 lower-case hexadecimal digits. Any thread. */
    static juce::String sha256Hex (const juce::MemoryBlock& bytes);

    /** The same, asking shouldStop after every megabyte (hashing the
        largest package takes seconds); an empty text once it said yes. */
    static juce::String sha256Hex (const juce::MemoryBlock& bytes, const std::function<bool()>& shouldStop);

    /** True for a public key in the update channel's form: one non-zero
        hexadecimal digit of exponent, a comma and the 512 hexadecimal digits of a
        2048-bit modulus (514 characters). Any thread. */
    static bool isValidPublicKeyText (const juce::String& keyText);

    /** True when sigHex, read as a hexadecimal number s with 0 < s < the
        modulus, raised to the key's exponent modulo its modulus gives
        shaHex read as a hexadecimal number. sigHex and shaHex must be
        nothing but hexadecimal digits (JUCE's parser would skip anything
        else, and a leading "-" would make s negative). Any thread. */
    static bool verifySignature (const juce::String& shaHex, const juce::String& sigHex,
                                 const juce::String& publicKeyText);

    /** True when the text is one or more hexadecimal digits and nothing else. */
    static bool isHexText (const juce::String& text);
};
} // namespace tv
