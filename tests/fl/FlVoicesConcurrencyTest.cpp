// Host threads starting, releasing and freeing voices while the audio thread
// takes the queue, as FL Studio calls them; also built under
// ThreadSanitizer by the "tsan" preset.

#include "fl/FlVoices.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

TEST (FlConcurrency, HostThreadsAndTheAudioThreadLeaveNoNoteHanging)
{
    FlVoices voices;
    std::atomic<bool> hostsDone { false };
    std::atomic<int> takes { 0 };
    // Plain data, written by takeAll alone. The audio thread calls it until audio.join, and the
    // main thread only after that, so no two threads touch it at once.
    std::array<int, 128> lastWasOn {};
    int attempts[2] = {};
    int noteOns = 0;

    auto takeAll = [&voices, &lastWasOn, &noteOns] (juce::MidiBuffer& midi)
    {
        midi.clear();
        voices.takeQueuedEvents (midi);
        for (const auto m : midi)
        {
            const auto msg = m.getMessage();
            lastWasOn[(size_t) msg.getNoteNumber()] = msg.isNoteOn() ? 1 : 0;
            noteOns += msg.isNoteOn() ? 1 : 0;
        }
    };

    std::thread audio ([&]
    {
        juce::MidiBuffer midi;
        midi.ensureSize (16384);
        while (! hostsDone.load())
        {
            takeAll (midi);
            ++takes;
        }
    });

    auto host = [&voices, &takes] (int seed, int& tried)
    {
        std::mt19937 random ((unsigned) seed);
        std::vector<intptr_t> mine;
        for (int i = 0; i < 20000; ++i)
        {
            // Renders come between the host's calls, also on a busy machine.
            if (i % 50 == 0)
                for (const int seen = takes.load(); takes.load() == seen;)
                    std::this_thread::yield();

            const int what = (int) (random() % 3);
            if (what == 0 || mine.empty())
            {
                // Pitch is in hundredths of a semitone: 3000 to 6900 gives notes 30 to 69. Both
                // hosts draw from the same 40 notes, so their voices can share one.
                const float record[3] = { 0.0f, 0.7f, (float) (3000 + random() % 40 * 100) };
                ++tried;
                // A handle of 0 means the voice was refused, so there is nothing to free later.
                if (const auto h = voices.startVoice (record, seed * 100000 + i))
                    mine.push_back (h);
            }
            else
            {
                const size_t k = random() % mine.size();
                // A released voice stays in mine, so it may be released again and is still freed
                // once. A freed one leaves the list at once.
                if (what == 1)
                    voices.releaseVoice (mine[k]);
                else
                {
                    voices.freeVoice (mine[k]);
                    mine.erase (mine.begin() + (long) k);
                }
            }
        }
        for (auto h : mine)
            voices.freeVoice (h);
    };

    std::thread hostA (host, 1, std::ref (attempts[0]));
    std::thread hostB (host, 2, std::ref (attempts[1]));
    hostA.join();
    hostB.join();
    // Set only after both hosts have joined. They wait for takes to change, so stopping the audio
    // thread earlier could leave them waiting forever.
    hostsDone = true;
    audio.join();

    juce::MidiBuffer midi;
    midi.ensureSize (16384);
    // Collects what was queued after the audio thread's last take.
    takeAll (midi);

    EXPECT_EQ (voices.counters.started.load() + voices.counters.refused.load(), attempts[0] + attempts[1]);
    // Keeps the test from passing with hardly any notes played.
    EXPECT_GT (noteOns, 1000);
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ (lastWasOn[(size_t) note], 0) << "note " << note << " hangs";
    for (const auto& slot : voices.voices)
        EXPECT_NE (slot.state, VoiceSlot::sounding);
}
