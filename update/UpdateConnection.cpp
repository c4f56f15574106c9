/*
 * Fetches one address at a time over HTTP or HTTPS and walks redirects itself. open loops over
 * hops: each address is checked, begin builds a stream and publishes it in the shared member, and
 * the status decides whether to stop, succeed or resolve the next hop. After a success, read and
 * getTotalLength work on that published stream until close. The stream pointer and the cancelled
 * flag change only under streamLock, while connecting and reading run without it, so that cancel
 * can get in from another thread.
 */
#include "update/UpdateConnection.h"

namespace tv
{
namespace
{
// The loop in open counts from 0 to this number inclusive, so one call makes at most six requests.
constexpr int maxRedirects = 5;

/** "scheme://authority" of an address, without a trailing path. */
juce::String originOf (const juce::String& address)
{
    const auto afterScheme = address.indexOf ("://");

    if (afterScheme < 0)
        return {};

    const auto authorityStart = afterScheme + 3;
    const auto pathStart = address.indexOfAnyOf ("/?#", authorityStart);
    return pathStart < 0 ? address : address.substring (0, pathStart);
}

juce::String authorityOf (const juce::String& address)
{
    const auto origin = originOf (address);
    return origin.fromFirstOccurrenceOf ("://", false, false);
}

/** Where a redirect's Location leads, seen from the address that answered. */
juce::String resolveRedirect (const juce::String& from, const juce::String& location)
{
    if (location.contains ("://"))
        return location;

    if (location.startsWith ("//"))
        return from.upToFirstOccurrenceOf ("://", false, false) + ":" + location;

    if (location.startsWithChar ('/'))
        return originOf (from) + location;

    // A relative path replaces the last segment of the answering path.
    const auto path = from.substring (originOf (from).length()).upToFirstOccurrenceOf ("?", false, false);
    return originOf (from) + path.upToLastOccurrenceOf ("/", true, false) + location;
}

bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
} // namespace

UpdateConnection::~UpdateConnection()
{
    close();
}

bool UpdateConnection::isAllowedAddress (const juce::String& address, bool allowLoopbackHttp)
{
    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= ' ' || *p == 0x7f)
            return false;

    const auto authority = authorityOf (address);

    if (address.startsWithIgnoreCase ("https://"))
        return authority.isNotEmpty() && ! authority.startsWithChar (':');

    if (allowLoopbackHttp && address.startsWith ("http://"))
    {
        const auto port = authority.fromFirstOccurrenceOf ("127.0.0.1", false, false);
        return authority.startsWith ("127.0.0.1")
            && (port.isEmpty() || (port.startsWithChar (':') && port.length() > 1
                                   && port.substring (1).containsOnly ("0123456789")));
    }

    return false;
}

juce::WebInputStream* UpdateConnection::begin (const juce::String& address, int connectTimeoutMs)
{
    auto next = std::make_unique<juce::WebInputStream> (juce::URL (address), false);
    next->withConnectionTimeout (connectTimeoutMs);
    next->withNumRedirectsToFollow (0);

    // Declared before the lock, so it is destroyed after the lock is released: tearing down the
    // old stream doesn't keep cancel waiting.
    std::unique_ptr<juce::WebInputStream> previous;
    const juce::ScopedLock sl (streamLock);

    // Checked under the same lock that publishes the stream: a cancel either is seen here or finds
    // the new stream and cancels it.
    if (cancelled)
        return nullptr;

    previous = std::move (stream);
    stream = std::move (next);
    return stream.get();
}

bool UpdateConnection::open (const juce::String& address, int connectTimeoutMs, bool allowLoopbackHttp)
{
    close();
    auto hop = address;

    for (int redirects = 0; redirects <= maxRedirects; ++redirects)
    {
        if (! isAllowedAddress (hop, allowLoopbackHttp))
            break;

        auto* s = begin (hop, connectTimeoutMs);

        // Connects without the lock; the raw pointer stays valid because only this thread replaces
        // the stream.
        if (s == nullptr || ! s->connect (nullptr))
            break;

        const auto status = s->getStatusCode();

        if (status >= 200 && status <= 299)
            return true;

        if (! isRedirect (status))
            break;

        const auto location = s->getResponseHeaders()["Location"].trim();

        if (location.isEmpty())
            break;

        hop = resolveRedirect (hop, location);
    }

    close();
    return false;
}

juce::int64 UpdateConnection::getTotalLength() const
{
    return stream != nullptr ? stream->getTotalLength() : -1;
}

int UpdateConnection::read (void* dest, int numBytes)
{
    return stream != nullptr ? stream->read (dest, numBytes) : 0;
}

void UpdateConnection::close()
{
    // Outlives the inner scope, so the stream is destroyed with the lock already free.
    std::unique_ptr<juce::WebInputStream> old;
    {
        const juce::ScopedLock sl (streamLock);
        old = std::move (stream);
    }
}

void UpdateConnection::cancel()
{
    // Held through the stream's cancel, so the updater thread can't destroy the stream meanwhile.
    const juce::ScopedLock sl (streamLock);
    cancelled = true;

    if (stream != nullptr)
        stream->cancel();
}
} // namespace tv
