// The sound-producing half of the audio callback: host MIDI input, voice
// allocation, sample-accurate rendering and where the sound goes (also while
// bypassed).

#include "processor/TalverenProcessor.h"

namespace
{
enum class HostEvent { none, noteOn, noteOff, allOff };

/** Classifies raw MIDI bytes without building a juce::MidiMessage (which
    would allocate for a long system-exclusive message). */
HostEvent classify (const juce::uint8* data, int size) noexcept
{
    // A data byte with its top bit set is no MIDI; such a "note number"
    // would drive a voice far beyond any pitch it can render.
    if (size < 3 || ((data[1] | data[2]) & 0x80) != 0)
        return HostEvent::none;

    const auto type = data[0] & 0xf0;

    if (type == 0x90)
        return data[2] > 0 ? HostEvent::noteOn : HostEvent::noteOff;

    if (type == 0x80)
        return HostEvent::noteOff;

    if (type == 0xb0 && (data[1] == 123 || data[1] == 120))
        return HostEvent::allOff;

    return HostEvent::none;
}

bool isIdle (const tv::Envelope& env) noexcept { return env.state == tv::Envelope::idle; }
} // namespace

void TalverenProcessor::addHostMidi (const juce::MidiBuffer& hostMidi, bool hostPlaying) noexcept
{
    for (const auto event : hostMidi)
    {
        const auto kind = classify (event.data, event.numBytes);

        if (kind == HostEvent::none)
            continue;

        if (kind == HostEvent::noteOn && hostPlaying)
            hostNotesSeen = true;

        if (fitsReserved (synthEvents, event.numBytes))
            synthEvents.addEvent (event.data, event.numBytes, event.samplePosition);
    }
}

void TalverenProcessor::startNote (int note, float velocity) noexcept
{
    auto& voices = synth.voices;
    const auto drive = tv::presetExtras (synth.currentPreset).drive;

    if (synth.preset.glide)
    {
        auto& held = synth.heldNotes;
        // At most one entry per note number: the stack's reserved storage
        // always has room.
        held.removeFirstMatchingValue (note);
        held.add (note);

        auto& voice = voices[0];
        voice.drive = drive;
        const bool legato = ! isIdle (voice.ampEnv) && voice.held;
        voice.noteOn (synth.preset, note, velocity, synth.sampleRate, legato);
        return;
    }

    const auto numVoices = voices.size();
    auto chosen = numVoices;

    // The same note retriggers its voice (also while releasing), then a free
    // voice, then the oldest released voice, then the oldest of all.
    for (size_t i = 0; i < numVoices && chosen == numVoices; ++i)
        if (! isIdle (voices[i].ampEnv) && voices[i].note == note)
            chosen = i;

    for (size_t i = 0; i < numVoices && chosen == numVoices; ++i)
        if (isIdle (voices[i].ampEnv))
            chosen = i;

    if (chosen == numVoices)
    {
        for (size_t i = 0; i < numVoices; ++i)
            if (! voices[i].held && (chosen == numVoices || voices[i].age < voices[chosen].age))
                chosen = i;
    }

    if (chosen == numVoices)
    {
        chosen = 0;
        for (size_t i = 1; i < numVoices; ++i)
            if (voices[i].age < voices[chosen].age)
                chosen = i;
    }

    ++synth.ageCounter;
    auto& voice = voices[chosen];
    voice.age = (uint32_t) synth.ageCounter;
    voice.drive = drive;
    voice.noteOn (synth.preset, note, velocity, synth.sampleRate, false);
}

void TalverenProcessor::stopNote (int note) noexcept
{
    auto release = [] (tv::SynthVoice& voice)
    {
        voice.held = false;
        voice.ampEnv.startRelease();
        voice.filterEnv.startRelease();
    };

    if (synth.preset.glide)
    {
        auto& held = synth.heldNotes;
        auto& voice = synth.voices[0];
        held.removeFirstMatchingValue (note);

        if (voice.note != note)
            return;

        if (held.isEmpty())
            release (voice);
        else
            voice.noteOn (synth.preset, held.getLast(), voice.velocity, synth.sampleRate, true);

        return;
    }

    for (auto& voice : synth.voices)
        if (voice.held && voice.note == note)
            release (voice);
}

