// Voice allocation, host MIDI input and the output copy.

#include "ProcessorHarness.h"

#include "sound/SynthPreset.h"

#include <gtest/gtest.h>

using namespace tvtest;

namespace
{
juce::MidiBuffer one (const juce::MidiMessage& m, int sample = 0)
{
    juce::MidiBuffer b;
    b.addEvent (m, sample);
    return b;
}

// Index of the first preset whose glide flag matches, or -1 if there is none.
int presetWhere (bool glide)
{
    const auto& table = tv::presetTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].glide == glide)
            return (int) i;
    return -1;
}

/** A harness on the given preset, with the host stopped and nothing playing. */
struct VoiceHarness : Harness
{
    // Runs one block after setting the parameter, so that the preset change has been through the
    // processor before the first note arrives.
    explicit VoiceHarness (int preset)
    {
        setPlain (tv::ParamIds::preset, (float) preset);
        runBlock (64);
    }

    // Each event gets a 64-sample block of its own, at sample 0. Successive calls therefore act
    // strictly in order, and checks for a releasing voice look at it 64 samples into its release.
    void play (const juce::MidiMessage& m) { auto b = one (m); runBlock (64, &b); }
    void on (int note, float velocity = 0.8f) { play (juce::MidiMessage::noteOn (1, note, velocity)); }
    void off (int note) { play (juce::MidiMessage::noteOff (1, note)); }

    // Idle voices are skipped because one may still carry the number of the note it last played.
    const tv::SynthVoice& voiceFor (int note) const
    {
        for (const auto& v : p().synth.voices)
            if (v.note == note && v.ampEnv.state != tv::Envelope::idle)
                return v;
        // Static, so the returned reference outlives the call. The tests read its note of -1 as
        // "no voice is playing this".
        static tv::SynthVoice none;
        return none;
    }

    const TalverenProcessor& p() const { return *processor; }
    using Harness::p;
};
} // namespace

TEST (Voices, ARepeatedNoteRetriggersItsVoiceEvenWhileReleasing)
{
    VoiceHarness h (presetWhere (false));
    h.on (60);
    h.off (60);
    ASSERT_EQ (h.voiceFor (60).ampEnv.state, tv::Envelope::releasing);

    h.on (60);
    EXPECT_EQ (activeVoices (h.p()), 1);
    EXPECT_TRUE (h.voiceFor (60).held);
    // Two note-ons and one note-off leave the counter at 2: the retrigger counts as a new start,
    // the release does not.
    EXPECT_EQ (h.p().synth.ageCounter, 2);
}

TEST (Voices, TheTwentyFifthNoteStealsTheOldestReleasedThenTheOldest)
{
    VoiceHarness h (presetWhere (false));
    // Notes 40 to 63 start one block apart, so pitch order is also age order, with 40 the oldest.
    for (int i = 0; i < 24; ++i)
        h.on (40 + i);
    ASSERT_EQ (activeVoices (h.p()), 24);

    h.on (80); // every voice held: the oldest (note 40) goes
    EXPECT_EQ (h.voiceFor (40).note, -1);
    EXPECT_TRUE (h.voiceFor (80).held);

    // 45 is released before 43 although 43 started earlier. Stealing 43 shows that age runs from
    // the start of a note, not from its release.
    h.off (45);
    h.off (43);
    h.on (81); // the oldest released voice (43) goes, though 41 is older
    EXPECT_TRUE (h.voiceFor (81).held);
    EXPECT_EQ (h.voiceFor (43).note, -1);
    EXPECT_TRUE (h.voiceFor (41).held);
    EXPECT_EQ (h.voiceFor (45).ampEnv.state, tv::Envelope::releasing);
}

TEST (Voices, GlidePresetPlaysMonoLegatoOnVoiceZero)
{
    const int glide = presetWhere (true);
    ASSERT_GE (glide, 0);
    VoiceHarness h (glide);
    const auto& v0 = h.p().synth.voices[0];

    h.on (60, 0.5f);
    h.on (64, 0.9f);
    EXPECT_EQ (v0.note, 64);
    EXPECT_EQ (activeVoices (h.p()), 1);
    // Read back from the voice rather than written as 0.9, because a MIDI note-on carries velocity
    // in 7-bit steps.
    const auto velocityOfE = v0.velocity;

    h.off (64); // C still held: back to C with E's velocity
    EXPECT_EQ (v0.note, 60);
    EXPECT_FLOAT_EQ (v0.velocity, velocityOfE);
    EXPECT_TRUE (v0.held);

    // C was never released, so both notes are held again. Letting go of C leaves E as the last
    // held note, and the next note-off starts the release.
    h.on (64);
    h.off (60); // voice plays E: nothing changes
    EXPECT_EQ (v0.note, 64);
    EXPECT_TRUE (v0.held);

    h.off (64);
    EXPECT_FALSE (v0.held);
    EXPECT_EQ (v0.ampEnv.state, tv::Envelope::releasing);
    EXPECT_TRUE (h.p().synth.heldNotes.isEmpty());
}

