// The audio callback: transport, loop scheduling and chord auditions. The
// sound-producing half (host notes, voices, rendering) is in TalverenVoices.cpp.

#include "processor/TalverenProcessor.h"

#include "processor/PlaybackBlock.h"

#include <cmath>

namespace
{
/** What the host's play head says, with anything missing or not finite
    replaced by 120 BPM, position 0 and not playing. */
struct Transport
{
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = false;
};

Transport readTransport (juce::AudioPlayHead* playHead)
{
    Transport t;

    if (playHead == nullptr)
        return t;

    if (const auto position = playHead->getPosition())
    {
        if (const auto bpm = position->getBpm(); bpm && std::isfinite (*bpm))
            t.bpm = *bpm;

        if (const auto ppq = position->getPpqPosition(); ppq && std::isfinite (*ppq))
            t.ppq = *ppq;

        t.playing = position->getIsPlaying();
    }

    return t;
}

/** Highest tempo the scheduler follows; only guards the per-block work
    against absurd host values (a block then spans many loop passes). */
constexpr double maxFollowedBpm = 100000.0;
} // namespace

void TalverenProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    // JUCE's VST3 wrapper passes empty blocks (parameter flushes): they play
    // nothing and send nothing, but the host's notes in them sound at the
    // start of the next block, so no note is lost and none hangs.
    if (n <= 0)
    {
        keepHostNotes (midi);
        midi.clear();
        return;
    }

    const double sr = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;

    // Sized by prepareToPlay; only a host that never prepares gets it here.
    // Longer blocks are rendered through it in pieces.
    if (scratchBuffer.getNumChannels() < 2 || scratchBuffer.getNumSamples() == 0)
        scratchBuffer.setSize (2, n, false, false, true);

    // Preset switch: the sound follows "preset" here, its effect defaults
    // follow on the message thread.
    {
        const auto& table = tv::presetTable();
        const int p = juce::jlimit (0, (int) table.size() - 1, (int) raw.preset.read());

        if (p != synth.currentPreset)
        {
            synth.currentPreset = p;
            synth.preset = table[(size_t) p];
            synth.allNotesOff (true);
            synth.toneEq.selectPreset (p);
        }
    }

    // Transport and tempo. The clamped tempo drives the effects, the free
    // running counter, auditions and what the editor and the export show;
    // while following the host, sample positions come from the tempo the host
    // really reports, so that the loop stays where the host's position is.
    const auto transport = readTransport (getPlayHead());
    const double tempo = juce::jlimit (30.0, 300.0, transport.bpm);
    hostBpm.store (tempo);
    const double beatsPerSample = tempo / 60.0 / sr;
    const double followTempo = transport.bpm > 0.0 ? juce::jmin (transport.bpm, maxFollowedBpm) : tempo;
    const double followBeatsPerSample = followTempo / 60.0 / sr;
    const bool playing = transport.playing;

    if (! playing && wasPlaying)
        hostNotesSeen = false;

    synthEvents.clear();
    hostEvents.clear();
    addHostMidi (pendingHostNotes, playing);
    pendingHostNotes.clear();
    addHostMidi (midi, playing);

    const bool preview = previewPlaying.load();
    const bool playGenerated = preview || ((int) raw.live.read() != 0 && playing && ! hostNotesSeen);
    bool freeRunAdvanced = false;

    if (playbackLock.tryEnter())
    {
        PlaybackBlock block (*this, n, playGenerated, playing ? followBeatsPerSample : beatsPerSample, beatsPerSample);

        if (resetRequested)
        {
            block.allGeneratedNotesOff (0);
            resetRequested = false;
            expectedBeats = -1.0;
        }

        freeRunAdvanced = block.scheduleLoop (playing, transport.ppq);
        block.handleAuditionRequest (auditionRequest.exchange (-1));
        block.advanceAudition();

        playbackLock.exit();
    }

    wasPlaying = playing;

    // The pump keeps its beat from the host position while the host plays and
    // from the free-running counter otherwise, which counts on whenever the
    // host is stopped.
    const double blockBeats = n * beatsPerSample;
    double base = transport.ppq;

    if (! playing)
    {
        if (freeRunAdvanced)
        {
            base = freeRunBeats - blockBeats;
        }
        else
        {
            base = freeRunBeats;
            freeRunBeats += blockBeats;
        }
    }

    const auto target = outputFor (buffer, n);
    renderWithEvents (n, base, beatsPerSample, tempo, target);

    if (target.spilled)
        buffer.setDataToReferTo (oversizeOutput.getArrayOfWritePointers(), target.numChannels, n);

    // The loop's notes go out; the host's input never does.
    midi.clear();
    midi.addEvents (hostEvents, 0, -1, 0);
}

