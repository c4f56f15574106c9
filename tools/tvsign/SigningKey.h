#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tvsign
{
/** The maker's key pair for update packages, in JUCE's RSA key text form
    ("exponent,modulus" and "private exponent,modulus", hexadecimal). */
struct SigningKey
{
    /** The half the plug-in builds in (TV_UPDATE_PUBLIC_KEY): one
        exponent digit, a comma and 512 modulus digits. */
    juce::String publicKey;
    /** The half that signs; never leaves the maker's key file. */
    juce::String privateKey;

    /** Makes a 2048-bit pair with juce::RSAKey::createKeyPair, seeded from
        the operating system's cryptographic random source (JUCE's own
        seeds come from a 48-bit generator), and retries until the public
        exponent is a single hexadecimal digit. Takes seconds. Nothing when
        the random source cannot be read. */
    static std::optional<SigningKey> create();

    /** The key file's text: a warning line, then "public=" and "private="
        lines. */
    juce::String toFileText() const;

    /** Reads a key file's text; nothing when either half is missing or the
        public half is not in the plug-in's form. */
    static std::optional<SigningKey> fromFileText (const juce::String& text);
};

/** Fills dest with bytes from the operating system's cryptographic random
    source; false when it cannot be read. */
bool readSystemRandom (void* dest, size_t numBytes);

/** False, with error set, for a file that exists or lies inside a git
    working tree. */
bool canWritePrivateFile (const juce::File& file, juce::String& error);

/** Writes text to a new file readable by its owner only. Refuses a file
    that exists and one inside a git working tree, so that a private key
    never lands in a repository by accident. */
bool writePrivateFile (const juce::File& file, const juce::String& text, juce::String& error);
} // namespace tvsign