TEST (Voices, HostMidiIsFilteredAndNeverPassedThrough)
{
    VoiceHarness h (presetWhere (false));

    // Controller 64 is the sustain pedal, so a pedal press is among the messages that must have no
    // effect.
    const juce::MidiMessage ignored[] = {
        juce::MidiMessage::controllerEvent (1, 64, 127), juce::MidiMessage::pitchWheel (1, 12000),
        juce::MidiMessage::programChange (1, 5), juce::MidiMessage::aftertouchChange (1, 60, 90),
        juce::MidiMessage::channelPressureChange (1, 90), juce::MidiMessage::createSysExMessage ("0123456789abcdef0123456789", 26),
    };
    for (const auto& m : ignored)
    {
        h.play (m);
        EXPECT_TRUE (h.midi.isEmpty());
        EXPECT_EQ (activeVoices (h.p()), 0);
    }

    // Any channel; a velocity-0 note-on releases like a note-off.
    h.play (juce::MidiMessage::noteOn (9, 62, 0.7f));
    EXPECT_TRUE (h.midi.isEmpty());
    EXPECT_EQ (heldVoiceNotes (h.p()), std::vector<int> ({ 62 }));
    // MIDI stores 0.7 as the nearest of 127 steps: 0.7 × 127 = 88.9, rounded to 89. The voice gets
    // 89/127, about 0.7008, which the tolerance tells apart from 0.7.
    EXPECT_NEAR (h.voiceFor (62).velocity, 89.0f / 127.0f, 1e-6f);
    // The cast picks the overload taking a raw velocity byte; a plain 0 would be ambiguous between
    // it and the float one.
    h.play (juce::MidiMessage::noteOn (9, 62, (juce::uint8) 0));
    EXPECT_EQ (h.voiceFor (62).ampEnv.state, tv::Envelope::releasing);

    // All notes off and all sound off release, they do not cut.
    for (const int controller : { 123, 120 })
    {
        h.on (60);
        h.on (67);
        // Sent on channel 3 while the notes came in on channel 1, so the release must reach notes
        // of other channels.
        h.play (juce::MidiMessage::controllerEvent (3, controller, 0));
        EXPECT_TRUE (heldVoiceNotes (h.p()).empty());
        EXPECT_EQ (h.voiceFor (60).ampEnv.state, tv::Envelope::releasing);
        EXPECT_EQ (h.voiceFor (67).ampEnv.state, tv::Envelope::releasing);
    }
}

TEST (Voices, NotesStartAtTheirSampleInsideTheBlock)
{
    Harness h;
    auto b = one (juce::MidiMessage::noteOn (1, 60, 1.0f), 300);
    h.runBlock (512, &b);

    // The voice sounds from sample 300 on; before it the chain is silent.
    EXPECT_EQ (h.lastAudio.getMagnitude (0, 0, 300), 0.0f);
    // 300 + 212 = 512, the rest of the block.
    EXPECT_GT (h.lastAudio.getMagnitude (0, 300, 212), 0.0f);
}

TEST (Voices, OnlyTheFirstTwoHostChannelsGetSound)
{
    Harness h;
    auto b = one (juce::MidiMessage::noteOn (1, 60, 1.0f));
    // The note is never released, so it still sounds in the two blocks below, which get no MIDI of
    // their own.
    h.runBlock (512, &b);

    juce::AudioBuffer<float> mono (1, 512), wide (4, 512);
    juce::MidiBuffer midi;
    // A new AudioBuffer holds undefined samples. Clearing it lets channels 2 and 3 be compared
    // with exact zero.
    wide.clear();
    h.p().processBlock (mono, midi);
    h.p().processBlock (wide, midi);

    EXPECT_GT (mono.getMagnitude (0, 0, 512), 0.0f);
    EXPECT_GT (wide.getMagnitude (1, 0, 512), 0.0f);
    EXPECT_EQ (wide.getMagnitude (2, 0, 512), 0.0f);
    EXPECT_EQ (wide.getMagnitude (3, 0, 512), 0.0f);
}

TEST (Voices, VolumeCurve)
{
    // 0.97965 is 0.8 to the power 1.6 (0.69975) times 1.4; full volume gives the bare factor 1.4.
    EXPECT_NEAR (TalverenProcessor::volumeGain (0.8f), 0.97965f, 1e-4f);
    EXPECT_FLOAT_EQ (TalverenProcessor::volumeGain (1.0f), 1.4f);
    EXPECT_EQ (TalverenProcessor::volumeGain (0.0f), 0.0f);
}
