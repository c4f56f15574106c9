// Loop scheduling and auditions, driven block by block through a fake play head.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace tvtest;

namespace
{
std::vector<OutEvent> ons (const std::vector<OutEvent>& events)
{
    std::vector<OutEvent> result;
    for (const auto& e : events)
        if (e.on)
            result.push_back (e);
    return result;
}

// The block run after the stop is what sends the note-offs for loop notes still sounding. Tests
// therefore call this before they check that the events balance.
void stopHost (Harness& h, int n = 512)
{
    h.playHead.playing = false;
    h.runBlock (n);
}
} // namespace

TEST (Playback, FollowsTheHostAtTheSamplesTheLoopGives)
{
    Harness h;
    setSimpleLoop (h);
    h.setPlain (tv::ParamIds::live, 1.0f);

    // 120 BPM at 48 kHz: one beat is 24000 samples.
    h.playHost (800, 512, 0.0, 120.0);
    stopHost (h);

    const auto on = ons (h.allEvents);
    ASSERT_GE (on.size(), 4u);
    // The simple loop has one note per four-beat chord: 60, 62, 64 and 66, at samples 0, 96000,
    // 192000 and 288000.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (on[(size_t) i].note, 60 + 2 * i);
        EXPECT_NEAR ((double) on[(size_t) i].sample, i * 4 * 24000.0, 1.0);
        EXPECT_EQ (on[(size_t) i].velocity, 102); // 0.8 * 127 to the nearest
    }
    EXPECT_EQ (checkBalanced (h.allEvents), "");
    EXPECT_EQ (h.p().hostBpm.load(), 120.0);
}

TEST (Playback, HostPositionFoldsIntoTheLoop)
{
    Harness h;
    setSimpleLoop (h);
    h.setPlain (tv::ParamIds::live, 1.0f);

    h.playHost (1, 512, 17.5, 120.0);
    // The published position is the one at the start of the block, so 17.5 - 16 reads as 1.5
    // without the block's own length added.
    EXPECT_FLOAT_EQ (h.p().playPositionBeats.load(), 1.5f);
    EXPECT_EQ (h.p().currentChordIndex.load(), 0);

    // A count-in before zero folds in from the loop's end: -2 is beat 14.
    h.playHost (1, 512, -2.0, 120.0);
    EXPECT_FLOAT_EQ (h.p().playPositionBeats.load(), 14.0f);
    EXPECT_EQ (h.p().currentChordIndex.load(), 3);
}

TEST (Playback, RelocatingIntoAChordChasesItsNotesAtSampleZero)
{
    Harness h;
    setSimpleLoop (h);
    h.setPlain (tv::ParamIds::live, 1.0f);
    // Ten blocks reach about beat 0.21, so note 60 of chord 0 is still sounding when the position
    // jumps to 9.
    h.playHost (10, 512, 0.0, 120.0);

    const auto events = [&]
    {
        h.playHead.ppq = 9.0;
        return h.runBlock (512);
    }();

    // The order matters as well as the sample: the old note has to end before the chased one
    // starts.
    ASSERT_EQ (events.size(), 2u);
    EXPECT_FALSE (events[0].on); // the note of chord 0 ends
    EXPECT_EQ (events[0].note, 60);
    EXPECT_EQ (events[0].sample, 0);
    EXPECT_TRUE (events[1].on); // chord 2 (beats 8..12) is chased
    EXPECT_EQ (events[1].note, 64);
    EXPECT_EQ (events[1].sample, 0);
}

TEST (Playback, ALoopEndInsideABlockStartsTheNextPassAtItsSample)
{
    // Position 15.99 at 120 BPM / 48 kHz: the loop end is 240 samples ahead.
    const double pos = 15.99;
    Harness g;
    setSimpleLoop (g);
    g.setPlain (tv::ParamIds::live, 1.0f);
    g.playHead.playing = true;
    g.playHead.ppq = pos;
    const auto events = g.runBlock (512);

    // Computed rather than written as 240, because 16.0 - 15.99 is not exact in binary and
    // truncation can then give 239.
    const auto k = (int) std::trunc ((16.0 - pos) / (120.0 / 60.0 / 48000.0));
    // The checks in the loop below pass when no event matches, so these flags prove that both
    // events came.
    bool sawOff = false, sawOn = false;
    for (const auto& e : events)
    {
        if (! e.on && e.note == 66)
        {
            EXPECT_EQ (e.sample, k);
            sawOff = true;
        }
        if (e.on && e.note == 60)
        {
            EXPECT_EQ (e.sample, k);
            sawOn = true;
        }
    }
    EXPECT_TRUE (sawOff) << "the last chord's note ends at the loop end";
    EXPECT_TRUE (sawOn) << "the first chord starts again";
}

