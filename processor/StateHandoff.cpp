#include "processor/StateHandoff.h"

StateHandoff::StateHandoff (std::function<void (const juce::MemoryBlock&)> restoreFunction)
    : restore (std::move (restoreFunction))
{
    applied.signal();
}

StateHandoff::~StateHandoff()
{
    cancelPendingUpdate();
}

void StateHandoff::publish (const juce::ValueTree& newGen)
{
    auto copy = newGen.createCopy();
    const juce::ScopedLock sl (lock);
    std::swap (gen, copy);
}

juce::ValueTree StateHandoff::published() const
{
    // The published tree is never changed after publish, only replaced, so a
    // copy made under the lock is consistent.
    const juce::ScopedLock sl (lock);
    return gen.createCopy();
}

bool StateHandoff::restoreLater (const juce::MemoryBlock& block, int timeoutMs)
{
    {
        const juce::ScopedLock sl (lock);
        waiting = block;
        hasWaiting = true;
        applied.reset();
    }

    triggerAsyncUpdate();
    return applied.wait (timeoutMs);
}

bool StateHandoff::waitingBlock (juce::MemoryBlock& out, int timeoutMs)
{
    applied.wait (timeoutMs);

    const juce::ScopedLock sl (lock);
    if (hasWaiting)
        out = waiting;
    else if (applying)
        out = inFlight;
    else
        return false;

    return true;
}

void StateHandoff::applyWaitingBlock()
{
    {
        const juce::ScopedLock sl (lock);
        if (! hasWaiting)
            return;
        inFlight.swapWith (waiting);
        waiting.reset();
        hasWaiting = false;
        applying = true;
    }

    // Until restore has published the new state, a save from another thread
    // gets the block being applied, not the state it replaces.
    restore (inFlight);

    const juce::ScopedLock sl (lock);
    applying = false;
    inFlight.reset();
    if (! hasWaiting)
        applied.signal();
}

void StateHandoff::handleAsyncUpdate()
{
    applyWaitingBlock();
}
