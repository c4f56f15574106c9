// What hostile or careless hosts send: values that are not finite, on/off
// values in between, blocks longer than prepared (in process and through the
// VST3 wrapper's short channels), host notes in blocks without samples and
// MIDI bytes that are no MIDI.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tvtest;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Blocks up to this length get their whole sound through the VST3 wrapper.
constexpr int wholeSoundUpTo = 65536;

juce::RangedAudioParameter& param (TalverenProcessor& p, const char* id)
{
    return *p.parameters.getParameter (id);
}

float plainDefault (TalverenProcessor& p, const char* id)
{
    auto& r = param (p, id);
    return r.convertFrom0to1 (r.getDefaultValue());
}

bool finite (const juce::AudioBuffer<float>& audio, int channels, int n)
{
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (audio.getSample (c, i)))
                return false;
    return true;
}

/** Constructs processors as JUCE's VST3 wrapper does while it lives. */
struct AsVst3Wrapper
{
    AsVst3Wrapper() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3); }
    ~AsVst3Wrapper() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};

/** The hand-made loop, playing while the host plays. */
void playLoudLoop (Harness& h)
{
    setSimpleLoop (h);
    h.setPlain (tv::ParamIds::live, 1.0f);
    h.playHead.playing = true;
}

/** The same random phases in every run. */
void seedVoices (Harness& h)
{
    for (size_t v = 0; v < h.p().synth.voices.size(); ++v)
        h.p().synth.voices[v].random.setSeed ((juce::int64) v + 1);
}

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int n)
{
    float difference = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            difference = juce::jmax (difference, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return difference;
}
} // namespace

TEST (HostValues, ValuesThatAreNotFiniteNeverReachTheProcessor)
{
    Harness h;
    auto& p = h.p();

    for (const auto* id : tv::ParamIds::all)
    {
        SCOPED_TRACE (id);
        auto& r = param (p, id);
        const auto& range = r.getNormalisableRange();

        for (const auto value : { notANumber, infinity, -infinity })
        {
            r.setValueNotifyingHost (value);
            EXPECT_TRUE (std::isfinite (r.getValue())) << value;
            const auto plain = p.rawParam (id);
            EXPECT_GE (plain, range.start);
            EXPECT_LE (plain, range.end);

            if (std::isnan (value))
            {
                EXPECT_EQ (plain, plainDefault (p, id));
            }
        }

        r.setValueNotifyingHost (r.getDefaultValue());
    }

    // Even a raw value written past the parameter reads as the default,
    // on the message thread and in the audio callback ("live" reads off then,
    // so the preview plays the loop).
    playLoudLoop (h);
    p.previewPlaying = true;
    for (const auto* id : tv::ParamIds::all)
        *p.parameters.getRawParameterValue (id) = notANumber;

    for (const auto* id : tv::ParamIds::all)
        EXPECT_EQ (p.rawParam (id), plainDefault (p, id)) << id;

    EXPECT_TRUE (std::isfinite (p.makeGenParams().spice));
    h.playHost (20, 512, 0.0, 120.0);
    EXPECT_TRUE (finite (h.lastAudio, 2, 512));
    EXPECT_GT (h.lastAudio.getMagnitude (0, 512), 0.0f);
}

TEST (HostValues, OnOffParametersStoreExactlyZeroOrOne)
{
    Harness h;

    struct Case { float set; float stored; };
    const Case cases[] = { { 0.43f, 0.0f }, { 0.5f, 1.0f }, { 0.73f, 1.0f }, { 0.0f, 0.0f }, { 1.0f, 1.0f } };

    for (const auto* id : { tv::ParamIds::bass, tv::ParamIds::melody, tv::ParamIds::live })
    {
        auto& r = param (h.p(), id);

        for (const auto& c : cases)
        {
            r.setValueNotifyingHost (c.set);
            EXPECT_EQ (r.getValue(), c.stored) << id << " set to " << c.set;
            EXPECT_EQ (h.p().rawParam (id), c.stored) << id;
        }

        r.setValueNotifyingHost (notANumber);
        EXPECT_EQ (r.getValue(), r.getDefaultValue()) << id;
    }

    // The saved state and a restore of it give the host the same 0 or 1.
    auto& bass = param (h.p(), tv::ParamIds::bass);
    bass.setValueNotifyingHost (0.43f);
    juce::MemoryBlock saved;
    h.p().getStateInformation (saved);
    h.p().setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (bass.getValue(), 0.0f);
}