//==============================================================================
PlaybackBlock::PlaybackBlock (TalverenProcessor& processorIn, int numSamplesIn, bool playGeneratedIn,
                              double loopBeatsPerSampleIn, double auditionBeatsPerSampleIn) noexcept
    : p (processorIn),
      n (numSamplesIn),
      playGenerated (playGeneratedIn),
      loopBeatsPerSample (loopBeatsPerSampleIn),
      auditionBeatsPerSample (auditionBeatsPerSampleIn)
{
}

int PlaybackBlock::sampleAt (double beatsFromOrigin, double beatsPerSample, int offset) const noexcept
{
    const auto s = (double) offset + std::trunc (beatsFromOrigin / beatsPerSample);
    return (int) juce::jlimit (0.0, (double) (n - 1), s);
}

bool PlaybackBlock::add (juce::MidiBuffer& events, const juce::MidiMessage& message, int sample) noexcept
{
    // Beyond the reserved storage the event is dropped rather than allocated.
    if (! TalverenProcessor::fitsReserved (events, message.getRawDataSize()))
        return false;

    events.addEvent (message, sample);
    return true;
}

void PlaybackBlock::noteOn (int note, float velocity, int sample, bool toHost) noexcept
{
    const auto message = juce::MidiMessage::noteOn (1, note, velocity);
    add (p.synthEvents, message, sample);

    if (toHost)
        add (p.hostEvents, message, sample);
}

void PlaybackBlock::noteOff (int note, int sample, bool toHost) noexcept
{
    const auto message = juce::MidiMessage::noteOff (1, note);
    add (p.synthEvents, message, sample);

    if (toHost)
        add (p.hostEvents, message, sample);
}

bool PlaybackBlock::removeFirst (std::vector<int>& list, int note) noexcept
{
    const auto it = std::find (list.begin(), list.end(), note);

    if (it == list.end())
        return false;

    list.erase (it);
    return true;
}

void PlaybackBlock::allGeneratedNotesOff (int sample) noexcept
{
    for (const auto note : p.soundingNotes)
        noteOff (note, sample, true);

    p.soundingNotes.clear();
}

double PlaybackBlock::wrappedEnd (const tv::NoteEv& note, double loopLength) noexcept
{
    // A note that ends at (or past) the loop end ends at the start of the
    // next pass: its note-off belongs to the range that starts the loop again.
    const auto e = note.start + note.length;
    return e >= loopLength ? e - loopLength : e;
}

void PlaybackBlock::emitNotesInRange (double a, double b, int k) noexcept
{
    const auto L = p.loopLengthBeats;
    const auto bps = loopBeatsPerSample;

    for (const auto& note : p.playNotes)
    {
        const auto e = wrappedEnd (note, L);

        if (e >= a && e < b && removeFirst (p.soundingNotes, note.note))
            noteOff (note.note, sampleAt (e - a, bps, k), true);
    }

    for (const auto& note : p.playNotes)
    {
        if (note.start < a || note.start >= b)
            continue;

        const auto end = note.start + note.length;
        const bool endsInRange = end < b && end < L;

        if (! endsInRange && p.soundingNotes.size() >= p.soundingNotes.capacity())
            continue; // no room to remember it: never start what could not be stopped

        const auto onSample = sampleAt (note.start - a, bps, k);
        noteOn (note.note, note.velocity, onSample, true);

        // A note shorter than the rest of the range starts and ends here.
        if (endsInRange)
            noteOff (note.note, juce::jmax (onSample, sampleAt (end - a, bps, k)), true);
        else
            p.soundingNotes.push_back (note.note);
    }
}

void PlaybackBlock::emitSpan (double from, double to, double origin) noexcept
{
    // [from, to) in unwrapped loop beats, origin the beat at sample 0. Each
    // piece inside one pass of the loop is scheduled in loop coordinates.
    const auto L = p.loopLengthBeats;
    constexpr int maxPasses = 64;
    auto x = from;

    for (int pass = 0; pass < maxPasses && x < to; ++pass)
    {
        auto base = std::floor (x / L) * L;

        if (x - base >= L)
            base += L;

        const auto segmentEnd = juce::jmin (to, base + L);
        const auto k = (int) juce::jlimit ((double) -n, (double) n, std::trunc ((x - origin) / loopBeatsPerSample));
        emitNotesInRange (juce::jmax (0.0, x - base), segmentEnd - base, k);
        x = segmentEnd;
    }
}

