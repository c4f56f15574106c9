/*
 * Answers HTTP requests from one background thread: run() accepts a connection, answer() reads the
 * request head, counts its path and writes back the answer stored for it, or an empty 404. The
 * test's threads store answers and read counts in two maps that they share with the server thread
 * under answersLock. Stalls and socket waits are cut into short steps that check the exit flag, so
 * the destructor can end a long answer early.
 */
#include "LoopbackServer.h"

#include <csignal>

namespace
{
juce::String reasonFor (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        // Any other code still gets a reason, so the status line keeps its three parts.
        default:  return "Status";
    }
}
} // namespace

LoopbackServer::LoopbackServer()
    : juce::Thread ("loopback HTTP server")
{
    // A client that hangs up mid-answer must not end the test process.
    std::signal (SIGPIPE, SIG_IGN);

    // Port 0 lets the system pick a free port; url() asks the listener which one it got.
    if (! listener.createListener (0, "127.0.0.1"))
        jassertfalse;

    // Comes last because run() uses the listener at once.
    startThread();
}

LoopbackServer::~LoopbackServer()
{
    // The flag goes up before the listener closes, so run() leaves its loop when the accept
    // returns instead of going round again.
    signalThreadShouldExit();
    listener.close(); // wakes the pending accept
    waitForThreadToExit (10000);
}

void LoopbackServer::serve (const juce::String& path, Answer a)
{
    const juce::ScopedLock sl (answersLock);
    answers[path] = std::move (a);
}

void LoopbackServer::serve (const juce::String& path, const juce::MemoryBlock& body)
{
    Answer a;
    a.body = body;
    serve (path, std::move (a));
}

void LoopbackServer::serve (const juce::String& path, const juce::String& body)
{
    serve (path, juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()));
}

juce::String LoopbackServer::url (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + path;
}

int LoopbackServer::requestsFor (const juce::String& path) const
{
    const juce::ScopedLock sl (answersLock);
    const auto it = requests.find (path);
    return it == requests.end() ? 0 : it->second;
}

bool LoopbackServer::waitForRequest (const juce::String& path, int timeoutMs) const
{
    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
         juce::Time::getMillisecondCounter() < end; juce::Thread::sleep (5))
        if (requestsFor (path) > 0)
            return true;

    // Catches a request that came during the last sleep, and makes a timeout of 0 a single look.
    return requestsFor (path) > 0;
}

// Sleeps in steps, 12 ms as 5, 5 and 2, and returns false once the thread is asked to stop.
bool LoopbackServer::pause (int ms)
{
    for (int waited = 0; waited < ms && ! threadShouldExit(); waited += 5)
        juce::Thread::sleep (juce::jmin (5, ms - waited));

    return ! threadShouldExit();
}

void LoopbackServer::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        if (client != nullptr && ! threadShouldExit())
            answer (*client);
    }
}

void LoopbackServer::answer (juce::StreamingSocket& client)
{
    juce::MemoryOutputStream request;
    char buffer[4096];

    for (int waited = 0; waited < 5000 && ! threadShouldExit() && request.getDataSize() < 65536;)
    {
        // Searches all bytes so far, since the blank line may be split between two reads.
        if (request.toString().contains ("\r\n\r\n"))
            break;

        const auto ready = client.waitUntilReady (true, 20);

        if (ready < 0)
            return;

        if (ready == 0)
        {
            waited += 20;
            continue;
        }

        const auto n = client.read (buffer, (int) sizeof (buffer), false);

        if (n <= 0)
            return;

        request.write (buffer, (size_t) n);
    }

    // "GET /a.zip HTTP/1.1" gives "/a.zip". A query string stays part of the key.
    const auto path = request.toString().upToFirstOccurrenceOf ("\r\n", false, false)
                          .fromFirstOccurrenceOf (" ", false, false)
                          .upToFirstOccurrenceOf (" ", false, false);
    Answer a;
    a.status = 404;
    {
        const juce::ScopedLock sl (answersLock);
        // Counted before the stall and for unknown paths too, so waitForRequest() can return while
        // the answer is still held back. The answer is copied, so the lock is free during slow
        // sending.
        ++requests[path];

        if (const auto it = answers.find (path); it != answers.end())
            a = it->second;
    }

    if (! pause (a.stallMs))
        return;

    // JUCE's curl reader drops the first header line it receives, so a
    // harmless one goes first, as real servers send it.
    juce::String head;
    head << "HTTP/1.1 " << a.status << " " << reasonFor (a.status) << "\r\n"
         << "Server: tv-loopback\r\n"
         << "Connection: close\r\n";

    for (const auto& key : a.headers.getAllKeys())
        head << key << ": " << a.headers[key] << "\r\n";

    const auto length = a.announcedLength == -2 ? (juce::int64) a.body.getSize() : a.announcedLength;

    if (length >= 0)
        head << "Content-Length: " << length << "\r\n";

    head << "\r\n";

    if (client.write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8()) < 0)
        return;

    // A 5000-byte body with pieceBytes 2000 goes out as 2000, 2000 and 1000; with 0 it is one
    // piece.
    const auto piece = a.pieceBytes > 0 ? (size_t) a.pieceBytes : juce::jmax ((size_t) 1, a.body.getSize());

    int stalls = 0;

    for (size_t sent = 0; sent < a.body.getSize();)
    {
        // A retry after a failed write skips the pause, which belongs to a new piece.
        if (a.pieceBytes > 0 && stalls == 0 && ! pause (a.pauseMs))
            return;

        const auto n = juce::jmin (piece, a.body.getSize() - sent);

        const auto written = client.write (static_cast<const char*> (a.body.getData()) + sent, (int) n);

        // The accepted socket does not block: a full send buffer (a large
        // body to a slow reader) is a pause, not the end. A client that has
        // gone keeps failing at once and is given up on.
        if (written <= 0)
        {
            if (++stalls > 500 || threadShouldExit() || client.waitUntilReady (false, 20) < 0)
                return;

            continue;
        }

        stalls = 0;
        // Advances by what the socket took, which may be less than n; the rest goes out next time
        // round.
        sent += (size_t) written;
    }
}