TEST (HostValues, ALongBlockInProcessPlaysAsOneBlock)
{
    // Prepared for 512, then blocks far longer; the reference was prepared
    // for them. Same MIDI at the same samples, the same sound.
    for (const int n : { 4096, 65536 })
    {
        SCOPED_TRACE (n);
        Harness longBlocks (48000.0, 512), reference (48000.0, 65536);

        for (auto* h : { &longBlocks, &reference })
        {
            h->p().seed = 4711;
            h->p().melSeed = 99;
            h->setPlain (tv::ParamIds::rhythm, 5.0f); // arpeggio: events all through the block
            h->setPlain (tv::ParamIds::melody, 1.0f);
            h->setPlain (tv::ParamIds::live, 1.0f);
            h->p().handleUpdateNowIfNeeded();
            seedVoices (*h);
            h->playHead.playing = true;
        }

        ASSERT_EQ (longBlocks.p().playNotes.size(), reference.p().playNotes.size());
        for (size_t i = 0; i < reference.p().playNotes.size(); ++i)
            ASSERT_EQ (longBlocks.p().playNotes[i].start, reference.p().playNotes[i].start);

        for (int block = 0; block < 3; ++block)
        {
            for (auto* h : { &longBlocks, &reference })
            {
                h->playHead.ppq = block * n * 120.0 / 60.0 / 48000.0;
                h->runBlock (n);
            }

            EXPECT_EQ (maxDifference (longBlocks.lastAudio, reference.lastAudio, n), 0.0f) << "block " << block;
        }

        EXPECT_GT (longBlocks.lastAudio.getMagnitude (0, n), 0.01f);
        ASSERT_FALSE (longBlocks.allEvents.empty());
        ASSERT_EQ (longBlocks.allEvents.size(), reference.allEvents.size());
        for (size_t i = 0; i < reference.allEvents.size(); ++i)
        {
            EXPECT_EQ (longBlocks.allEvents[i].sample, reference.allEvents[i].sample);
            EXPECT_EQ (longBlocks.allEvents[i].note, reference.allEvents[i].note);
            EXPECT_EQ (longBlocks.allEvents[i].on, reference.allEvents[i].on);
        }
    }
}

