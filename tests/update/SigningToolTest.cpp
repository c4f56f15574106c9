// The maker's signing command: its key form, key files and manifests, and
// the command line itself.

#include "UpdaterTestSupport.h"

using namespace updatertest;

TEST (SigningTool, TestKeysHaveThePluginsKeyForm)
{
    for (int i : { 0, 1 })
    {
        const auto& key = testKey (i);
        EXPECT_EQ (key.publicKey.length(), 514);
        EXPECT_TRUE (tv::PackageVerifier::isValidPublicKeyText (key.publicKey));

        // Both halves must survive the trip through the key file's text, since the command line
        // reads its key from such a file.
        const auto again = tvsign::SigningKey::fromFileText (key.toFileText());
        ASSERT_TRUE (again.has_value());
        EXPECT_EQ (again->publicKey, key.publicKey);
        EXPECT_EQ (again->privateKey, key.privateKey);
    }

    // The mixed-halves check further down needs two distinct pairs; with equal ones it would have
    // nothing to refuse.
    EXPECT_NE (testKey (0).publicKey, testKey (1).publicKey);
    // Both labels are there but the values are stubs: the result is empty, not a half-filled key.
    EXPECT_FALSE (tvsign::SigningKey::fromFileText ("public=3,abc\nprivate=1,abc\n").has_value());
}

TEST (SigningTool, PrivateKeyFilesAreNewOwnerOnlyAndOutsideRepositories)
{
    ScratchFolders scratch (false);
    const auto file = scratch.home().getChildFile ("signing.key");
    juce::String error;

    ASSERT_TRUE (tvsign::writePrivateFile (file, "secret", error)) << error;
    EXPECT_EQ (file.loadFileAsString(), "secret");
    // A second write to the same name must fail and leave the first text whole, or a new key could
    // replace one still in use.
    EXPECT_FALSE (tvsign::writePrivateFile (file, "other", error));
    EXPECT_EQ (file.loadFileAsString(), "secret");

   #if ! JUCE_WINDOWS
    // The shell compares the file's octal mode with 600, read and write for the owner and nothing
    // for others. An equal mode exits with 0, which std::system passes on.
    EXPECT_EQ (std::system (("test \"$(stat -c %a " + file.getFullPathName().quoted() + ")\" = 600").toRawUTF8()), 0);
   #endif

    const auto repo = scratch.home().getChildFile ("repo");
    ASSERT_TRUE (repo.getChildFile (".git").createDirectory());
    // An empty .git folder is enough to mark a repository. The target lies in a subfolder that
    // does not exist yet, so the search has to climb from the file's path to the folders above it.
    EXPECT_FALSE (tvsign::writePrivateFile (repo.getChildFile ("keys/signing.key"), "secret", error));
    EXPECT_FALSE (repo.getChildFile ("keys/signing.key").exists());
}

TEST (SigningTool, ManifestsFollowThePluginsRules)
{
    const auto package = bytesOf ("zip bytes");
    juce::String json, error;

    ASSERT_TRUE (tvsign::makeManifest (testKey (0), "1.2.0", "https://updates.example/p.zip", package, json, error)) << error;
    const auto m = tv::UpdateManifest::parse (json);
    ASSERT_TRUE (m.has_value());
    EXPECT_EQ (m->sha256, tv::PackageVerifier::sha256Hex (package));
    // The signature covers the hex digest text, not the package bytes. It vouches for the package
    // only together with the digest comparison above.
    EXPECT_TRUE (tv::PackageVerifier::verifySignature (m->sha256, m->sig, testKey (0).publicKey));

    // Each refused call changes one argument of the accepted one: first the scheme, then the
    // version. Plain http passes in the leftovers test because that call adds a final true.
    EXPECT_FALSE (tvsign::makeManifest (testKey (0), "1.2.0", "http://updates.example/p.zip", package, json, error));
    EXPECT_FALSE (tvsign::makeManifest (testKey (0), "1.2 beta", "https://updates.example/p.zip", package, json, error));

    // Halves from two different pairs never sign.
    auto mixed = testKey (0);
    // A copy, so the shared test key keeps its own private half.
    mixed.privateKey = testKey (1).privateKey;
    EXPECT_FALSE (tvsign::makeManifest (mixed, "1.2.0", "https://updates.example/p.zip", package, json, error));
}

TEST (SigningTool, CommandLineWritesAManifestTheUpdaterAccepts)
{
    ScratchFolders scratch (false);
    const auto keyFile = scratch.home().getChildFile ("maker.key");
    const auto packageFile = scratch.home().getChildFile ("TALVEREN-1.2.0.zip");
    const auto out = scratch.home().getChildFile ("win.json");
    ASSERT_TRUE (keyFile.replaceWithText (testKey (0).toFileText()));
    ASSERT_TRUE (packageFile.replaceWithText ("package"));

    // Runs the built tool and returns its exit code, or -1 if it did not start, which matches none
    // of the codes expected below.
    const auto run = [] (const juce::StringArray& args, juce::String& output)
    {
        juce::ChildProcess p;
        juce::StringArray all { TV_TVSIGN_PATH };
        all.addArray (args);

        if (! p.start (all))
            return -1;

        // Output is drained before the wait: a child blocked on a full pipe would not finish.
        output = p.readAllProcessOutput();
        p.waitForProcessToFinish (30000);
        return (int) p.getExitCode();
    };

    juce::String output;
    EXPECT_EQ (run ({ "manifest", "--private", keyFile.getFullPathName(), "--package", packageFile.getFullPathName(),
                      "--version", "1.2.0", "--url", "https://updates.example/p.zip", "--out", out.getFullPathName() }, output), 0)
        << output;
    const auto m = tv::UpdateManifest::parse (out.loadFileAsString());
    ASSERT_TRUE (m.has_value());
    EXPECT_EQ (m->version, "1.2.0");
    EXPECT_TRUE (tv::PackageVerifier::verifySignature (m->sha256, m->sig, testKey (0).publicKey));

    // An existing key file is refused before any key is made; so is a bad call.
    const auto keyText = keyFile.loadFileAsString();
    // Exit code 1 means a well-formed command was refused, 2 that the call itself was wrong, as
    // with an unknown command or missing options.
    EXPECT_EQ (run ({ "keygen", "--private", keyFile.getFullPathName() }, output), 1);
    EXPECT_EQ (keyFile.loadFileAsString(), keyText);
    EXPECT_EQ (run ({ "sign" }, output), 2);
    EXPECT_EQ (run ({ "manifest", "--private", keyFile.getFullPathName(), "--url", "https://u/p.zip" }, output), 2);
    // Package and version are given this time, so the call gets past the option check and fails on
    // its http address, with 1 instead of 2.
    EXPECT_EQ (run ({ "manifest", "--private", keyFile.getFullPathName(), "--package", packageFile.getFullPathName(),
                      "--version", "1.2.0", "--url", "http://updates.example/p.zip" }, output), 1);
}
