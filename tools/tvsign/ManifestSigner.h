#pragma once

#include "tools/tvsign/SigningKey.h"

#include <juce_core/juce_core.h>

namespace tvsign
{
/** The signature of a package digest: the digest (64 hexadecimal digits)
    read as a number, raised to the private exponent modulo the modulus,
    in hexadecimal. Empty when the digest or the key is malformed. */
juce::String signDigest (const juce::String& shaHex, const juce::String& privateKey);

/** The update manifest for one package: a JSON object with "version",
    "url", "sha256" (of package) and "sig", checked against the plug-in's
    own rules before it is handed out (the version form, an https url, and
    the signature verified with the public half). allowLoopbackHttp lets a
    test serve the package from http://127.0.0.1. False with error set when
    any check fails. */
bool makeManifest (const SigningKey& key, const juce::String& version, const juce::String& url,
                   const juce::MemoryBlock& package, juce::String& json, juce::String& error,
                   bool allowLoopbackHttp = false);
} // namespace tvsign