TEST (Playback, NoNoteIsLostOrDoubledAtAnyTempoBlockSizeOrDrift)
{
    // Short notes (a sixteenth) and notes that end exactly at the loop end,
    // under host tempos beyond the 30..300 clamp, tiny and huge blocks and
    // position jitter inside the jump tolerance.
    std::vector<tv::NoteEv> notes;
    std::vector<ChordSpan> spans;
    for (int i = 0; i < 32; ++i)
    {
        tv::NoteEv n;
        n.start = i * 0.25;
        // Every fourth note lasts the full quarter beat and ends exactly where the next one
        // starts, while the others leave a gap.
        n.length = (i % 4 == 3) ? 0.25 : 0.125;
        // Pitches repeat after five notes and lengths after four, so each pitch occurs with both
        // lengths and neighbours never share a pitch.
        n.note = 60 + (i % 5);
        n.chordIndex = i / 8;
        notes.push_back (n);
    }
    tv::NoteEv last;
    // This note covers beats 12 to 16, so its end falls on the wrap itself.
    last.start = 12.0;
    last.length = 4.0;
    last.note = 48;
    last.chordIndex = 3;
    notes.push_back (last);
    for (int c = 0; c < 4; ++c)
        spans.push_back ({ c * 4.0, c * 4.0 + 4.0 });
    std::sort (notes.begin(), notes.end(), [] (auto& a, auto& b) { return a.start < b.start; });

    struct Case { double bpm; int block; double jitter; double rate; };
    // At 1000 BPM and 44.1 kHz a block of 4096 samples spans about 1.55 beats, so several notes
    // start and end inside it. At 300 BPM a block of one sample spans about 0.0001 beats.
    const Case cases[] = {
        { 120.0, 512, 0.0, 48000.0 },   { 20.0, 512, 0.01, 48000.0 },  { 400.0, 512, 0.015, 48000.0 },
        { 1000.0, 4096, 0.0, 44100.0 }, { 97.3, 17, 0.019, 96000.0 },  { 300.0, 1, 0.0, 44100.0 },
        { 60.0, 4096, 0.019, 44100.0 }, { 175.0, 333, 0.01, 48000.0 },
    };

    for (const auto& c : cases)
    {
        Harness h (c.rate, c.block);
        h.p().setPlayHead (&h.playHead);
        h.setLoop (notes, spans, 16.0);
        h.setPlain (tv::ParamIds::live, 1.0f);

        const double seconds = 20.0;
        const int blocks = (int) (seconds * c.rate / c.block);
        // The cap limits the one-sample case, which would otherwise need 882000 blocks. Its 40000
        // blocks are 0.9 s, or about 4.5 beats from 3.3, which still passes the 18 note starts
        // from beat 3.5 to 7.75 and so clears the limit of 15 below.
        h.playHost (juce::jmin (blocks, 40000), c.block, 3.3, c.bpm, c.jitter);
        stopHost (h, c.block);

        SCOPED_TRACE ("bpm " + std::to_string (c.bpm) + " block " + std::to_string (c.block));
        EXPECT_EQ (checkBalanced (h.allEvents), "");
        EXPECT_GT (ons (h.allEvents).size(), 15u);
        EXPECT_TRUE (h.p().soundingNotes.empty());
    }
}

