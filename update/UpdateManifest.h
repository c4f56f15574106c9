#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tv
{
/** The update server's description of the newest version: a JSON object
    whose "version", "url", "sha256" and "sig" values are read as text.
    Other keys are ignored. */
struct UpdateManifest
{
    /** Version text, trimmed; isAcceptableVersionText holds for it. */
    juce::String version;
    /** Address of the update package (checked when it is fetched). */
    juce::String url;
    /** SHA-256 digest of the package, 64 characters, lower-cased. */
    juce::String sha256;
    /** Hexadecimal RSA signature of the digest; may be empty here. */
    juce::String sig;

    /** Reads a manifest. Gives nothing when the text is not a JSON object
        (nested at most 16 deep) with a non-empty url, a 64-character sha256 and a version that
        isAcceptableVersionText accepts (the signature is checked after the
        download, not here). Any thread. */
    static std::optional<UpdateManifest> parse (const juce::String& text);
};
} // namespace tv
