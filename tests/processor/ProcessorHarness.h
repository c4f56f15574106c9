#pragma once

#include "processor/TalverenProcessor.h"
#include "ScratchFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace tvtest
{
/** A host transport the test sets before each block; unset fields are what
    a host reports as missing. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        if (ppq)
            info.setPpqPosition (*ppq);
        info.setIsPlaying (playing);
        return info;
    }

    bool hasPosition = true;
    std::optional<double> bpm = 120.0;
    std::optional<double> ppq = 0.0;
    bool playing = false;
};

/** One MIDI event of the plug-in's output, at an absolute sample position. */
struct OutEvent
{
    long long sample = 0;
    bool on = false;
    int note = 0;
    int velocity = 0;
};

/** Drives a processor block by block the way a host does and collects the
    MIDI output with absolute sample positions. Message thread = the test. */
class Harness
{
public:
    explicit Harness (double sampleRateIn = 48000.0, int blockSizeIn = 512)
        : sampleRate (sampleRateIn), blockSize (blockSizeIn)
    {
        processor = std::make_unique<TalverenProcessor>();
        processor->setPlayHead (&playHead);
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        audio.setSize (2, juce::jmax (1, blockSize) * 4);
        midi.ensureSize (65536);
    }

    ~Harness() { processor->setPlayHead (nullptr); }

    /** Replaces the loop with the given notes (chords from their chord
        indices), as a regeneration would hand them over. */
    void setLoop (std::vector<tv::NoteEv> notes, std::vector<ChordSpan> spans, double loopLength)
    {
        std::vector<double> starts;
        for (const auto& s : spans)
            starts.push_back (s.start);

        const juce::SpinLock::ScopedLockType lock (processor->playbackLock);
        processor->playNotes = std::move (notes);
        processor->chordSpans = std::move (spans);
        processor->chordStarts = std::move (starts);
        processor->loopLengthBeats = loopLength;
        processor->resetRequested = true;
    }

    /** Sets a parameter to a plain value without running the async update. */
    void setPlain (const char* id, float value)
    {
        auto* param = processor->parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    /** Runs one block of n samples with the given host MIDI input; returns
        the block's output events (sample positions relative to the block). */
    std::vector<OutEvent> runBlock (int n, const juce::MidiBuffer* input = nullptr)
    {
        if (audio.getNumSamples() < n)
            audio.setSize (2, n);

        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, n);
        midi.clear();
        if (input != nullptr)
            midi.addEvents (*input, 0, -1, 0);

        processor->processBlock (view, midi);
        lastAudio.makeCopyOf (view);

        std::vector<OutEvent> events;
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            if (m.isNoteOnOrOff())
                events.push_back ({ meta.samplePosition, m.isNoteOn(), m.getNoteNumber(), m.getVelocity() });
        }

        for (auto e : events)
        {
            e.sample += samplesDone;
            allEvents.push_back (e);
        }

        samplesDone += n;
        return events;
    }

    /** Runs count blocks while the host plays from startPpq at its tempo,
        each block's position advanced by the real tempo. */
    void playHost (int count, int n, double startPpq, double bpm, double jitter = 0.0)
    {
        playHead.playing = true;
        playHead.bpm = bpm;
        double ppq = startPpq;
        juce::Random r (1234);

        for (int i = 0; i < count; ++i)
        {
            playHead.ppq = ppq + (jitter > 0.0 ? (r.nextDouble() * 2.0 - 1.0) * jitter : 0.0);
            runBlock (n);
            ppq += n * bpm / 60.0 / sampleRate;
        }
    }

    TalverenProcessor& p() { return *processor; }

    ScratchFolders folders { false }; // first: the processor must never see the real home
    double sampleRate;
    int blockSize;
    FakePlayHead playHead;
    std::unique_ptr<TalverenProcessor> processor;
    juce::AudioBuffer<float> audio, lastAudio;
    juce::MidiBuffer midi;
    std::vector<OutEvent> allEvents;
    long long samplesDone = 0;
};

/** A hand-made loop: one note per chord slot of 4 beats, pitches 60, 62, ... */
inline void setSimpleLoop (Harness& h, int chords = 4, double chordBeats = 4.0)
{
    std::vector<tv::NoteEv> notes;
    std::vector<ChordSpan> spans;

    for (int i = 0; i < chords; ++i)
    {
        tv::NoteEv n;
        n.start = i * chordBeats;
        n.length = chordBeats;
        n.note = 60 + 2 * i;
        n.velocity = 0.8f;
        n.chordIndex = i;
        notes.push_back (n);
        spans.push_back ({ i * chordBeats, (i + 1) * chordBeats });
    }

    h.setLoop (notes, spans, chords * chordBeats);
}

/** Per pitch, note-ons and note-offs alternate (no doubled note-on, no
    note-off without a note-on), and nothing is left on at the end. Returns
    a description of the first fault, or an empty string. */
inline std::string checkBalanced (const std::vector<OutEvent>& events, bool requireAllOff = true)
{
    int on[128] = {};

    for (const auto& e : events)
    {
        if (e.on)
        {
            if (on[e.note] != 0)
                return "note " + std::to_string (e.note) + " started twice at sample " + std::to_string (e.sample);
            on[e.note] = 1;
        }
        else
        {
            if (on[e.note] == 0)
                return "note-off without note-on for " + std::to_string (e.note) + " at sample " + std::to_string (e.sample);
            on[e.note] = 0;
        }
    }

    if (requireAllOff)
        for (int n = 0; n < 128; ++n)
            if (on[n] != 0)
                return "note " + std::to_string (n) + " left sounding";

    return {};
}

/** Number of voices whose amplitude envelope is not idle. */
inline int activeVoices (const TalverenProcessor& p)
{
    int count = 0;
    for (const auto& v : p.synth.voices)
        count += v.ampEnv.state != tv::Envelope::idle ? 1 : 0;
    return count;
}

/** The held voices' notes, ascending. */
inline std::vector<int> heldVoiceNotes (const TalverenProcessor& p)
{
    std::vector<int> notes;
    for (const auto& v : p.synth.voices)
        if (v.held && v.ampEnv.state != tv::Envelope::idle)
            notes.push_back (v.note);
    std::sort (notes.begin(), notes.end());
    return notes;
}
} // namespace tvtest
