#pragma once

#include "../processor/ScratchFolders.h"
#include "tools/tvsign/ManifestSigner.h"
#include "LoopbackServer.h"
#include "update/PackageVerifier.h"
#include "update/UpdateManifest.h"
#include "update/Updater.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace updatertest
{
/** One of the two key pairs the build made for these tests (0 or 1). */
inline const tvsign::SigningKey& testKey (int which)
{
    static const auto keys = []
    {
        std::vector<tvsign::SigningKey> k;

        for (const char* name : { "test-key-a.txt", "test-key-b.txt" })
        {
            const auto text = juce::File (TV_UPDATER_TEST_KEYS_DIR).getChildFile (name).loadFileAsString();
            const auto key = tvsign::SigningKey::fromFileText (text);
            k.push_back (key ? *key : tvsign::SigningKey {});
        }

        return k;
    }();

    return keys[(size_t) which];
}

inline juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** A zip archive of (stored name, contents) entries, made in memory;
    compressionLevel 0 stores them, 1..9 deflates them. */
inline juce::MemoryBlock makeZip (const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries,
                                  int compressionLevel = 0)
{
    juce::ZipFile::Builder builder;

    for (const auto& [name, contents] : entries)
        builder.addEntry (new juce::MemoryInputStream (contents, false), compressionLevel, name, juce::Time::getCurrentTime());

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

/** A zip archive whose one entry, "setup.exe", is a symbolic link to
    target; the link is made in workFolder first. */
inline juce::MemoryBlock makeLinkZip (const juce::File& target, const juce::File& workFolder)
{
    const auto link = workFolder.getChildFile ("links/setup.exe");
    link.getParentDirectory().createDirectory();
    target.createSymbolicLink (link, true);

    juce::ZipFile::Builder builder;
    builder.addFile (link, 0, "setup.exe");
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

/** A manifest with exactly these four texts. */
inline juce::String manifestJson (const juce::String& version, const juce::String& url,
                                  const juce::String& sha, const juce::String& sig)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("version", version);
    object->setProperty ("url", url);
    object->setProperty ("sha256", sha);
    object->setProperty ("sig", sig);
    return juce::JSON::toString (juce::var (object.release()));
}

/** Everything one updater test needs: scratch home and temporary folders,
    a loopback server holding the manifest at /updates/win.json, and an
    updater (version 1.1.2, test key 0) whose installer start only records
    the file it was given and whose status changes are recorded. */
class UpdaterFixture : public ::testing::Test
{
protected:
    static constexpr const char* manifestPath = "/updates/win.json";
    static constexpr const char* packagePath = "/pkg/update-1.2.0.zip";

    UpdaterFixture()
    {
        updater = std::make_unique<tv::Updater> (server.url (manifestPath), "1.1.2", testKey (0).publicKey);
        useTestSeams (*updater);
    }

    void useTestSeams (tv::Updater& u)
    {
        u.seams.allowLoopbackHttp = true;
        u.seams.startInstaller = [this, &u] (const juce::File& f)
        {
            const std::lock_guard<std::mutex> g (recordLock);
            started.push_back (f);
            startedBytes.emplace_back();
            f.loadFileAsData (startedBytes.back());
            progressAtStart = u.progress.load();
            return true;
        };
        u.seams.statusChanged = [this] (int code, const juce::String& text)
        {
            const std::lock_guard<std::mutex> g (recordLock);
            states.push_back (code);
            texts.add (text);
        };
    }

    /** Serves a signed manifest for package (served at packagePath). */
    void servePackage (const juce::MemoryBlock& package, const juce::String& version = "1.2.0")
    {
        juce::String json, error;
        ASSERT_TRUE (tvsign::makeManifest (testKey (0), version, server.url (packagePath), package, json, error, true))
            << error;
        server.serve (manifestPath, json);
        server.serve (packagePath, package);
    }

    /** A package holding one installer, "setup.exe". */
    static juce::MemoryBlock goodPackage()
    {
        return makeZip ({ { "setup.exe", installerBytes() } });
    }

    static juce::MemoryBlock installerBytes()
    {
        return bytesOf ("MZ pretend installer for TALVEREN 1.2.0");
    }

    /** Starts a pass and waits (at most 20 s) until it has ended. */
    void runPass (bool install)
    {
        updater->start (install);
        ASSERT_TRUE (waitUntilEnded (*updater, 20000)) << "the pass did not end";
    }

    static bool waitUntilEnded (tv::Updater& u, int timeoutMs)
    {
        return u.waitForThreadToExit (timeoutMs);
    }

    /** Expects the pass to have failed with text, with no installer started. */
    void expectFailure (const juce::String& text)
    {
        EXPECT_EQ (updater->state.load(), tv::UpdateState::failed);
        EXPECT_EQ (updater->getStatusText(), text);
        EXPECT_TRUE (started.empty());
    }

    juce::File installerCopy (const juce::String& version = "1.2.0") const
    {
        return scratch.temp().getChildFile ("TALVEREN-Setup-" + version + ".exe");
    }

    ScratchFolders scratch { false };
    LoopbackServer server;
    std::unique_ptr<tv::Updater> updater;

    std::mutex recordLock;
    std::vector<juce::File> started;
    std::vector<juce::MemoryBlock> startedBytes;
    std::vector<int> states;
    juce::StringArray texts;
    float progressAtStart = -1.0f;
};
} // namespace updatertest
