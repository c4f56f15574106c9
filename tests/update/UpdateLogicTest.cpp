// The updater's logic without a network: version order and form, manifest
// reading, the package checks over bytes, and unpacking.

#include "tools/tvsign/ManifestSigner.h"
#include "update/PackageUnpacker.h"
#include "update/PackageVerifier.h"
#include "update/UpdateManifest.h"
#include "update/UpdateVersion.h"
#include "UpdaterTestSupport.h"

#include <gtest/gtest.h>

using namespace updatertest;

// Exercises version ordering and form, manifest parsing, digest and signature checks, and
// unpacking, each called directly with small inputs made in memory. No Updater runs here; whole
// passes are tested elsewhere in the program. The table loops use EXPECT and stream the row's name
// or text, so one failing row neither stops nor hides the others, while ASSERT guards results that
// later lines build on. The tests share no state, and the two that touch the disk each make their
// own ScratchFolders.
TEST (UpdateVersion, CompareVersionsTable)
{
    struct Case { const char* a; const char* b; int expected; };
    // The loop compares with EXPECT_EQ, so results must be exactly -1, 0 or 1. Parts compare as
    // numbers (10 beats 9), missing or empty parts count as zero ("1..2" equals "1.0.2"), and
    // "-beta" is ignored. A sign straight after a dot is read as a sign, so "1.-1" sorts below
    // "1.0". The twenty-digit row doesn't fit in 64 bits and must still come out larger than 1.
    const Case cases[] = {
        { "1.1.2",      "1.1.2",    0 },
        { "1.1.2",      "1.1.2.0",  0 },
        { "1.10",       "1.9",      1 },
        { "1.9",        "1.10",    -1 },
        { "1.1.3-beta", "1.1.3",    0 },
        { "1.1.3-beta", "1.1.2",    1 },
        { "  1.2.0 ",   "1.2.0",    0 },
        { "1.2",        "1.1.9",    1 },
        { "2",          "1.99.99",  1 },
        { "",           "0.0",      0 },
        { "x.y",        "0",        0 },
        { "1..2",       "1.0.2",    0 },
        { "1.-1",       "1.0",     -1 },
        { "1.+3",       "1.3",      0 },
        { "99999999999999999999", "1", 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (tv::compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

// The form check is stricter than the comparison: compareVersions gives "1..2" a value, while
// isAcceptableVersionText must refuse it. Accepted texts end up in names such as
// TALVEREN-Setup-1.2.0.exe.
TEST (UpdateVersion, OnlyPlainVersionTextsReachAFileName)
{
    for (const char* good : { "1", "1.1.3", "1.1.3-beta", "2.0+rc.1", "10.20.30.40" })
        EXPECT_TRUE (tv::isAcceptableVersionText (good)) << good;

    // The last two entries are well formed apart from their length: 33 digits, and 201 characters
    // of "1.1.1...". With the 32-digit text accepted below, they fix the limit at 32 characters.
    const juce::String bad[] = { "", "9$(touch X)", "1.2.0\nrm", "1.2 0", "1.2.0\"", "-beta", "1.", ".1", "1..2",
                                 "1.2-", "1.2-be ta", "1.2-b$", "../1", "1.2\\3", "v1.2", juce::String::repeatedString ("1", 33),
                                 juce::String::repeatedString ("1.", 100) + "1" };

    for (const auto& v : bad)
        EXPECT_FALSE (tv::isAcceptableVersionText (v)) << v;

    EXPECT_TRUE (tv::isAcceptableVersionText (juce::String::repeatedString ("1", 32)));
}

TEST (UpdateManifest, ReadsOnlyCompleteManifests)
{
    const auto sha = juce::String::repeatedString ("ab", 32);

    // One manifest covers three tolerances: spaces around the version are trimmed, an upper-case
    // digest is lowered, and an empty signature still parses, because judging it is left to
    // PackageVerifier.
    const auto good = tv::UpdateManifest::parse (manifestJson (" 1.2.0 ", "https://h/p.zip", sha.toUpperCase(), ""));
    // Must be ASSERT: the lines below dereference the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE (good.has_value());
    EXPECT_EQ (good->version, "1.2.0");
    EXPECT_EQ (good->url, "https://h/p.zip");
    EXPECT_EQ (good->sha256, sha); // upper case accepted, kept lower-cased
    EXPECT_EQ (good->sig, "");     // not looked at yet

    struct Case { const char* what; juce::String text; };
    // The rows without a url or version are written by hand because manifestJson puts in all four
    // keys. The digest has to be exactly 64 digits, so both neighbours, 63 and 65, are tried.
    const Case invalid[] = {
        { "not JSON",        "<html>404</html>" },
        { "a JSON array",    "[1, 2]" },
        { "63-digit sha",    manifestJson ("1.2.0", "https://h/p.zip", sha.substring (1), "ab") },
        { "65-digit sha",    manifestJson ("1.2.0", "https://h/p.zip", sha + "a", "ab") },
        { "no url",          "{\"version\": \"1.2.0\", \"sha256\": \"" + sha + "\"}" },
        { "no version",      "{\"url\": \"https://h/p.zip\", \"sha256\": \"" + sha + "\"}" },
        { "shell in version", manifestJson ("9$(touch X)", "https://h/p.zip", sha, "ab") },
    };

    for (const auto& c : invalid)
        EXPECT_FALSE (tv::UpdateManifest::parse (c.text).has_value()) << c.what;
}

TEST (PackageVerifier, DigestAndSignatureOverBytes)
{
    const auto package = bytesOf ("package bytes");
    const auto sha = tv::PackageVerifier::sha256Hex (package);
    // The published SHA-256 test value for "abc" ties the function to the standard; comparing it
    // only with its own output would not.
    EXPECT_EQ (tv::PackageVerifier::sha256Hex (bytesOf ("abc")),
               "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    const auto& key = testKey (0);
    // testKey hands back an empty key when a key file can't be read, so this stops the test before
    // every later check fails for that reason.
    ASSERT_TRUE (tv::PackageVerifier::isValidPublicKeyText (key.publicKey)) << "the build's test keys are missing";
    const auto sig = tvsign::signDigest (sha, key.privateKey);
    EXPECT_TRUE (tv::PackageVerifier::verifySignature (sha, sig, key.publicKey));

    // The modulus, for signatures at or beyond it.
    juce::BigInteger n;
    // The key text is the exponent, a comma and the modulus in hex, as in the "3," row below.
    // Skipping two characters relies on a one-digit exponent.
    n.parseString (key.publicKey.substring (2), 16);
    juce::BigInteger sigPlusN;
    sigPlusN.parseString (sig, 16);
    // Adding n leaves the value unchanged modulo n, so the RSA calculation gives the same result
    // as for the good signature. Only a range check can refuse it.
    sigPlusN += n;

    struct Case { const char* what; juce::String sha, sig, key; };
    // Each row changes one of the three texts that were just accepted together, so a wrong
    // acceptance points at that change. BigInteger::parseString skips characters that aren't hex
    // digits, so "hex with junk" would read as the good signature unless the text itself is
    // checked.
    const Case refused[] = {
        { "empty sig",            sha, "",                                      key.publicKey },
        { "zero",                 sha, "0",                                     key.publicKey },
        { "negative",             sha, "-" + sig,                               key.publicKey },
        { "no hex digits",        sha, "zz-!",                                  key.publicKey },
        { "hex with junk",        sha, sig.substring (0, 10) + "x" + sig.substring (10), key.publicKey },
        { "at least the modulus", sha, sigPlusN.toString (16),                  key.publicKey },
        { "other key's sig",      sha, tvsign::signDigest (sha, testKey (1).privateKey), key.publicKey },
        { "other digest",         tv::PackageVerifier::sha256Hex (bytesOf ("x")), sig, key.publicKey },
        { "no key",               sha, sig,                                     "" },
        { "zero exponent",        sha, sig,                                     "0" + key.publicKey.substring (1) },
        { "long exponent",        sha, sig,                                     "11" + key.publicKey.substring (1) },
        { "short modulus",        sha, sig,                                     key.publicKey.dropLastCharacters (1) },
        { "modulus zero",         sha, sig,                                     "3," + juce::String::repeatedString ("0", 512) },
    };

    for (const auto& c : refused)
        EXPECT_FALSE (tv::PackageVerifier::verifySignature (c.sha, c.sig, c.key)) << c.what;
}

TEST (PackageUnpacker, UnpacksFromMemoryAndFindsARegularInstaller)
{
    ScratchFolders scratch (false);
    const auto folder = scratch.temp().getChildFile ("unpacked");
    // The installer sits in a subfolder, so findInstaller has to search below the top level and
    // pass over readme.txt.
    const auto zip = makeZip ({ { "readme.txt", bytesOf ("hi") }, { "bin/setup.exe", bytesOf ("MZ") } });

    ASSERT_TRUE (tv::PackageUnpacker::unpack (zip, folder, [] { return false; }));
    const auto installer = tv::PackageUnpacker::findInstaller (folder);
    EXPECT_EQ (installer, folder.getChildFile ("bin/setup.exe"));
    EXPECT_EQ (installer.loadFileAsString(), "MZ");

    // The folder must be new: a second unpack into it is refused.
    EXPECT_FALSE (tv::PackageUnpacker::unpack (zip, folder, [] { return false; }));
}

TEST (PackageUnpacker, RefusesHostileArchives)
{
    ScratchFolders scratch (false);
    const auto outside = scratch.temp().getChildFile ("outside.exe");
    ASSERT_TRUE (outside.replaceWithText ("not part of the package"));

    // A symbolic-link entry "setup.exe" pointing at a file outside the package.
    const auto linkZip = makeLinkZip (outside, scratch.temp());
    // The reader doesn't copy linkZip, which therefore has to outlive linkArchive. The archive
    // owns and deletes the stream.
    juce::ZipFile linkArchive (new juce::MemoryInputStream (linkZip, false), true);
    ASSERT_EQ (linkArchive.getNumEntries(), 1);
    // Makes sure the builder stored a real link; with an ordinary file the first row would test
    // something else.
    ASSERT_TRUE (linkArchive.getEntry (0)->isSymbolicLink);

    struct Case { const char* what; juce::MemoryBlock zip; };
    const Case cases[] = {
        { "symbolic link entry", linkZip },
        { "entry outside",       makeZip ({ { "../escaped.exe", bytesOf ("MZ") } }) },
        { "no entries",          makeZip ({}) },
        { "not a zip",           bytesOf ("just some signed bytes") },
    };

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        // Each row gets a new folder because unpack refuses one that already exists, which would
        // make later rows pass for the wrong reason.
        const auto folder = scratch.temp().getChildFile ("case" + juce::String (i));
        EXPECT_FALSE (tv::PackageUnpacker::unpack (cases[i].zip, folder, [] { return false; })) << cases[i].what;
        EXPECT_FALSE (tv::PackageUnpacker::findInstaller (folder).exists()) << cases[i].what;
    }

    // This is where "../escaped.exe" would land when unpacked into the folder case1.
    EXPECT_FALSE (scratch.temp().getChildFile ("escaped.exe").exists());

    // A link planted in the unpack folder by anyone else is never taken as the installer.
    const auto planted = scratch.temp().getChildFile ("planted");
    ASSERT_TRUE (planted.createDirectory());
    ASSERT_TRUE (outside.createSymbolicLink (planted.getChildFile ("setup.exe"), true));
    // unpack plays no part here, so findInstaller has to turn down links itself, even though the
    // target exists.
    EXPECT_FALSE (tv::PackageUnpacker::findInstaller (planted).exists());
}
