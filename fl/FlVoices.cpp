#include "fl/FlVoices.h"

#include "fl/FlHostInterface.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

FlVoices::NoteOn FlVoices::readVoiceParams (const void* voiceParams) noexcept
{
    NoteOn result;

    if (voiceParams == nullptr)
        return result;

    float velocity = 0.0f, pitch = 0.0f;
    std::memcpy (&velocity, static_cast<const char*> (voiceParams) + fl::voiceVelocityOffset, sizeof (float));
    std::memcpy (&pitch, static_cast<const char*> (voiceParams) + fl::voicePitchOffset, sizeof (float));

    // Converting a NaN or infinite value to an integer is undefined, and a
    // NaN velocity would pass both clamps and reach the synth as velocity 0,
    // a note-off: such values take the defaults instead.
    if (std::isfinite (pitch))
    {
        // Clamped before rounding, so that huge values stay convertible.
        const double semitones = juce::jlimit (-1.0, 128.0, (double) pitch / 100.0);
        result.note = juce::jlimit (0, 127, (int) std::lround (semitones));
    }

    if (std::isfinite (velocity))
        result.velocity = juce::jlimit (0.0f, 1.0f, velocity);

    return result;
}

int FlVoices::slotIndexOf (intptr_t handle) const noexcept
{
    const auto base = reinterpret_cast<uintptr_t> (voices.data());
    const auto address = (uintptr_t) handle;

    if (address < base)
        return -1;

    const auto offset = address - base;
    if (offset % sizeof (VoiceSlot) != 0 || offset / sizeof (VoiceSlot) >= (uintptr_t) numSlots)
        return -1;

    return (int) (offset / sizeof (VoiceSlot));
}

int FlVoices::findSlotInState (int32_t state) const noexcept
{
    for (int k = 0; k < numSlots; ++k)
    {
        const int i = (ringIndex + k) % numSlots;
        if (voices[(size_t) i].state == state)
            return i;
    }

    return -1;
}

intptr_t FlVoices::startVoice (const void* voiceParams, intptr_t voiceTag) noexcept
{
    const auto noteOn = readVoiceParams (voiceParams);
    const juce::SpinLock::ScopedLockType lock (voiceLock);

    int i = findSlotInState (VoiceSlot::freeState);
    if (i < 0)
        i = findSlotInState (VoiceSlot::ended);

    if (i < 0)
    {
        ++counters.refused;
        return 0;
    }

    auto& slot = voices[(size_t) i];

    if (slot.state == VoiceSlot::ended && slot.staleFrees < std::numeric_limits<int32_t>::max())
        ++slot.staleFrees;

    ringIndex = (i + 1) % numSlots;
    slot.note = noteOn.note;
    slot.voiceTag = voiceTag;
    slot.state = VoiceSlot::sounding;

    // A full queue drops the note-on; the voice still counts as started.
    queueNoteOn (noteOn.note, noteOn.velocity);

    ++counters.started;
    return handleOf (i);
}

void FlVoices::releaseVoice (intptr_t handle) noexcept
{
    const int i = slotIndexOf (handle);
    if (i < 0)
        return;

    const juce::SpinLock::ScopedLockType lock (voiceLock);
    auto& slot = voices[(size_t) i];

    if (slot.state == VoiceSlot::sounding)
    {
        slot.state = VoiceSlot::released;
        queueNoteOff (slot.note);
    }
}

void FlVoices::freeVoice (intptr_t handle) noexcept
{
    const int i = slotIndexOf (handle);
    if (i < 0)
        return;

    const juce::SpinLock::ScopedLockType lock (voiceLock);
    auto& slot = voices[(size_t) i];

    // The host's free for the voice this slot held before it was taken
    // again: that voice had ended already, the new one goes on.
    if (slot.staleFrees > 0)
    {
        --slot.staleFrees;
        ++counters.freedByHost;
        return;
    }

    if (slot.state == VoiceSlot::sounding)
        queueNoteOff (slot.note);

    if (slot.state != VoiceSlot::freeState)
        ++counters.freedByHost;

    slot.state = VoiceSlot::freeState;
}

int FlVoices::takeQueuedEvents (juce::MidiBuffer& midi) noexcept
{
    const juce::SpinLock::ScopedLockType lock (voiceLock);

    for (int q = 0; q < queueCount; ++q)
    {
        const auto& entry = noteQueue[(size_t) q];

        if (entry.isOn)
            midi.addEvent (juce::MidiMessage::noteOn (1, entry.note, juce::jlimit (0.05f, 1.0f, entry.velocity)), 0);
        else
            midi.addEvent (juce::MidiMessage::noteOff (1, entry.note), 0);
    }

    queueCount = 0;

    int ended = 0;
    for (auto& slot : voices)
    {
        if (slot.state == VoiceSlot::released)
        {
            slot.state = VoiceSlot::ended;
            endedTags[(size_t) ended++] = slot.voiceTag;
        }
    }

    return ended;
}

void FlVoices::queueNoteOn (int note, float velocity) noexcept
{
    if (queueCount < queueCapacity)
        noteQueue[(size_t) queueCount++] = { note, velocity, true };
}

void FlVoices::queueNoteOff (int note) noexcept
{
    if (queueCount >= queueCapacity)
    {
        // A lost note-off would hang its note, a lost note-on only leaves a
        // note out: make room by dropping a queued note-on, of this note when
        // there is one (the note-off would end it at once), else the newest.
        int drop = -1;
        for (int q = queueCount; --q >= 0;)
        {
            if (! noteQueue[(size_t) q].isOn)
                continue;

            if (drop < 0)
                drop = q;

            if (noteQueue[(size_t) q].note == note)
            {
                drop = q;
                break;
            }
        }

        if (drop < 0)
        {
            // Only note-offs wait. One for this note already ends it.
            for (int q = 0; q < queueCount; ++q)
                if (noteQueue[(size_t) q].note == note)
                    return;

            // Otherwise some note has two (512 note-offs over at most 127
            // other notes): its earlier one adds nothing.
            int firstOff[128];
            std::fill (std::begin (firstOff), std::end (firstOff), -1);

            for (int q = 0; q < queueCount && drop < 0; ++q)
            {
                auto& first = firstOff[juce::jlimit (0, 127, (int) noteQueue[(size_t) q].note)];
                if (first >= 0)
                    drop = first;
                else
                    first = q;
            }

            if (drop < 0)
                return;
        }

        removeQueued (drop);
    }

    noteQueue[(size_t) queueCount++] = { note, 0.0f, false };
}

void FlVoices::removeQueued (int index) noexcept
{
    for (int q = index; q + 1 < queueCount; ++q)
        noteQueue[(size_t) q] = noteQueue[(size_t) q + 1];

    --queueCount;
}
