#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

/** One of the 512 voices FL Studio can hold at once. Its address is the
    voice handle the host gets. */
struct VoiceSlot
{
    static constexpr int32_t freeState = 0;     ///< not in use
    static constexpr int32_t sounding = 1;      ///< started, note-on queued
    static constexpr int32_t released = 2;      ///< note-off queued, end not yet reported
    static constexpr int32_t ended = 3;         ///< end reported (or marked, without a matching host)

    int32_t note = 60;
    intptr_t voiceTag = 0;
    int32_t state = freeState;
    /** Frees still owed by earlier voices of this slot: an ended slot that
        the host has not freed yet can be taken again, and the host's free
        for the earlier voice then names the same handle as the new one. */
    int32_t staleFrees = 0;
};

/** A note event waiting for the next render. velocity 0..1, 0 for a note-off. */
struct NoteQueueEntry
{
    int32_t note = 0;
    float velocity = 0.0f;
    bool isOn = false;
};

/** What the statistics timer logs. Any thread increments. */
struct VoiceCounters
{
    std::atomic<int32_t> started { 0 };
    std::atomic<int32_t> refused { 0 };
    std::atomic<int32_t> endedToldHost { 0 };
    std::atomic<int32_t> freedByHost { 0 };
};

/** The host's voices as note events for the processor: a ring of 512 slots
    and a queue of at most 512 note events between two renders, both under
    one spin lock. The voice operations come on host threads, the render
    takes the queue on the audio thread; nothing here allocates, calls the
    host or calls the processor. */
class FlVoices
{
public:
    static constexpr int numSlots = 512;
    static constexpr int queueCapacity = 512;

    /** A note and velocity from the host's voice record (pitch in
        hundredths of a semitone rounded half away from zero and clamped to
        0..127, velocity clamped to 0..1). No record means note 60 at 0.8; a
        pitch that is not finite means note 60, a velocity that is not
        finite 0.8. */
    struct NoteOn
    {
        int note = 60;
        float velocity = 0.8f;
    };
    static NoteOn readVoiceParams (const void* voiceParams) noexcept;

    /** Takes the next free slot in ring order (an ended one when none is
        free) and queues its note-on; returns the slot's address, or 0 when
        every slot sounds or is released (counted as refused). */
    intptr_t startVoice (const void* voiceParams, intptr_t voiceTag) noexcept;

    /** A sounding voice goes to released and queues its note-off; anything
        else (another state, a handle that is not a slot) is ignored. */
    void releaseVoice (intptr_t handle) noexcept;

    /** The host is done with the voice: a sounding one queues its note-off
        first; the slot becomes free. A late free for an earlier voice of a
        reused slot only settles that voice. */
    void freeVoice (intptr_t handle) noexcept;

    /** Audio thread: every queued event into midi at sample 0, channel 1, a
        note-on's velocity clamped to 0.05..1; the queue empties. Every
        released slot becomes ended and its tag goes into endedTags, in slot
        order. Returns the number of tags. midi must have room reserved. */
    int takeQueuedEvents (juce::MidiBuffer& midi) noexcept;

    /** The slot index a handle names, or -1 unless it is exactly a slot's address. */
    int slotIndexOf (intptr_t handle) const noexcept;

    /** The handle of slot i. */
    intptr_t handleOf (int i) const noexcept { return (intptr_t) &voices[(size_t) i]; }

    std::array<VoiceSlot, numSlots> voices {};
    int32_t ringIndex = 0;
    std::array<intptr_t, numSlots> endedTags {};
    VoiceCounters counters;
    juce::SpinLock voiceLock;
    std::array<NoteQueueEntry, queueCapacity> noteQueue {};
    int32_t queueCount = 0;

private:
    int findSlotInState (int32_t state) const noexcept;
    void queueNoteOn (int note, float velocity) noexcept;
    void queueNoteOff (int note) noexcept;
    void removeQueued (int index) noexcept;
};