bool PlaybackBlock::scheduleLoop (bool playing, double hostPpq) noexcept
{
    if (! playGenerated)
    {
        if (! p.soundingNotes.empty())
            allGeneratedNotesOff (0);

        p.expectedBeats = -1.0;

        if (p.auditionBeats < 0.0)
        {
            p.playPositionBeats.store (-1.0f);
            p.currentChordIndex.store (-1);
        }

        return false;
    }

    const auto L = p.loopLengthBeats;

    if (p.playNotes.empty() || ! (L > 0.0))
        return false;

    if (! playing && (p.wasPlaying || p.expectedBeats < 0.0))
        p.freeRunBeats = 0.0;

    const auto source = playing ? hostPpq : p.freeRunBeats;
    auto pos = std::fmod (source, L);

    if (pos < 0.0)
        pos += L;

    if (pos >= L)
        pos = 0.0;

    const auto blockBeats = n * loopBeatsPerSample;
    const auto d = std::abs (pos - p.expectedBeats);
    const bool jump = p.expectedBeats < 0.0 || (d > 0.02 && d < L - 0.02);
    auto from = pos;

    if (jump)
    {
        allGeneratedNotesOff (0);

        for (const auto& note : p.playNotes)
        {
            if (note.start < pos && note.start + note.length > pos + 0.000001
                && p.soundingNotes.size() < p.soundingNotes.capacity())
            {
                noteOn (note.note, note.velocity, 0, true);
                p.soundingNotes.push_back (note.note);
            }
        }
    }
    else
    {
        // Carry on exactly where the previous block ended, so that host drift
        // within the tolerance neither skips a range (a lost note-off) nor
        // schedules one twice (a doubled note-on).
        auto delta = p.expectedBeats - pos;

        if (delta > 0.5 * L)
            delta -= L;
        else if (delta < -0.5 * L)
            delta += L;

        from = pos + delta;
    }

    const auto to = pos + blockBeats;

    if (to > from)
    {
        emitSpan (from, to, pos);
        p.expectedBeats = std::fmod (to, L);
    }
    else
    {
        p.expectedBeats = std::fmod (from + L, L);
    }

    bool advanced = false;

    if (! playing)
    {
        p.freeRunBeats += blockBeats;
        advanced = true;
    }

    int index = 0;

    for (int i = (int) p.chordStarts.size() - 1; i >= 0; --i)
    {
        if (pos >= p.chordStarts[(size_t) i] - 0.000000001)
        {
            index = i;
            break;
        }
    }

    p.currentChordIndex.store (index);
    p.playPositionBeats.store ((float) pos);
    return advanced;
}

//==============================================================================
void PlaybackBlock::stopAudition (int sample) noexcept
{
    for (const auto note : p.auditionNotes)
        noteOff (note, sample, false);

    p.auditionNotes.clear();
    p.auditionBeats = -1.0;
    p.auditionChordIndex = -1;
    p.auditionedChord.store (-1);

    if (! playGenerated)
    {
        p.currentChordIndex.store (-1);
        p.playPositionBeats.store (-1.0f);
    }
}

void PlaybackBlock::handleAuditionRequest (int r) noexcept
{
    if (r == -2 || (r >= 0 && playGenerated))
    {
        if (p.auditionBeats >= 0.0)
            stopAudition (0);

        return;
    }

    if (r < 0 || r >= (int) p.chordSpans.size())
        return;

    if (p.auditionBeats >= 0.0)
        stopAudition (0);

    p.auditionChordIndex = r;
    p.auditionBeats = p.chordSpans[(size_t) r].start;
    p.auditionEndBeats = p.chordSpans[(size_t) r].end;

    // One sample after the note-offs of an audition stopped just above.
    for (const auto& note : p.playNotes)
    {
        if (note.chordIndex == r && note.start < p.auditionBeats + 0.000001
            && note.start + note.length > p.auditionBeats
            && p.auditionNotes.size() < p.auditionNotes.capacity())
        {
            noteOn (note.note, note.velocity, 1, false);
            p.auditionNotes.push_back (note.note);
        }
    }

    p.auditionBeats += 0.000001;
    p.auditionedChord.store (r);
    p.currentChordIndex.store (r);
}

void PlaybackBlock::advanceAudition() noexcept
{
    if (p.auditionBeats < 0.0 || playGenerated)
        return;

    const auto bps = auditionBeatsPerSample;
    const auto a = p.auditionBeats;
    const auto blockBeats = n * bps;
    const auto w = juce::jmin (p.auditionEndBeats, a + blockBeats);

    for (const auto& note : p.playNotes)
    {
        const auto e = note.start + note.length;

        if (e >= a && e < w && removeFirst (p.auditionNotes, note.note))
            noteOff (note.note, sampleAt (e - a, bps, 0), false);
    }

    for (const auto& note : p.playNotes)
    {
        if (note.chordIndex != p.auditionChordIndex || note.start < a || note.start >= w)
            continue;

        const auto e = note.start + note.length;
        const auto onSample = sampleAt (note.start - a, bps, 0);

        if (e < w)
        {
            noteOn (note.note, note.velocity, onSample, false);
            noteOff (note.note, juce::jmax (onSample, sampleAt (e - a, bps, 0)), false);
        }
        else if (p.auditionNotes.size() < p.auditionNotes.capacity())
        {
            noteOn (note.note, note.velocity, onSample, false);
            p.auditionNotes.push_back (note.note);
        }
    }

    p.playPositionBeats.store ((float) a);
    p.auditionBeats = a + blockBeats;

    if (p.auditionBeats >= p.auditionEndBeats)
        stopAudition (sampleAt (p.auditionEndBeats - a, bps, 0));
}
