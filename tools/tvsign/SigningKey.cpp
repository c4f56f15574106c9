// rand_s must be asked for before the C library's header is first seen.
#ifdef _WIN32
 #define _CRT_RAND_S
 #include <stdlib.h>
#else
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#include "tools/tvsign/SigningKey.h"

#include "update/PackageVerifier.h"

#include <juce_cryptography/juce_cryptography.h>

#include <vector>

namespace tvsign
{
namespace
{
constexpr int keyBits = 2048;
// 64 seeds of 32 bits per prime: more seed bits than each 1024-bit prime has.
constexpr int numSeeds = 128;

// Looks for a .git entry in each folder from the file's parent up to the root. The file itself
// need not exist, and .git may be a plain file, as in linked worktrees and submodules.
bool insideGitWorkingTree (const juce::File& file)
{
    for (auto dir = file.getParentDirectory(); ; dir = dir.getParentDirectory())
    {
        if (dir.getChildFile (".git").exists())
            return true;

        // The root folder is its own parent in JUCE, which ends the walk.
        if (dir.getParentDirectory() == dir)
            return false;
    }
}
} // namespace

bool readSystemRandom (void* dest, size_t numBytes)
{
   #if JUCE_WINDOWS
    auto* out = static_cast<unsigned char*> (dest);

    for (size_t i = 0; i < numBytes; ++i)
    {
        // rand_s gives one unsigned int per call and a non-zero result on failure; only the low
        // byte of each is kept.
        unsigned int value = 0;

        if (rand_s (&value) != 0)
            return false;

        out[i] = (unsigned char) value;
    }

    return true;
   #else
    juce::FileInputStream in (juce::File ("/dev/urandom"));
    // A short read counts as failure, so a partly filled buffer is never reported as good.
    return in.openedOk() && in.read (dest, (int) numBytes) == (int) numBytes;
   #endif
}

std::optional<SigningKey> SigningKey::create()
{
    for (;;)
    {
        // Drawn anew in each round: 128 ints of 4 bytes, 512 bytes in all.
        std::vector<int> seeds (numSeeds);

        if (! readSystemRandom (seeds.data(), seeds.size() * sizeof (int)))
            return std::nullopt;

        juce::RSAKey publicHalf, privateHalf;
        juce::RSAKey::createKeyPair (publicHalf, privateHalf, keyBits, seeds.data(), numSeeds);

        SigningKey key { publicHalf.toString(), privateHalf.toString() };

        // JUCE picks the exponent 3, 5, 9, 17, 257, ...; the plug-in's key
        // form has room for one digit only.
        if (tv::PackageVerifier::isValidPublicKeyText (key.publicKey))
            return key;
    }
}

juce::String SigningKey::toFileText() const
{
    return "# TALVEREN update signing key. Keep this file private; never commit it.\n"
           "public=" + publicKey + "\n"
           "private=" + privateKey + "\n";
}

// Lines with neither prefix, such as the warning, are skipped, and a repeated line replaces the
// earlier one.
std::optional<SigningKey> SigningKey::fromFileText (const juce::String& text)
{
    SigningKey key;

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        if (line.startsWith ("public="))
            key.publicKey = line.fromFirstOccurrenceOf ("=", false, false).trim();
        else if (line.startsWith ("private="))
            key.privateKey = line.fromFirstOccurrenceOf ("=", false, false).trim();
    }

    // Both halves must carry the same modulus text. A missing private half or comma gives an empty
    // string here, which cannot match.
    const auto privateModulus = key.privateKey.fromFirstOccurrenceOf (",", false, false);

    // The public form is checked first, so substring (2) can drop the exponent digit and the
    // comma: "3,c5..." leaves "c5...". The exponents are not matched against each other here;
    // makeManifest does that by verifying a signature.
    if (! tv::PackageVerifier::isValidPublicKeyText (key.publicKey)
        || privateModulus != key.publicKey.substring (2)
        || ! tv::PackageVerifier::isHexText (key.privateKey.upToFirstOccurrenceOf (",", false, false)))
        return std::nullopt;

    return key;
}

// Only looks and creates nothing, so it can run ahead of slow work; writePrivateFile calls it
// again itself.
bool canWritePrivateFile (const juce::File& file, juce::String& error)
{
    if (file.exists())
    {
        error = file.getFullPathName() + " exists; choose a new file";
        return false;
    }

    if (insideGitWorkingTree (file))
    {
        error = file.getFullPathName() + " is inside a git working tree; keep the private key outside any repository";
        return false;
    }

    return true;
}

bool writePrivateFile (const juce::File& file, const juce::String& text, juce::String& error)
{
    if (! canWritePrivateFile (file, error))
        return false;

    // Converted once, so that the length passed to the write counts UTF-8 bytes, not characters.
    const auto utf8 = text.toStdString();

   #if JUCE_WINDOWS
    juce::FileOutputStream out (file);

    if (! out.openedOk() || ! out.write (utf8.data(), utf8.size()))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    return true;
   #else
    // Created readable by its owner only, and never over an existing file.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);

    // O_EXCL makes open fail if the file has appeared since the check above.
    if (fd < 0)
    {
        error = "cannot create " + file.getFullPathName();
        return false;
    }

    // A partial write counts as failure. The close is a separate statement so that it runs even
    // then, and its result counts because some errors are reported only on closing.
    const bool written = ::write (fd, utf8.data(), utf8.size()) == (ssize_t) utf8.size();
    const bool closed = ::close (fd) == 0;

    if (! written || ! closed)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    return true;
   #endif
}
} // namespace tvsign