TEST (Playback, SmallDriftIsNoJumpAndALoopLengthAwayIsAWrap)
{
    Harness h;
    setSimpleLoop (h);
    h.setPlain (tv::ParamIds::live, 1.0f);
    h.playHost (4, 512, 5.0, 120.0);
    // The only event so far is the chased note 62 of chord 1, which keeps sounding through the
    // rest of the test.
    const auto before = h.allEvents.size();

    // 0.019 beats back, then forward: nothing chased, nothing restarted.
    h.playHead.ppq = 5.0 + 4 * 512 / 24000.0 - 0.019;
    h.runBlock (512);
    // Adding the 0.019 back returns to the steady grid at 5 + 5 * 512 / 24000, so this block
    // starts 0.019 beats ahead of where the last one ended.
    h.playHead.ppq = *h.playHead.ppq + 512 / 24000.0 + 0.019;
    h.runBlock (512);
    EXPECT_EQ (h.allEvents.size(), before);

    // A host loop of the same length: exactly 16 beats back.
    h.playHead.ppq = *h.playHead.ppq + 512 / 24000.0 - 16.0;
    h.runBlock (512);
    EXPECT_EQ (h.allEvents.size(), before);
}

TEST (Playback, PreviewStartsAtTheFirstBeatAndJumpsToTheHostWhenItStarts)
{
    Harness h;
    setSimpleLoop (h);
    h.p().previewPlaying = true;
    h.playHead.playing = false;

    const auto first = h.runBlock (512);
    ASSERT_EQ (first.size(), 1u);
    EXPECT_TRUE (first[0].on);
    EXPECT_EQ (first[0].note, 60);
    EXPECT_EQ (first[0].sample, 0);

    for (int i = 0; i < 200; ++i)
        h.runBlock (512);
    EXPECT_EQ (h.p().currentChordIndex.load(), 1); // 201 blocks of 512 at 120 BPM: beat 4.3

    h.playHead.playing = true;
    h.playHead.ppq = 9.0;
    // The host's position replaces the preview's own, so the move from beat 4.3 to 9 ends note 62
    // and chases note 64.
    const auto jump = h.runBlock (512);
    ASSERT_EQ (jump.size(), 2u);
    EXPECT_EQ (jump[0].note, 62);
    EXPECT_FALSE (jump[0].on);
    EXPECT_EQ (jump[1].note, 64);
    EXPECT_TRUE (jump[1].on);

    // The host is still running, but live was not turned on in this test, so ending the preview
    // ends the loop. Both published values then go back to -1.
    h.p().previewPlaying = false;
    h.runBlock (512);
    EXPECT_EQ (checkBalanced (h.allEvents), "");
    EXPECT_EQ (h.p().playPositionBeats.load(), -1.0f);
    EXPECT_EQ (h.p().currentChordIndex.load(), -1);
}

TEST (Playback, LiveFollowsUntilTheHostPlaysNotesOfItsOwn)
{
    Harness h;
    setSimpleLoop (h);
    h.setPlain (tv::ParamIds::live, 1.0f);
    h.playHost (3, 512, 0.0, 120.0);
    ASSERT_EQ (h.p().soundingNotes.size(), 1u);

    juce::MidiBuffer hostNote;
    hostNote.addEvent (juce::MidiMessage::noteOn (1, 72, 0.5f), 100);
    h.playHead.ppq = 3 * 512 / 24000.0;
    const auto events = h.runBlock (512, &hostNote);
    ASSERT_EQ (events.size(), 1u) << "the host's note never reaches the output";
    EXPECT_FALSE (events[0].on);
    // The loop note ends at the start of the block, although the host's note comes only at sample
    // 100.
    EXPECT_EQ (events[0].sample, 0);
    EXPECT_EQ (heldVoiceNotes (h.p()), std::vector<int> ({ 72 }));

    // These blocks stay inside chord 0, up to about beat 2.2. Following again would chase note 60
    // and show up as a second note-on.
    h.playHost (100, 512, 4 * 512 / 24000.0, 120.0);
    EXPECT_TRUE (ons (h.allEvents).size() == 1u) << "silent while the host plays its own notes";

    // The stop is what lets the loop follow again, so the next two blocks from beat 0 add the
    // second note-on.
    stopHost (h);
    h.playHost (2, 512, 0.0, 120.0);
    EXPECT_EQ (ons (h.allEvents).size(), 2u) << "follows again after a stop";

    // Stopping ends the loop notes at sample 0.
    h.playHead.playing = false;
    const auto stop = h.runBlock (512);
    ASSERT_EQ (stop.size(), 1u);
    EXPECT_FALSE (stop[0].on);
    EXPECT_EQ (stop[0].sample, 0);
}

