/*
 * Signs a package's digest with the private key and builds the update manifest around it.
 * makeManifest checks the version and address first, then hashes, signs and verifies, and fills
 * json only when all of that succeeds.
 */
#include "tools/tvsign/ManifestSigner.h"

#include "update/PackageVerifier.h"
#include "update/UpdateConnection.h"
#include "update/UpdateVersion.h"

#include <juce_cryptography/juce_cryptography.h>

namespace tvsign
{
juce::String signDigest (const juce::String& shaHex, const juce::String& privateKey)
{
    if (! tv::PackageVerifier::isHexText (shaHex) || ! privateKey.containsChar (','))
        return {};

    // The key text is "exponent,modulus", hence the comma test above.
    const juce::RSAKey key (privateKey);
    juce::BigInteger value;
    value.parseString (shaHex, 16);

    // Zero is refused because it stays zero under any exponent. applyToValue replaces value with
    // the signature in place.
    if (! key.isValid() || value <= juce::BigInteger() || ! key.applyToValue (value))
        return {};

    return value.toString (16);
}

bool makeManifest (const SigningKey& key, const juce::String& version, const juce::String& url,
                   const juce::MemoryBlock& package, juce::String& json, juce::String& error,
                   bool allowLoopbackHttp)
{
    if (! tv::isAcceptableVersionText (version))
    {
        error = "version '" + version + "' is not digits and dots with an optional short -/+ suffix (32 characters at most)";
        return false;
    }

    if (! tv::UpdateConnection::isAllowedAddress (url, allowLoopbackHttp))
    {
        error = "url '" + url + "' is not an https:// address";
        return false;
    }

    const auto sha = tv::PackageVerifier::sha256Hex (package);
    const auto sig = signDigest (sha, key.privateKey);

    // Verifying with the public half catches a key file whose exponents do not belong together,
    // which reading the file does not detect.
    if (sig.isEmpty() || ! tv::PackageVerifier::verifySignature (sha, sig, key.publicKey))
    {
        error = "the key file's halves do not make a signature that verifies";
        return false;
    }

    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("version", version);
    object->setProperty ("url", url);
    object->setProperty ("sha256", sha);
    object->setProperty ("sig", sig);
    // The var takes over the released object by reference counting and frees it.
    json = juce::JSON::toString (juce::var (object.release()));
    return true;
}
} // namespace tvsign