TalverenProcessor::OutputTarget TalverenProcessor::outputFor (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    OutputTarget target { buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples, false };

    // JUCE's VST3 wrapper passes channels of the prepared length even when
    // the host's block is longer, and copies the block's length from them
    // afterwards: writing the block there would overrun the wrapper's memory.
    // The sound goes to storage of our own instead, which the buffer is then
    // pointed at for the wrapper's copy.
    const auto prepared = getBlockSize();

    if (wrapperType != wrapperType_VST3 || numSamples <= prepared)
        return target;

    if (numSamples <= oversizeOutput.getNumSamples() && target.numChannels > 0 && target.numChannels <= 2)
        return { oversizeOutput.getArrayOfWritePointers(), target.numChannels, numSamples, true };

    target.writable = juce::jmax (0, prepared);
    return target;
}

void TalverenProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    midi.clear();
    pendingHostNotes.clear();

    if (n <= 0)
        return;

    const auto target = outputFor (buffer, n);
    for (int c = 0; c < target.numChannels; ++c)
        juce::FloatVectorOperations::clear (target.channels[c], target.writable);

    if (target.spilled)
        buffer.setDataToReferTo (oversizeOutput.getArrayOfWritePointers(), target.numChannels, n);

    for (const auto note : soundingNotes)
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);

    soundingNotes.clear();

    // The host's note-offs are dropped while bypassed, so nothing may keep
    // sounding on the synth when the bypass is lifted; the loop then picks up
    // as after a jump, with the chord under the position.
    synth.allNotesOff (true);
    expectedBeats = -1.0;
}

void TalverenProcessor::keepHostNotes (const juce::MidiBuffer& hostMidi) noexcept
{
    for (const auto event : hostMidi)
        if (classify (event.data, event.numBytes) != HostEvent::none && fitsReserved (pendingHostNotes, event.numBytes))
            pendingHostNotes.addEvent (event.data, event.numBytes, 0);
}

void TalverenProcessor::renderWithEvents (int numSamples, double basePpq, double beatsPerSample, double tempo,
                                          const OutputTarget& target) noexcept
{
    tv::VoiceControls controls;
    controls.tone = raw.tone.read();
    controls.detune = raw.detune.read();

    tv::FxParams fx;
    fx.width = synth.preset.width;
    fx.delay = raw.delay.read();
    fx.reverb = raw.reverb.read();
    fx.reverbSize = synth.preset.reverbSize;
    fx.pump = raw.pump.read();
    fx.glue = raw.glue.read();
    fx.ott = raw.ott.read();
    fx.volumeGain = volumeGain (raw.volume.read());

    auto* left = scratchBuffer.getWritePointer (0);
    auto* right = scratchBuffer.getWritePointer (1);
    const int room = scratchBuffer.getNumSamples();

    // The block is rendered in pieces as long as the scratch buffer; each
    // stretch between events keeps the position it has in the whole block,
    // so a long block schedules and sounds as one.
    int last = 0, pieceStart = 0, pieceEnd = juce::jmin (numSamples, room);

    auto copyPiece = [&]
    {
        const int from = juce::jmin (pieceStart, target.writable);
        const int count = juce::jmin (pieceEnd, target.writable) - from;

        for (int c = 0; c < target.numChannels && count > 0; ++c)
        {
            if (c < 2)
                juce::FloatVectorOperations::copy (target.channels[c] + from, scratchBuffer.getReadPointer (c), count);
            else
                juce::FloatVectorOperations::clear (target.channels[c] + from, count);
        }
    };

    auto renderTo = [&] (int end)
    {
        while (last < end)
        {
            const int stretchEnd = juce::jmin (end, pieceEnd);
            synth.render (left + (last - pieceStart), right + (last - pieceStart), stretchEnd - last, controls, fx,
                          basePpq + last * beatsPerSample, tempo);
            last = stretchEnd;

            if (last == pieceEnd)
            {
                copyPiece();
                pieceStart = pieceEnd;
                pieceEnd = juce::jmin (numSamples, pieceStart + room);
            }
        }
    };

    for (const auto event : synthEvents)
    {
        renderTo (juce::jlimit (0, numSamples, event.samplePosition));

        switch (classify (event.data, event.numBytes))
        {
            case HostEvent::noteOn:  startNote (event.data[1], (float) event.data[2] / 127.0f); break;
            case HostEvent::noteOff: stopNote (event.data[1]); break;
            case HostEvent::allOff:  synth.allNotesOff (false); break;
            case HostEvent::none:    break;
        }
    }

    renderTo (numSamples);
}
