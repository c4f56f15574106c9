#include "update/PackageVerifier.h"

#include <juce_cryptography/juce_cryptography.h>

namespace tv
{
juce::String PackageVerifier::sha256Hex (const juce::MemoryBlock& bytes)
{
    return juce::SHA256 (bytes.getData(), bytes.getSize()).toHexString().toLowerCase();
}

namespace
{
/** The bytes as a stream that ends early once shouldStop says so; JUCE's
    digest reads its input in small blocks, and the question is asked only
    at every megabyte boundary. */
class StoppableBytes : public juce::MemoryInputStream
{
public:
    StoppableBytes (const juce::MemoryBlock& bytes, const std::function<bool()>& shouldStopIn)
        : juce::MemoryInputStream (bytes, false), shouldStop (shouldStopIn)
    {
    }

    int read (void* dest, int numBytes) override
    {
        const auto at = getPosition();

        if (at >= nextAsk)
        {
            nextAsk = at + askEvery;
            stopped = stopped || shouldStop();
        }

        return stopped ? 0 : juce::MemoryInputStream::read (dest, numBytes);
    }

    bool stopped = false;

private:
    static constexpr juce::int64 askEvery = 1 << 20;
    const std::function<bool()>& shouldStop;
    juce::int64 nextAsk = 0;
};
} // namespace

juce::String PackageVerifier::sha256Hex (const juce::MemoryBlock& bytes, const std::function<bool()>& shouldStop)
{
    StoppableBytes input (bytes, shouldStop);
    const juce::SHA256 digest (input);
    return input.stopped ? juce::String() : digest.toHexString().toLowerCase();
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