TEST (Playback, RegeneratingWhilePlayingEndsAndChasesAtSampleZero)
{
    Harness h;
    h.setPlain (tv::ParamIds::live, 1.0f);
    h.playHost (50, 512, 0.0, 120.0);
    ASSERT_FALSE (h.p().soundingNotes.empty());
    // A copy, because the block after the regeneration changes the processor's own list.
    const auto sounding = h.p().soundingNotes;

    h.p().regenerate();
    // The position continues without a gap from the 50 blocks before, so the note changes below
    // come from the new loop and not from a relocation.
    h.playHead.ppq = 50 * 512 / 24000.0;
    const auto events = h.runBlock (512);

    // Declared outside the loop so that it ends on the first event after the note-offs, which has
    // to be a note-on.
    size_t i = 0;
    for (; i < sounding.size(); ++i)
    {
        ASSERT_LT (i, events.size());
        EXPECT_FALSE (events[i].on);
        EXPECT_EQ (events[i].sample, 0);
    }
    ASSERT_LT (i, events.size());
    EXPECT_TRUE (events[i].on);
    EXPECT_EQ (events[i].sample, 0);
}

TEST (Playback, PresetSwitchSilencesVoicesButKeepsTheOutputBalanced)
{
    Harness h;
    setSimpleLoop (h);
    h.setPlain (tv::ParamIds::live, 1.0f);
    h.playHost (10, 512, 0.0, 120.0);
    ASSERT_GT (activeVoices (h.p()), 0);

    h.setPlain (tv::ParamIds::preset, 4.0f);
    // The switch takes effect in this block. It clears the synth's voices, while soundingNotes
    // tracks what the MIDI output still owes a note-off for.
    h.playHost (1, 512, 10 * 512 / 24000.0, 120.0);
    EXPECT_EQ (h.p().synth.currentPreset, 4);
    EXPECT_EQ (activeVoices (h.p()), 0);
    EXPECT_EQ (h.p().soundingNotes.size(), 1u) << "its note-off still goes out at its end";

    // These blocks run to about beat 4.5, past beat 4 where note 60 ends and chord 1 starts.
    h.playHost (200, 512, 11 * 512 / 24000.0, 120.0);
    stopHost (h);
    EXPECT_EQ (checkBalanced (h.allEvents), "");
}

TEST (Playback, TempoIsClampedAndMissingValuesFallBack)
{
    struct Case { std::optional<double> bpm; double expected; };
    // An empty optional stands for a host that gives no tempo. Finite values outside 30 to 300 go
    // to the nearer limit, and the others become 120.
    const Case cases[] = { { 20.0, 30.0 }, { 400.0, 300.0 }, { std::nullopt, 120.0 },
                           { std::numeric_limits<double>::quiet_NaN(), 120.0 },
                           { std::numeric_limits<double>::infinity(), 120.0 } };

    for (const auto& c : cases)
    {
        Harness h;
        h.playHead.bpm = c.bpm;
        h.runBlock (64);
        EXPECT_EQ (h.p().hostBpm.load(), c.expected);
    }

    // A position that is not finite counts as 0.
    Harness h;
    setSimpleLoop (h);
    h.setPlain (tv::ParamIds::live, 1.0f);
    h.playHead.playing = true;
    h.playHead.ppq = std::numeric_limits<double>::quiet_NaN();
    const auto events = h.runBlock (512);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].note, 60);
    EXPECT_FLOAT_EQ (h.p().playPositionBeats.load(), 0.0f);
}

TEST (Playback, WithoutAPlayHeadOnlyPreviewPlays)
{
    Harness h;
    setSimpleLoop (h);
    // Live is turned on below, but without a play head there is no host to follow, so the first
    // block stays empty.
    h.p().setPlayHead (nullptr);
    h.setPlain (tv::ParamIds::live, 1.0f);
    EXPECT_TRUE (h.runBlock (512).empty());

    h.p().previewPlaying = true;
    // 190 blocks are 97280 samples, just past the second chord at 96000 and well short of the
    // third at 192000.
    for (int i = 0; i < 190; ++i)
        h.runBlock (512);
    // Preview started after the first block; beat 4 is 96000 samples later.
    EXPECT_EQ (ons (h.allEvents).size(), 2u);
    EXPECT_EQ (ons (h.allEvents)[0].sample, 512);
    EXPECT_EQ (ons (h.allEvents)[1].sample, 512 + 96000);
}

