#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>

/** Lets hosts save and restore state from any thread while the generation
    state stays message-thread only.

    Saving: the message thread publishes a copy of the "GEN" tree whenever the
    generation state changes; another thread reads that copy instead of the
    live members. Restoring: a block set from another thread is handed to the
    message thread and applied there; the caller waits a bounded time for it,
    and a block still waiting (no message loop running, or a busy message
    thread) is applied as soon as the loop runs. While a block waits, saving
    returns that block, so that a host which saves right after restoring gets
    back what it set. */
class StateHandoff : private juce::AsyncUpdater
{
public:
    /** restore is called on the message thread with a block to apply. */
    explicit StateHandoff (std::function<void (const juce::MemoryBlock&)> restore);
    ~StateHandoff() override;

    /** Replaces the published "GEN" tree with a deep copy of gen. Message thread. */
    void publish (const juce::ValueTree& gen);

    /** A deep copy of the last published "GEN" tree (invalid before the
        first publish). Any thread. */
    juce::ValueTree published() const;

    /** Queues block for the message thread (a later block replaces an
        earlier one still waiting) and waits up to timeoutMs for it to be
        applied. Returns true when it was applied in time. Any thread but the
        message thread. */
    bool restoreLater (const juce::MemoryBlock& block, int timeoutMs);

    /** Waits up to timeoutMs while a block waits; then copies a block that
        still waits into out and returns true, or returns false when none
        waits. Any thread but the message thread. */
    bool waitingBlock (juce::MemoryBlock& out, int timeoutMs);

    /** Applies a waiting block now. Message thread. */
    void applyWaitingBlock();

private:
    void handleAsyncUpdate() override;

    std::function<void (const juce::MemoryBlock&)> restore;
    juce::CriticalSection lock;
    juce::ValueTree gen;
    juce::MemoryBlock waiting, inFlight;
    bool hasWaiting = false, applying = false;
    juce::WaitableEvent applied { true };

    JUCE_DECLARE_NON_COPYABLE (StateHandoff)
};
