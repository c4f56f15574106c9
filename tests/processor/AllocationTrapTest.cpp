// processBlock must not allocate: counting global operator new and malloc
// (JUCE's own containers, MidiBuffer and Array among them, allocate through
// malloc rather than operator new), armed around each call, across every
// path the audio callback takes.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);

namespace
{
std::atomic<bool> armed { false };
std::atomic<long> allocations { 0 };

void countIfArmed() noexcept
{
    if (armed.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
}

void* countedAlloc (std::size_t size)
{
    countIfArmed();

    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

// glibc lets the executable replace malloc; these forward to glibc's own.
extern "C" void* malloc (std::size_t size) { countIfArmed(); return __libc_malloc (size); }
extern "C" void* calloc (std::size_t count, std::size_t size) { countIfArmed(); return __libc_calloc (count, size); }
extern "C" void* realloc (void* p, std::size_t size) { countIfArmed(); return __libc_realloc (p, size); }

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return countedAlloc (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return countedAlloc (size); } catch (...) { return nullptr; } }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

using namespace tvtest;

namespace
{
/** Runs one block with the trap armed and returns the allocations it made. */
long trappedBlock (Harness& h, int n, juce::MidiBuffer& input)
{
    juce::AudioBuffer<float> view (h.audio.getArrayOfWritePointers(), 2, n);
    h.midi.clear();
    h.midi.addEvents (input, 0, -1, 0);

    allocations = 0;
    armed = true;
    h.p().processBlock (view, h.midi);
    armed = false;
    return allocations.load();
}
} // namespace

TEST (AllocationTrap, TheTrapCountsAllocations)
{
    allocations = 0;
    armed = true;
    auto* v = new std::vector<int> (100);
    armed = false;
    delete v;
    EXPECT_GE (allocations.load(), 2);

    juce::MidiBuffer fresh;
    allocations = 0;
    armed = true;
    fresh.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
    armed = false;
    EXPECT_GE (allocations.load(), 1) << "a growing MidiBuffer allocates through malloc";
}

TEST (AllocationTrap, ProcessBlockAllocatesNothing)
{
    Harness h (48000.0, 512);
    h.setPlain (tv::ParamIds::live, 1.0f);
    h.setPlain (tv::ParamIds::rhythm, 5.0f); // arpeggio: many short notes
    h.setPlain (tv::ParamIds::melody, 1.0f);
    h.p().handleUpdateNowIfNeeded();

    juce::MidiBuffer empty, hostNotes;
    for (int i = 0; i < 30; ++i)
        hostNotes.addEvent (juce::MidiMessage::noteOn (1 + i % 16, 40 + i, 0.6f), i * 10);
    hostNotes.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 400);
    hostNotes.addEvent (juce::MidiMessage::createSysExMessage ("0123456789abcdef0123456789abcdef", 32), 410);

    long total = 0;
    double ppq = 0.0;
    auto hostBlock = [&] (juce::MidiBuffer& in, int n = 512)
    {
        h.playHead.ppq = ppq;
        total += trappedBlock (h, n, in);
        ppq += n * 120.0 / 60.0 / 48000.0;
    };

    // Following the host, with a relocation, a regeneration and a preset switch.
    h.playHead.playing = true;
    for (int i = 0; i < 400; ++i)
        hostBlock (empty);
    ppq = 7.3;
    hostBlock (empty);
    h.p().regenerate();
    hostBlock (empty);
    h.setPlain (tv::ParamIds::preset, 9.0f); // a preset switch, then host notes on it
    hostBlock (hostNotes);
    hostBlock (empty, 1);
    hostBlock (empty, 17);
    hostBlock (empty, 0);

    // Host stopped: preview, then an audition.
    h.playHead.playing = false;
    h.p().previewPlaying = true;
    for (int i = 0; i < 100; ++i)
        hostBlock (empty);
    h.p().previewPlaying = false;
    h.p().auditionChord (1);
    for (int i = 0; i < 300; ++i)
        hostBlock (i == 3 ? hostNotes : empty);

    EXPECT_EQ (total, 0);
}

TEST (AllocationTrap, LongBlocksAnyChannelCountAndEmptyBlocksAllocateNothing)
{
    // Prepared for 512, then blocks far longer, into 2, 1 and 0 output
    // channels, with host notes in blocks without samples in between; in
    // process and as JUCE's VST3 wrapper creates the processor.
    for (const bool vst3 : { false, true })
    {
        SCOPED_TRACE (vst3 ? "VST3 wrapper" : "in process");
        juce::AudioProcessor::setTypeOfNextNewPlugin (vst3 ? juce::AudioProcessor::wrapperType_VST3
                                                           : juce::AudioProcessor::wrapperType_Undefined);
        Harness h (48000.0, 512);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        h.setPlain (tv::ParamIds::live, 1.0f);
        h.setPlain (tv::ParamIds::rhythm, 5.0f);
        h.p().handleUpdateNowIfNeeded();
        h.playHead.playing = true;

        juce::AudioBuffer<float> longAudio (2, 200000);
        juce::MidiBuffer hostNotes, midi;
        hostNotes.addEvent (juce::MidiMessage::noteOn (1, 60, 0.6f), 0);
        hostNotes.addEvent (juce::MidiMessage::noteOff (1, 61), 0);
        midi.ensureSize (65536);

        long total = 0;
        double ppq = 0.0;

        for (const int channels : { 2, 1, 0 })
        {
            for (const int n : { 4096, 65536, 200000, 0, 512 })
            {
                juce::AudioBuffer<float> view (longAudio.getArrayOfWritePointers(), channels, n);
                midi.clear();
                midi.addEvents (hostNotes, 0, -1, 0);
                h.playHead.ppq = ppq;

                allocations = 0;
                armed = true;
                h.p().processBlock (view, midi);
                armed = false;
                total += allocations.load();
                EXPECT_EQ (allocations.load(), 0) << channels << " channels, " << n << " samples";
                ppq += n * 120.0 / 60.0 / 48000.0;
            }
        }

        EXPECT_EQ (total, 0);
    }
}
