#pragma once

#include "processor/TalverenProcessor.h"

/** The scheduling half of one audio block: which loop and audition notes
    switch on and off, and at which sample. Lives for one processBlock call,
    created while playbackLock is held; it writes note events into the
    processor's per-block event lists (loop notes into both, audition notes
    into the synthesizer's only) and updates the audio-thread state.
    Audio thread; allocates nothing. */
class PlaybackBlock
{
public:
    /** numSamples > 0. loopBeatsPerSample: the loop's beats per sample (the
        host's real tempo while following it); auditionBeatsPerSample: from
        the clamped tempo. */
    PlaybackBlock (TalverenProcessor& processor, int numSamples, bool playGenerated,
                   double loopBeatsPerSample, double auditionBeatsPerSample) noexcept;

    /** Switches off every sounding loop note at sample. */
    void allGeneratedNotesOff (int sample) noexcept;

    /** Plays this block of the loop from the host position (playing) or the
        free-running counter, or ends it when the loop does not play. Returns
        true when it advanced the free-running counter by the block. */
    bool scheduleLoop (bool playing, double hostPpq) noexcept;

    /** Takes an audition request: -2 stop, a chord index to audition (only
        while the loop does not play), anything else is dropped. */
    void handleAuditionRequest (int request) noexcept;

    /** Moves a running audition on by the block, while the loop does not play. */
    void advanceAudition() noexcept;

    /** Ends the running audition at sample. */
    void stopAudition (int sample) noexcept;

private:
    /** Loop notes off, then on, inside [a, b) of one loop pass; k is the
        sample at which beat a sounds. Note-offs before note-ons. */
    void emitNotesInRange (double a, double b, int k) noexcept;

    /** [from, to) in unwrapped beats, split at the loop's end; origin is the
        beat at sample 0. */
    void emitSpan (double from, double to, double origin) noexcept;

    /** offset + trunc(beats / beatsPerSample), limited to 0..n-1. */
    int sampleAt (double beats, double beatsPerSample, int offset) const noexcept;

    void noteOn (int note, float velocity, int sample, bool toHost) noexcept;
    void noteOff (int note, int sample, bool toHost) noexcept;

    static bool add (juce::MidiBuffer& events, const juce::MidiMessage& message, int sample) noexcept;
    static bool removeFirst (std::vector<int>& list, int note) noexcept;
    static double wrappedEnd (const tv::NoteEv& note, double loopLength) noexcept;

    TalverenProcessor& p;
    const int n;
    const bool playGenerated;
    const double loopBeatsPerSample;
    const double auditionBeatsPerSample;
};