TEST (Playback, AnEmptyBlockDoesNothing)
{
    Harness h;
    setSimpleLoop (h);
    h.p().previewPlaying = true;
    h.p().auditionRequest = 2;

    juce::MidiBuffer hostNote;
    hostNote.addEvent (juce::MidiMessage::noteOn (1, 72, 0.5f), 0);
    const auto events = h.runBlock (0, &hostNote);

    EXPECT_TRUE (events.empty());
    EXPECT_TRUE (h.midi.isEmpty());
    // The audition request and the pending reset have to survive for the next block that has
    // samples, and the positions keep their starting values.
    EXPECT_EQ (h.p().auditionRequest.load(), 2);
    EXPECT_TRUE (h.p().resetRequested);
    EXPECT_EQ (h.p().expectedBeats, -1.0);
    EXPECT_EQ (h.p().freeRunBeats, 0.0);
    EXPECT_EQ (activeVoices (h.p()), 0);
}

TEST (Playback, AuditionPlaysTheChordOnTheSynthOnly)
{
    Harness h;
    std::vector<tv::NoteEv> notes;
    auto note = [&] (double start, double length, int pitch, int chord)
    {
        tv::NoteEv n;
        n.start = start;
        n.length = length;
        n.note = pitch;
        n.chordIndex = chord;
        notes.push_back (n);
    };
    note (0.0, 4.0, 48, 0);
    // Chord 1 holds 50 for all its four beats, with 62 on its first beat and 65 on its second, so
    // the held notes show how far an audition has got.
    note (4.0, 4.0, 50, 1);
    note (4.0, 1.0, 62, 1);
    note (5.0, 1.0, 65, 1);
    note (8.0, 4.0, 52, 2);
    note (12.0, 4.0, 53, 3);
    h.setLoop (notes, { { 0, 4 }, { 4, 8 }, { 8, 12 }, { 12, 16 } }, 16.0);

    // The result is -1 because no chord is being auditioned yet. The request itself is taken up by
    // the next block.
    EXPECT_EQ (h.p().auditionChord (1), -1);
    h.runBlock (512);
    EXPECT_EQ (h.p().auditionedChord.load(), 1);
    EXPECT_EQ (h.p().currentChordIndex.load(), 1);
    EXPECT_EQ (heldVoiceNotes (h.p()), std::vector<int> ({ 50, 62 }));

    // Beat 1 of the chord (24000 samples): 62 ends, 65 starts.
    for (int i = 0; i < 50; ++i)
        h.runBlock (512);
    EXPECT_EQ (heldVoiceNotes (h.p()), std::vector<int> ({ 50, 65 }));

    // The chord's four beats end the audition.
    for (int i = 0; i < 150; ++i)
        h.runBlock (512);
    EXPECT_TRUE (heldVoiceNotes (h.p()).empty());
    EXPECT_EQ (h.p().auditionedChord.load(), -1);
    EXPECT_EQ (h.p().currentChordIndex.load(), -1);
    EXPECT_EQ (h.p().playPositionBeats.load(), -1.0f);
    EXPECT_TRUE (h.allEvents.empty()) << "auditions never reach the MIDI output";
}

