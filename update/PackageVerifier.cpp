#include "update/PackageVerifier.h"

#include <juce_cryptography/juce_cryptography.h>

namespace tv
{
juce::String PackageVerifier::sha256Hex (const juce::MemoryBlock& bytes)
{
    return juce::SHA256 (bytes.getData(), bytes.getSize()).toHexString().toLowerCase();
}

bool PackageVerifier::isHexText (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789abcdefABCDEF");
}

bool PackageVerifier::isValidPublicKeyText (const juce::String& keyText)
{
    return keyText.length() == 514
        && keyText[1] == ','
        && isHexText (keyText.substring (0, 1)) && keyText[0] != '0'
        && isHexText (keyText.substring (2));
}

bool PackageVerifier::verifySignature (const juce::String& shaHex, const juce::String& sigHex,
                                       const juce::String& publicKeyText)
{
    if (! isValidPublicKeyText (publicKeyText) || ! isHexText (sigHex) || ! isHexText (shaHex))
        return false;

    const juce::RSAKey key (publicKeyText);

    if (! key.isValid())
        return false;

    juce::BigInteger modulus;
    modulus.parseString (publicKeyText.substring (2), 16);

    juce::BigInteger s;
    s.parseString (sigHex, 16);

    // JUCE's key refuses (and asserts on) s <= 0; a signature at or above
    // the modulus is not one the private key can have made.
    if (s <= juce::BigInteger() || s >= modulus)
        return false;

    if (! key.applyToValue (s))
        return false;

    juce::BigInteger digest;
    digest.parseString (shaHex, 16);
    return s == digest;
}
} // namespace tv
