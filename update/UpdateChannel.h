#pragma once

#include <juce_core/juce_core.h>

namespace tv
{
/** The update channel this build was configured with (the CMake cache
    variables TV_UPDATE_SERVER and TV_UPDATE_PUBLIC_KEY). A build without
    them gets empty texts: its updater then has no channel, never starts
    a pass and says so when asked to check. */
struct UpdateChannel
{
    /** The manifest's address: the server's address followed by
        "/updates/win.json"; empty when no server was configured. */
    static juce::String manifestUrl();

    /** The package verification key, "e,n" in hexadecimal; may be empty. */
    static juce::String publicKey();
};
} // namespace tv
