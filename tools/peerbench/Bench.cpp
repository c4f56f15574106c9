/*
 * Measures how much CPU time each synth spends per second of audio while it holds a set of notes.
 * runBench strikes the notes once, renders a warm-up, then times rounds in which the cases take
 * turns, appending one figure per round to each case. Peaks and the finite flag are gathered along
 * the way, and notMeasuredReason reads them afterwards to reject results that mean nothing.
 */
#include "Bench.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace peerbench
{
namespace
{
// CPU clocks leave out time spent asleep or preempted, unlike wall time. 1 s and 500000000 ns give
// 1.5.
double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** Renders blocks of the case's synth and returns the peak of its first
    two channels; non-finite samples clear finite. */
float renderBlocks (BenchCase& c, juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int blocks)
{
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        // Only the first block carries the events. With no note-off following, the notes stay
        // held.
        c.synth->render (buffer, b == 0 ? midi : juce::MidiBuffer());

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* data = buffer.getReadPointer (ch);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                // Bad samples are kept out of the peak and remembered in the flag alone, so the
                // returned peak is itself finite.
                if (! std::isfinite (data[i]))
                    c.finite = false;
                else
                    peak = std::max (peak, std::abs (data[i]));
            }
        }
    }
    return peak;
}
} // namespace

std::vector<int> chordNotes()
{
    std::vector<int> notes;
    // Multiplying before the integer division keeps the spread exact at the top: v = 0, 1, 12 and
    // 23 give 36, 38, 60 and 83. Dividing first would turn 47 / 23 into 2 and end at 82.
    for (int v = 0; v < 24; ++v)
        notes.push_back (36 + v * 47 / 23);
    return notes;
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    // Sorts the by-value copy, so the caller's round order is untouched. An even count averages
    // the middle two: 1, 2, 3, 10 gives 2.5.
    std::sort (values.begin(), values.end());
    const auto mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
}

juce::String notMeasuredReason (const BenchCase& c)
{
    if (! c.finite)
        return "non-finite output";
    // Written as a negated >= so that a NaN peak would count as silent too.
    if (! (c.warmupPeak >= audiblePeak))
        return "silent";
    if (c.synth != nullptr && c.synth->ownNotesPlayed() > 0)
        return "it played " + juce::String (c.synth->ownNotesPlayed()) + " notes of its own";
    return {};
}

void runBench (std::vector<BenchCase>& cases, const BenchSettings& settings)
{
    // Parallel to cases by index, and allocated before anything is timed.
    std::vector<juce::AudioBuffer<float>> buffers;
    for (auto& c : cases)
        buffers.emplace_back (c.synth->bufferChannels(), settings.blockSize);

    const juce::MidiBuffer none;
    // Rounded up to whole blocks: 4 s at 48000 Hz in blocks of 512 is 375, and the strike block
    // comes on top.
    const auto warmupBlocks = (int) std::ceil (settings.warmupSeconds * settings.sampleRate / settings.blockSize);

    for (size_t i = 0; i < cases.size(); ++i)
    {
        juce::MidiBuffer strike;
        for (auto note : cases[i].notes)
            strike.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        cases[i].warmupPeak = renderBlocks (cases[i], buffers[i], strike, 1 + warmupBlocks);
    }

    // The audio length of one round, 94 * 512 / 48000 = about 1.003 s, which turns CPU time into
    // cost per audio second.
    const auto audioSeconds = settings.blocksPerRound * settings.blockSize / settings.sampleRate;

    for (int round = 0; round < settings.rounds; ++round)
    {
        for (size_t k = 0; k < cases.size(); ++k)
        {
            // With three cases, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0.
            const auto i = (k + (size_t) round) % cases.size();
            auto& c = cases[i];
            auto& buffer = buffers[i];

            // The thread clock sees this thread alone; the process clock also takes in any worker
            // threads a synth runs.
            const auto thread0 = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
            const auto process0 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
            float peak = 0.0f;

            for (int b = 0; b < settings.blocksPerRound; ++b)
            {
                buffer.clear();
                c.synth->render (buffer, none);
                peak = std::max ({ peak, buffer.getMagnitude (0, 0, settings.blockSize),
                                   buffer.getMagnitude (1, 0, settings.blockSize) });
            }

            const auto thread1 = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
            const auto process1 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
            c.threadCpuPerAudioSecond.push_back ((thread1 - thread0) / audioSeconds);
            c.processCpuPerAudioSecond.push_back ((process1 - process0) / audioSeconds);
            c.timedPeak = std::max (c.timedPeak, peak);
            // Can only go from true to false, so a fault in the warm-up or an earlier round is
            // kept.
            c.finite = c.finite && std::isfinite (peak);
        }
    }
}
} // namespace peerbench
