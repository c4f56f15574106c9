// The voice ring and the note queue alone: what the host's voice records
// become, which handles count, and what a full queue keeps.

#include "fl/FlVoices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
struct Record
{
    float unused = 0.0f, velocity = 0.0f, pitch = 0.0f;
};

std::vector<juce::MidiMessage> take (FlVoices& v, int* ended = nullptr)
{
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    const int n = v.takeQueuedEvents (midi);
    if (ended != nullptr)
        *ended = n;
    std::vector<juce::MidiMessage> out;
    for (const auto m : midi)
        out.push_back (m.getMessage());
    return out;
}

int noteOffsFor (const std::vector<juce::MidiMessage>& events, int note)
{
    int n = 0;
    for (const auto& e : events)
        n += e.isNoteOff() && e.getNoteNumber() == note ? 1 : 0;
    return n;
}

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
} // namespace

TEST (FlVoices, VoiceRecordsBecomeNotesAndVelocities)
{
    struct Case
    {
        float pitch, velocity;
        int note;
        float expectedVelocity;
    };
    const Case cases[] = {
        { 6049.0f, 0.5f, 60, 0.5f },   { 6050.0f, 0.5f, 61, 0.5f }, { -100.0f, 0.5f, 0, 0.5f },
        { 20000.0f, 0.5f, 127, 0.5f }, { 6000.0f, 1.5f, 60, 1.0f }, { 6000.0f, -0.2f, 60, 0.0f },
        // Not finite: note 60 and velocity 0.8 instead of undefined
        // conversions and a NaN that would turn into a note-off.
        { notANumber, notANumber, 60, 0.8f },        { infinity, infinity, 60, 0.8f },      { -infinity, -infinity, 60, 0.8f },
        { 3.4e38f, 0.5f, 127, 0.5f },  { -3.4e38f, 0.5f, 0, 0.5f }, { -50.0f, 0.5f, 0, 0.5f },
    };

    for (const auto& c : cases)
    {
        const Record record { 0.0f, c.velocity, c.pitch };
        const auto n = FlVoices::readVoiceParams (&record);
        EXPECT_EQ (n.note, c.note) << "pitch " << c.pitch;
        EXPECT_FLOAT_EQ (n.velocity, c.expectedVelocity) << "velocity " << c.velocity;
    }

    const auto none = FlVoices::readVoiceParams (nullptr);
    EXPECT_EQ (none.note, 60);
    EXPECT_FLOAT_EQ (none.velocity, 0.8f);
}

TEST (FlVoices, NaNVelocityStillSoundsAsANoteOn)
{
    FlVoices v;
    const Record record { 0.0f, notANumber, 6400.0f };
    ASSERT_NE (v.startVoice (&record, 1), 0);

    const auto events = take (v);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_TRUE (events[0].isNoteOn());
    EXPECT_EQ (events[0].getNoteNumber(), 64);
    EXPECT_EQ (events[0].getVelocity(), 102); // 0.8 × 127
}

TEST (FlVoices, OnlyASlotsExactAddressIsAHandle)
{
    FlVoices v;
    const auto first = v.handleOf (0);
    const auto last = v.handleOf (FlVoices::numSlots - 1);

    EXPECT_EQ (v.slotIndexOf (first), 0);
    EXPECT_EQ (v.slotIndexOf (last), FlVoices::numSlots - 1);

    for (intptr_t bad : { (intptr_t) 0, first - 1, first + 1, first + (intptr_t) sizeof (VoiceSlot) - 1,
                          last + (intptr_t) sizeof (VoiceSlot), first - (intptr_t) sizeof (VoiceSlot), (intptr_t) &v.counters })
        EXPECT_EQ (v.slotIndexOf (bad), -1) << bad - first;

    // A handle inside a slot but not at its start changes nothing.
    const auto h = v.startVoice (nullptr, 5);
    v.releaseVoice (h + 8);
    v.freeVoice (h + 4);
    EXPECT_EQ (v.voices[0].state, VoiceSlot::sounding);
}

TEST (FlVoices, RingOrderRefusalAndCounters)
{
    FlVoices v;
    std::vector<intptr_t> handles;
    for (int i = 0; i < FlVoices::numSlots; ++i)
        handles.push_back (v.startVoice (nullptr, 100 + i));

    EXPECT_EQ (handles.front(), v.handleOf (0));
    EXPECT_EQ (handles.back(), v.handleOf (FlVoices::numSlots - 1));
    EXPECT_EQ (v.startVoice (nullptr, 9), 0);
    EXPECT_EQ (v.counters.refused.load(), 1);
    EXPECT_EQ (v.counters.started.load(), FlVoices::numSlots);

    // Freed slots are taken in ring order from after the last one taken.
    v.freeVoice (handles[5]);
    v.freeVoice (handles[2]);
    EXPECT_EQ (v.counters.freedByHost.load(), 2);
    EXPECT_EQ (v.startVoice (nullptr, 1), handles[2]);
    EXPECT_EQ (v.startVoice (nullptr, 1), handles[5]);

    // A free of a free slot counts nothing.
    v.freeVoice (handles[7]);
    v.freeVoice (handles[7]);
    EXPECT_EQ (v.counters.freedByHost.load(), 3);
}

