#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** A small HTTP/1.1 server on 127.0.0.1 (an ephemeral port) standing in for
    the update server: each path gets a canned answer, which can stall,
    trickle, announce a wrong length or end early. One connection at a time,
    each closed after its answer. Stopped, without waiting on any client,
    when it is destroyed. */
class LoopbackServer : private juce::Thread
{
public:
    struct Answer
    {
        int status = 200;
        juce::MemoryBlock body;
        /** Extra header lines, e.g. "Location". */
        juce::StringPairArray headers;
        /** Content-Length sent: -2 the body's size, -1 none (the body ends
            when the connection closes), otherwise this number. */
        juce::int64 announcedLength = -2;
        /** When above 0, the body goes out in pieces of this size... */
        int pieceBytes = 0;
        /** ...each after this pause (ms). */
        int pauseMs = 0;
        /** Pause before anything is sent (ms). */
        int stallMs = 0;
    };

    LoopbackServer();
    ~LoopbackServer() override;

    /** Answers every later request for path with answer. */
    void serve (const juce::String& path, Answer answer);
    /** Shorthand for a 200 answer with this body. */
    void serve (const juce::String& path, const juce::MemoryBlock& body);
    void serve (const juce::String& path, const juce::String& body);

    /** "http://127.0.0.1:<port>" + path. */
    juce::String url (const juce::String& path) const;

    /** How many requests for path arrived so far. */
    int requestsFor (const juce::String& path) const;

    /** True once a request for path has arrived, waiting up to timeoutMs. */
    bool waitForRequest (const juce::String& path, int timeoutMs) const;

private:
    void run() override;
    void answer (juce::StreamingSocket& client);
    bool pause (int ms);

    juce::StreamingSocket listener;
    juce::CriticalSection answersLock;
    std::map<juce::String, Answer> answers;
    std::map<juce::String, int> requests;
};
