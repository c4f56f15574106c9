#pragma once

#include "BenchSynth.h"

#include <vector>

namespace peerbench
{
/** The notes every synth is given: a 24-note chord spread evenly over MIDI
    36..83, two or three semitones apart, each note once; or the single
    note 60. */
std::vector<int> chordNotes();
inline std::vector<int> singleNote() { return { 60 }; }

struct BenchSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double warmupSeconds = 4.0; ///< held before timing, past every attack and decay
    int blocksPerRound = 94;    ///< about one second of audio
    int rounds = 9;
};

/** One instance holding one set of notes, and what was measured of it. */
struct BenchCase
{
    juce::String label;
    std::unique_ptr<BenchSynth> synth;
    std::vector<int> notes;

    std::vector<double> threadCpuPerAudioSecond; ///< one per round
    std::vector<double> processCpuPerAudioSecond;
    float warmupPeak = 0.0f;
    float timedPeak = 0.0f;
    bool finite = true;
};

/** Strikes every case's notes, holds them through the warm-up, then times
    the rounds with this thread's CPU clock, the cases taking turns within
    each round (the first of them rotating from round to round), so that a
    change in the machine's speed falls on all of them alike. */
void runBench (std::vector<BenchCase>& cases, const BenchSettings& settings);

double median (std::vector<double> values);

/** Below this peak (-80 dBFS) a synth counts as silent: whatever it cost,
    it did not play the notes. */
constexpr float audiblePeak = 1.0e-4f;

/** Why a measured case must not be reported as a cost (silent from the
    strike through the warm-up, non-finite output, or notes of its own
    playing), or empty when it can. */
juce::String notMeasuredReason (const BenchCase& c);
} // namespace peerbench