TEST (Playback, AuditionRequestsThatDoNotApply)
{
    Harness h;
    setSimpleLoop (h);

    // An index without a chord is dropped.
    h.p().auditionChord (7);
    h.runBlock (512);
    // The request is used up even though it names no chord, so it is not tried again in later
    // blocks.
    EXPECT_EQ (h.p().auditionRequest.load(), -1);
    EXPECT_EQ (h.p().auditionedChord.load(), -1);

    // Asking for the chord that sounds stops it.
    h.p().auditionChord (2);
    h.runBlock (512);
    ASSERT_EQ (h.p().auditionedChord.load(), 2);
    // The call returns the chord that is sounding, and the same index acts as a toggle once the
    // next block runs.
    EXPECT_EQ (h.p().auditionChord (2), 2);
    h.runBlock (512);
    EXPECT_EQ (h.p().auditionedChord.load(), -1);
    EXPECT_TRUE (heldVoiceNotes (h.p()).empty());

    // While the loop plays an audition request only stops.
    h.p().auditionChord (1);
    h.runBlock (512);
    h.p().previewPlaying = true;
    // Chord 1 is still being auditioned when the preview starts. The request ends it, and chord 3
    // is not started.
    h.p().auditionChord (3);
    h.runBlock (512);
    EXPECT_EQ (h.p().auditionedChord.load(), -1);
    EXPECT_EQ (h.p().auditionBeats, -1.0);
}

TEST (Playback, ABusyLockSkipsSchedulingAndKeepsTheRequest)
{
    Harness h;
    setSimpleLoop (h);
    h.p().previewPlaying = true;
    h.p().auditionChord (1);

    {
        // A SpinLock cannot be taken twice, not even by the same thread, so a processBlock that
        // waited for it here would hang. The inner scope frees it before the next block.
        const juce::SpinLock::ScopedLockType lock (h.p().playbackLock);
        EXPECT_TRUE (h.runBlock (512).empty());
    }
    EXPECT_EQ (h.p().auditionRequest.load(), 1);
    // With the lock free the preview starts the loop, and its one event is the first chord's
    // note-on.
    EXPECT_EQ (h.runBlock (512).size(), 1u);
}

TEST (Playback, PreparingAgainWhileNotesSoundStillEndsThemAtTheOutput)
{
    Harness h;
    setSimpleLoop (h);
    h.setPlain (tv::ParamIds::live, 1.0f);
    h.playHost (10, 512, 0.0, 120.0);
    ASSERT_EQ (h.p().soundingNotes.size(), 1u);

    // Preparing again must not forget which notes the MIDI output still holds, or note 60 would
    // never get its note-off.
    h.p().prepareToPlay (44100.0, 256);
    h.playHead.playing = false;
    const auto events = h.runBlock (256);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_FALSE (events[0].on);
    EXPECT_EQ (events[0].note, 60);
    EXPECT_EQ (events[0].sample, 0);
    EXPECT_EQ (checkBalanced (h.allEvents), "");
}

TEST (Playback, BypassEndsTheLoopNotesAndPassesNoHostMidi)
{
    Harness h;
    setSimpleLoop (h);
    h.setPlain (tv::ParamIds::live, 1.0f);
    h.playHost (10, 512, 0.0, 120.0);
    ASSERT_EQ (h.p().soundingNotes.size(), 1u);

    juce::MidiBuffer input;
    input.addEvent (juce::MidiMessage::noteOn (1, 72, 0.9f), 3);
    juce::AudioBuffer<float> audio (2, 512);
    audio.clear();
    // A sample is set so that the silence checked below shows the bypass clearing the buffer.
    audio.setSample (0, 10, 0.5f);
    juce::MidiBuffer midi;
    midi.addEvents (input, 0, -1, 0);
    // Called directly and not through runBlock, so the events and the sample count have to be
    // added to the harness by hand further down for the balance check to cover them.
    h.p().processBlockBypassed (audio, midi);

    std::vector<OutEvent> events;
    for (const auto meta : midi)
    {
        const auto m = meta.getMessage();
        // A note-on here would mean that the host's note 72 had been passed through.
        ASSERT_TRUE (m.isNoteOff());
        events.push_back ({ h.samplesDone + meta.samplePosition, false, m.getNoteNumber(), 0 });
    }
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].note, 60);
    EXPECT_EQ (audio.getMagnitude (0, 512), 0.0f);
    EXPECT_TRUE (h.p().soundingNotes.empty());

    h.allEvents.insert (h.allEvents.end(), events.begin(), events.end());
    h.samplesDone += 512;

    // Lifting the bypass picks the chord under the position up again.
    h.playHost (4, 512, 5.0, 120.0);
    h.playHead.playing = false;
    h.runBlock (512);
    EXPECT_EQ (checkBalanced (h.allEvents), "");
}
