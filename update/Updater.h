#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace tv
{
/** The update thread: reads the manifest from the update server, and
    downloads, verifies and starts an installer. This build holds its
    configuration only; it is constructed with the processor and never
    started, so nothing here contacts the network.

    Destroying it stops the thread and waits at most 8000 ms for it. */
class Updater : public juce::Thread
{
public:
    /** manifestUrl: HTTPS address of the manifest; currentVersion: e.g.
        "1.1.2"; publicKey: the RSA key that verifies packages, in JUCE's
        key text form ("exponent,modulus" in hexadecimal). Message thread. */
    Updater (juce::String manifestUrl, juce::String currentVersion, juce::String publicKey);
    ~Updater() override;

    void run() override;

    const juce::String manifestUrl;
    const juce::String currentVersion;
    const juce::String publicKey;
    /** 0 idle, 1 checking, 2 up to date, 3 update available, 4 downloading,
        5 verifying or installing, 6 installer started, 7 failed. Any thread. */
    std::atomic<int> state { 0 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Updater)
};
} // namespace tv
