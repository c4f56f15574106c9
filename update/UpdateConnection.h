#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tv
{
/** The updater's one network stream at a time, which another thread can
    cancel at any moment: the updater's destructor cancels it instead of
    killing a thread stuck in a read (killing a thread inside libcurl takes
    the whole host down).

    open, read, getTotalLength and close run on the updater thread; cancel
    on any thread. */
class UpdateConnection
{
public:
    UpdateConnection() = default;
    ~UpdateConnection();

    /** True for an address the updater may fetch: "https://" and a host,
        or, when allowLoopbackHttp is set (tests only), "http://127.0.0.1"
        with an optional port. No white space or control characters. */
    static bool isAllowedAddress (const juce::String& address, bool allowLoopbackHttp);

    /** Opens address for a GET with the given connection time-out (ms).
        Redirects (at most 5) are followed here rather than by the network
        library, so that every hop passes isAllowedAddress. Succeeds only
        for a 2xx answer; closes whatever was open before. False after
        cancel. */
    bool open (const juce::String& address, int connectTimeoutMs, bool allowLoopbackHttp);

    /** The length the server announced for the open answer, -1 unknown. */
    juce::int64 getTotalLength() const;

    /** Reads up to numBytes of the open answer; below 1 at its end, on an
        error, when nothing is open and after cancel. */
    int read (void* dest, int numBytes);

    /** Closes the open stream, if any. */
    void close();

    /** Ends the connect or read under way within moments and makes every
        later open fail. Any thread; once cancelled, always cancelled. */
    void cancel();

private:
    /** Makes the stream for one hop and publishes it; null after cancel. */
    juce::WebInputStream* begin (const juce::String& address, int connectTimeoutMs);

    juce::CriticalSection streamLock;
    std::unique_ptr<juce::WebInputStream> stream; // replaced on the updater thread, under streamLock
    bool cancelled = false;                       // under streamLock

    JUCE_DECLARE_NON_COPYABLE (UpdateConnection)
};
} // namespace tv