TEST (FlVoices, ReleaseQueuesOneNoteOffAndTheRenderEndsTheVoice)
{
    FlVoices v;
    const Record record { 0.0f, 0.0f, 6200.0f };
    const auto h = v.startVoice (&record, 42);
    take (v);

    v.releaseVoice (h);
    v.releaseVoice (h);
    int ended = 0;
    const auto events = take (v, &ended);
    EXPECT_EQ (noteOffsFor (events, 62), 1);
    ASSERT_EQ (ended, 1);
    EXPECT_EQ (v.endedTags[0], 42);
    EXPECT_EQ (v.voices[0].state, VoiceSlot::ended);

    take (v, &ended);
    EXPECT_EQ (ended, 0) << "an end is reported once";

    // Velocity 0 goes out as the lowest audible velocity, never as a note-off.
    v.freeVoice (h);
    v.startVoice (&record, 43);
    const auto on = take (v);
    ASSERT_EQ (on.size(), 1u);
    EXPECT_TRUE (on[0].isNoteOn());
    EXPECT_EQ (on[0].getVelocity(), 6);
}

TEST (FlVoices, FreeingASoundingVoiceEndsItsNote)
{
    FlVoices v;
    const auto h = v.startVoice (nullptr, 1);
    take (v);
    v.freeVoice (h);
    const auto events = take (v);
    EXPECT_EQ (noteOffsFor (events, 60), 1);
    EXPECT_EQ (v.counters.freedByHost.load(), 1);
    EXPECT_EQ (v.voices[0].state, VoiceSlot::freeState);
}

TEST (FlVoices, AFullQueueNeverLosesANoteOff)
{
    // 512 note-ons wait: a release must still reach the processor.
    FlVoices v;
    std::vector<intptr_t> handles;
    for (int i = 0; i < FlVoices::numSlots; ++i)
    {
        const Record record { 0.0f, 0.7f, (float) (3000 + (i % 60) * 100) };
        handles.push_back (v.startVoice (&record, i));
    }
    ASSERT_EQ (v.queueCount, FlVoices::queueCapacity);

    v.releaseVoice (handles[10]); // note 40
    EXPECT_EQ (v.queueCount, FlVoices::queueCapacity);
    auto events = take (v);
    EXPECT_EQ (noteOffsFor (events, 40), 1);

    // 512 note-offs of a few notes wait: another note's note-off still gets in,
    // and a note whose note-off waits already keeps exactly one.
    v.queueCount = 0;
    for (int q = 0; q < FlVoices::queueCapacity; ++q)
        v.noteQueue[(size_t) q] = { 50 + q % 4, 0.0f, false };
    v.queueCount = FlVoices::queueCapacity;

    v.releaseVoice (handles[20]); // note 50: already waiting
    v.releaseVoice (handles[31]); // note 61: not waiting
    events = take (v);
    EXPECT_GE (noteOffsFor (events, 50), 1);
    EXPECT_EQ (noteOffsFor (events, 61), 1);
    EXPECT_LE ((int) events.size(), FlVoices::queueCapacity);
}

TEST (FlVoices, ALateFreeOfAReusedSlotLeavesTheNewVoiceSounding)
{
    FlVoices v;
    std::vector<intptr_t> handles;
    for (int i = 0; i < FlVoices::numSlots; ++i)
        handles.push_back (v.startVoice (nullptr, i));
    for (auto h : handles)
        v.releaseVoice (h);
    take (v);

    // Every slot ended, none freed: the next voice takes slot 0 again.
    const auto reused = v.startVoice (nullptr, 777);
    ASSERT_EQ (reused, handles[0]);
    take (v);

    v.freeVoice (handles[0]); // the host's free for voice 0
    EXPECT_EQ (v.voices[0].state, VoiceSlot::sounding);
    EXPECT_TRUE (take (v).empty()) << "no note-off for the new voice";

    v.releaseVoice (reused);
    int ended = 0;
    take (v, &ended);
    ASSERT_EQ (ended, 1);
    EXPECT_EQ (v.endedTags[0], 777);

    v.freeVoice (reused);
    EXPECT_EQ (v.voices[0].state, VoiceSlot::freeState);
    EXPECT_EQ (v.counters.freedByHost.load(), 2);
}
