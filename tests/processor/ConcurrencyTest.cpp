// Three threads meet in the processor: the audio thread runs processBlock,
// another thread automates parameters, and the message thread regenerates.
// Built with ThreadSanitizer as well (the "tsan" preset), where any data race
// between them fails the run.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tvtest;

TEST (Concurrency, AutomationAndRegenerationWhilePlaying)
{
    Harness h (48000.0, 256);
    auto& p = h.p();
    h.setPlain (tv::ParamIds::live, 1.0f);
    h.playHead.playing = true;

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    // The buffer, the MIDI and the play head belong to this thread alone, so what it shares with
    // the others is the processor and the two atomics.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (65536);
        double ppq = 0.0;
        tvtest::FakePlayHead head;
        head.playing = true;
        p.setPlayHead (&head);

        while (! stop.load())
        {
            head.ppq = ppq;
            // The host counts as stopped for blocks 600 to 799, 1400 to 1599 and so on.
            head.playing = (blocks.load() / 200) % 4 != 3; // stop now and then
            // Preview switches every 300 blocks, out of step with the host. At blocks 600 to 799
            // both are off, while at 1500 to 1599 preview runs with the host stopped.
            p.previewPlaying = (blocks.load() / 300) % 2 == 1;
            if (blocks.load() % 97 == 0)
                p.auditionRequest = blocks.load() % 5;
            midi.clear();
            p.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                EXPECT_LE (buffer.getMagnitude (c, 0, 256), 1.0f);
            ppq += 256 * 120.0 / 60.0 / 48000.0;
            ++blocks;
        }
    });

    std::thread automation ([&]
    {
        namespace ids = tv::ParamIds;
        // The index below wraps at a literal 10, which has to match the number of names here.
        const char* automated[] = { ids::spice, ids::tone, ids::pump, ids::preset, ids::rhythm, ids::volume, ids::mood, ids::bars, ids::live, ids::melody };
        juce::Random r (7);
        int i = 0;

        while (! stop.load())
        {
            auto* param = p.parameters.getParameter (automated[i++ % 10]);
            param->setValueNotifyingHost (r.nextFloat());
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    const auto until = juce::Time::getMillisecondCounter() + 3000;
    int regenerations = 0;

    while (juce::Time::getMillisecondCounter() < until)
    {
        // Running the message loop lets asynchronous updates be handled on this thread between
        // regenerations.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        p.regenerate();
        ++regenerations;
        (void) p.currentChordIndex.load();
        (void) p.playPositionBeats.load();
        (void) p.hostBpm.load();
    }

    // Both threads use the processor, so they have to be joined before the harness goes out of
    // scope.
    stop = true;
    automation.join();
    audio.join();
    // The audio thread's play head died with its lambda, so the processor must stop pointing at
    // it.
    p.setPlayHead (&h.playHead);

    // These lower limits make a run fail if the threads hardly got to work.
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (regenerations, 10);
}
