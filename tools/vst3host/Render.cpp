/*
 * Plays the plug-in's loop in one session and writes out what it produced. renderLoop sets the
 * parameters, settles, runs the loop with the transport rolling and then goes on with it stopped,
 * so that the sound can ring out. The two runs become one buffer and one event list, which
 * writeWav and writeMidi turn into files. Both take the same sample rate, so a note's tick matches
 * its place in the audio.
 */
#include "Render.h"
#include "HostSession.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vst3host
{
namespace
{
bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // JUCE's FileOutputStream appends to an existing file, so an old one has to go first or the
    // new data would land behind it.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    // The writer takes the stream over only when it is created; on nullptr the unique_ptr still
    // owns the stream and closes it.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

bool writeMidi (const std::vector<NoteEvent>& events, double sampleRate, double tempo, const juce::File& file)
{
    constexpr int ticksPerQuarter = 960;
    juce::MidiMessageSequence tempoTrack, notes;
    // The tempo event holds microseconds per quarter note: 120 BPM gives 500000.
    tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::llround (60000000.0 / tempo)), 0.0);
    tempoTrack.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);

    // At 48000 Hz and 120 BPM, sample 24000 is half a second, one quarter note, so tick 960.
    auto ticksAt = [&] (long long sample) { return std::round ((double) sample / sampleRate * tempo / 60.0 * ticksPerQuarter); };

    for (const auto& e : events)
    {
        const auto m = e.on ? juce::MidiMessage::noteOn (e.channel, e.note, (juce::uint8) e.velocity)
                            : juce::MidiMessage::noteOff (e.channel, e.note);
        notes.addEvent (m, ticksAt (e.sample));
    }

    // Links each note-on to its note-off; JUCE also inserts a note-off where the same note starts
    // again before it has ended.
    notes.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarter);
    midi.addTrack (tempoTrack);
    midi.addTrack (notes);

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && midi.writeTo (out, 1);
}
} // namespace

int renderLoop (const juce::File& bundle, const RenderOptions& o)
{
    HostSession s (bundle);

    if (! s.loaded())
    {
        std::fprintf (stderr, "cannot load %s: %s\n", bundle.getFullPathName().toRawUTF8(), s.error().toRawUTF8());
        return 1;
    }

    s.prepare (o.sampleRate, 512);
    s.transport.bpm = o.tempo;
    s.setIndex ("Mood", o.mood);
    s.setIndex ("Key", o.key);
    s.setIndex ("Length", o.bars);
    s.setIndex ("Chord flow", o.flow);
    s.setIndex ("Style", o.rhythm);
    s.setIndex ("Melody", o.melody ? 1 : 0);
    s.setIndex ("Bass note", o.bass ? 1 : 0);
    s.setNormalised ("Spice", o.spice);
    s.setIndex ("Sound", o.preset);
    s.setIndex ("Live (play with FL)", 1);
    // The new loop is generated asynchronously, so the transport must not start before this
    // returns.
    s.settle();

    // o.bars is an index, not a number of bars: 1 means 4 bars, 16 beats. Two passes at 120 BPM
    // last 16 seconds, 768000 samples at 48000 Hz.
    static constexpr int barsByChoice[] = { 2, 4, 8, 16 };
    const double loopBeats = 4.0 * barsByChoice[juce::jlimit (0, 3, o.bars)];
    const auto playSamples = (long long) std::llround (loopBeats * o.loops * 60.0 / o.tempo * o.sampleRate);
    const auto tailSamples = (long long) (3.0 * o.sampleRate);

    s.transport.playing = true;
    s.transport.ppq = 0.0;
    auto played = s.run (playSamples, true);
    s.transport.playing = false;
    auto tail = s.run (tailSamples, true);

    for (auto e : tail.events)
    {
        e.sample = playSamples; // the stop ends every note where the loop stops
        played.events.push_back (e);
    }

    juce::AudioBuffer<float> audio (2, (int) (playSamples + tailSamples));
    for (int c = 0; c < 2; ++c)
    {
        audio.copyFrom (c, 0, played.audio, c, 0, (int) playSamples);
        audio.copyFrom (c, (int) playSamples, tail.audio, c, 0, (int) tailSamples);
    }

    int ons = 0;
    for (const auto& e : played.events)
        ons += e.on ? 1 : 0;

    // A default File means the output was not asked for and counts as written.
    const bool wavOk = o.wavFile == juce::File() || writeWav (audio, o.sampleRate, o.wavFile);
    const bool midiOk = o.midiFile == juce::File() || writeMidi (played.events, o.sampleRate, o.tempo, o.midiFile);
    if (o.stateFile != juce::File())
    {
        const auto state = componentState (s.plugin());
        if (! o.stateFile.replaceWithData (state.getData(), state.getSize()))
            std::fprintf (stderr, "could not write %s\n", o.stateFile.getFullPathName().toRawUTF8());
    }

    std::printf ("rendered %d loop pass(es) of %.0f beats at %.1f BPM: %d notes, peak %.3f\n",
                 o.loops, loopBeats, o.tempo, ons, (double) juce::jmax (played.peak, tail.peak));

    if (! wavOk || ! midiOk)
    {
        std::fprintf (stderr, "could not write %s\n", (! wavOk ? o.wavFile : o.midiFile).getFullPathName().toRawUTF8());
        return 1;
    }

    // Written files are not enough for success: a sample that is not finite in either run gives 1.
    return played.finite && tail.finite ? 0 : 1;
}
} // namespace vst3host