TEST (HostValues, ThroughTheVst3WrapperALongBlockNeverWritesPastThePreparedLength)
{
    constexpr int prepared = 512;
    constexpr float untouched = 12345.0f;

    // 4096 and 65536 get their whole sound from the plug-in's own storage;
    // 100000 is beyond it and gets the prepared length only.
    for (const int n : { 4096, 65536, 100000 })
    {
        SCOPED_TRACE (n);
        Harness inProcess (48000.0, prepared);
        std::unique_ptr<Harness> wrapped;
        {
            const AsVst3Wrapper vst3;
            wrapped = std::make_unique<Harness> (48000.0, prepared);
        }
        auto& h = *wrapped;
        ASSERT_EQ (h.p().wrapperType, juce::AudioProcessor::wrapperType_VST3);

        for (auto* each : { &h, &inProcess })
        {
            seedVoices (*each);
            playLoudLoop (*each);
            each->playHost (2, prepared, 0.0, 120.0);
        }

        // Channels as JUCE's wrapper hands them over: as long as prepared,
        // here with a watched zone behind.
        juce::AudioBuffer<float> wrapperChannels (2, n);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (wrapperChannels.getWritePointer (c), untouched, n);
        juce::AudioBuffer<float> block (wrapperChannels.getArrayOfWritePointers(), 2, n);
        juce::MidiBuffer midi;
        h.playHead.ppq = inProcess.playHead.ppq = 2 * prepared * 120.0 / 60.0 / 48000.0;
        h.p().processBlock (block, midi);
        inProcess.runBlock (n);

        bool written = false, same = true;
        for (int c = 0; c < 2; ++c)
        {
            for (int i = prepared; i < n; ++i)
                written = written || wrapperChannels.getSample (c, i) != untouched;

            if (block.getReadPointer (c) != wrapperChannels.getReadPointer (c))
                for (int i = 0; i < n; ++i)
                    same = same && block.getSample (c, i) == inProcess.lastAudio.getSample (c, i);
        }

        EXPECT_FALSE (written) << "wrote past the prepared length";
        if (n <= wholeSoundUpTo)
        {
            EXPECT_NE (block.getReadPointer (0), wrapperChannels.getReadPointer (0)) << "the wrapper copies from the plug-in's storage";
            EXPECT_TRUE (same) << "the whole block sounds as in process";
        }
        else
        {
            EXPECT_EQ (block.getReadPointer (0), wrapperChannels.getReadPointer (0));
            EXPECT_EQ (wrapperChannels.getSample (0, prepared - 1), inProcess.lastAudio.getSample (0, prepared - 1));
        }

        // Bypassed, the same holds.
        juce::AudioBuffer<float> bypassed (wrapperChannels.getArrayOfWritePointers(), 2, n);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (wrapperChannels.getWritePointer (c) + prepared, untouched, n - prepared);
        h.p().processBlockBypassed (bypassed, midi);
        EXPECT_EQ (wrapperChannels.getSample (1, n - 1), untouched);
        EXPECT_EQ (bypassed.getMagnitude (0, n <= wholeSoundUpTo ? n : prepared), 0.0f);
    }
}

TEST (HostValues, HostNotesInABlockWithoutSamplesSoundAtTheNextBlock)
{
    Harness h;
    juce::AudioBuffer<float> empty (2, 0);

    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 0);
    h.p().processBlock (empty, on);
    EXPECT_TRUE (on.isEmpty()) << "nothing goes out of a block without samples";
    EXPECT_EQ (activeVoices (h.p()), 0);

    h.runBlock (512);
    EXPECT_EQ (heldVoiceNotes (h.p()), std::vector<int> ({ 64 }));
    EXPECT_TRUE (h.allEvents.empty()) << "host notes never reach the MIDI output";

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
    h.p().processBlock (empty, off);
    EXPECT_EQ (heldVoiceNotes (h.p()), std::vector<int> ({ 64 }));
    h.runBlock (512);
    EXPECT_TRUE (heldVoiceNotes (h.p()).empty()) << "the note-off was kept, so nothing hangs";
}

TEST (HostValues, MidiBytesThatAreNoMidiPlayNothing)
{
    Harness h;
    juce::MidiBuffer input;
    const juce::uint8 noteNumberTooHigh[] = { 0x90, 200, 100 };
    const juce::uint8 velocityTooHigh[] = { 0x90, 60, 0xff };
    input.addEvent (noteNumberTooHigh, 3, 0);
    input.addEvent (velocityTooHigh, 3, 10);

    h.runBlock (512, &input);
    h.runBlock (4096);
    EXPECT_EQ (activeVoices (h.p()), 0);
    EXPECT_TRUE (finite (h.lastAudio, 2, 4096));

    // A voice given such a note directly keeps to the MIDI range.
    auto& voice = h.p().synth.voices[0];
    voice.noteOn (h.p().synth.preset, 200, 1.0f, 48000.0f, false);
    EXPECT_EQ (voice.note, 127);
}
