// The processor object, its parameters and its reaction to parameter changes.

#include "ProcessorHarness.h"

#include "sound/SynthPreset.h"

#include <gtest/gtest.h>

namespace
{
// Checks a fresh processor, its published parameters and what each kind of parameter change does
// to the generated state. The tests change parameters as a host would, run the pending update with
// settle(), then read the processor's fields. Each test gets its own fixture object and harness,
// so values written into those fields cannot leak into another test.
class Processor : public ::testing::Test
{
protected:
    TalverenProcessor& p() { return h.p(); }
    void setPlain (const char* id, float value) { h.setPlain (id, value); }

    /** Runs the asynchronous parameter update now, as the message loop would. */
    void settle() { h.p().handleUpdateNowIfNeeded(); }

    tvtest::Harness h;
};

bool sameNoteList (const std::vector<tv::NoteEv>& a, const std::vector<tv::NoteEv>& b)
{
    // The sizes come first because std::equal takes its length from a alone and would read past
    // the end of a shorter b. The comparison is exact, with no tolerance, since a repeated
    // generation must give identical values.
    return a.size() == b.size()
        && std::equal (a.begin(), a.end(), b.begin(), [] (const tv::NoteEv& x, const tv::NoteEv& y)
                       { return x.start == y.start && x.length == y.length && x.note == y.note
                             && x.velocity == y.velocity && x.chordIndex == y.chordIndex; });
}

// Expected data for one parameter, with limits and default in plain units, not in the normalised 0
// to 1 that hosts see.
struct ParamRow
{
    const char* id;
    const char* name;
    float low, high, defaultValue;
    int numChoices; // 0 for float and bool parameters
};
} // namespace

TEST_F (Processor, ExposesTheEighteenParametersInOrder)
{
    // The sound parameter starts at preset 0, so the effect parameters must start at that preset's
    // defaults.
    const auto& preset0 = tv::presetTable().front();
    // The id texts themselves, not the named constants: hosts save projects
    // and automation under them, so this table pins them.
    const ParamRow rows[] = {
        { "mood", "Mood", 0, 7, 0, 8 },           { "key", "Key", 0, 24, 0, 25 },
        { "bars", "Length", 0, 3, 1, 4 },         { "flow", "Chord flow", 0, 4, 0, 5 },
        { "rhythm", "Style", 0, 6, 0, 7 },        { "spice", "Spice", 0, 1, 0.5f, 0 },
        { "bass", "Bass note", 0, 1, 1, 0 },      { "live", "Live (play with FL)", 0, 1, 0, 0 },
        { "melody", "Melody", 0, 1, 0, 0 },       { "preset", "Sound", 0, 14, 0, 15 },
        { "tone", "Tone", -1, 1, 0, 0 },          { "detune", "Width", 0, 1, 0.5f, 0 },
        { "ott", "Multiband", 0, 1, tv::presetExtras (0).defaultOtt, 0 },
        { "pump", "Pump", 0, 1, preset0.defaultPump, 0 },
        { "reverb", "Reverb", 0, 1, preset0.defaultReverb, 0 },
        { "delay", "Delay", 0, 1, preset0.defaultDelay, 0 },
        { "glue", "Glue", 0, 1, preset0.defaultGlue, 0 },
        { "volume", "Volume", 0, 1, 0.8f, 0 },
    };

    const auto& params = p().getParameters();
    ASSERT_EQ (params.size(), 18);

    for (int i = 0; i < 18; ++i)
    {
        const auto& row = rows[i];
        // getParameters() hands out a base type without range or conversion, hence the cast. The
        // assertion after it stops the test before a null pointer is used.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        SCOPED_TRACE (row.id);
        EXPECT_EQ (ranged->getParameterID(), row.id);
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange().start, row.low);
        // For a choice parameter the range ends one below the number of choices: 8 moods give 0 to
        // 7.
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange().end, row.high);
        // getDefaultValue() is normalised: a default of 0 in the range -1 to 1 is held as 0.5 and
        // has to be converted back before comparing.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (p().rawParam (row.id), row.defaultValue);

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
            EXPECT_EQ (choice->choices.size(), row.numChoices);
        else
            EXPECT_EQ (row.numChoices, 0);
    }

    // The table rows above read these defaults from the preset data and would follow any edit
    // there. The literal numbers make such an edit show up as a failure.
    EXPECT_FLOAT_EQ (p().rawParam (tv::ParamIds::ott), 0.35f);
    EXPECT_FLOAT_EQ (p().rawParam (tv::ParamIds::reverb), 0.3f);
    EXPECT_FLOAT_EQ (p().rawParam (tv::ParamIds::delay), 0.12f);
    EXPECT_FLOAT_EQ (p().rawParam (tv::ParamIds::glue), 0.45f);
}

TEST_F (Processor, ChoiceTextsAreTheProductsOwn)
{
    // Usable only with ids of choice parameters, because the result of the cast is dereferenced
    // directly.
    auto choices = [&] (const char* id) { return dynamic_cast<juce::AudioParameterChoice*> (p().parameters.getParameter (id))->choices; };

    EXPECT_EQ (choices (tv::ParamIds::mood).joinIntoString (","), "Melancholic,Euphoric,Dreamy,Aggressive,Dark,Hopeful,Romantic,Nostalgic");
    // After AUTO at 0, the entries checked fit 1 plus the pitch class for major and 13 plus the
    // pitch class for minor. Gb major is 1 + 6 = 7, Eb minor 13 + 3 = 16 and F# minor 13 + 6 = 19,
    // so pitch class 6 is spelled differently in the two modes.
    const auto keys = choices (tv::ParamIds::key);
    EXPECT_EQ (keys[0], "AUTO");
    EXPECT_EQ (keys[1], "C major");
    EXPECT_EQ (keys[7], "Gb major");
    EXPECT_EQ (keys[16], "Eb minor");
    EXPECT_EQ (keys[19], "F# minor");
    EXPECT_EQ (choices (tv::ParamIds::preset)[0], "Platinum Supersaw");
    EXPECT_EQ (choices (tv::ParamIds::preset)[14], "Dark Choir Pad");
    EXPECT_EQ (choices (tv::ParamIds::flow).joinIntoString (","), "1 BAR,1/2 BAR,2 BARS,VARIED,PUSHED");
}

TEST_F (Processor, StartsWithOneRegenerationAndFreshSeeds)
{
    // Construction generates exactly once. Other tests count on from this value, so a second
    // generation at start would break them too.
    EXPECT_EQ (p().generationCounter, 1);
    EXPECT_TRUE (p().history.empty());
    EXPECT_GE (p().seed, 1);
    // The upper bound is 2 to the power of 30, and 0 is excluded below.
    EXPECT_LE (p().seed, 1073741824);
    EXPECT_GE (p().melSeed, 1);
    EXPECT_LE (p().melSeed, 1073741824);
    EXPECT_FALSE (p().progression.chords.empty());
    // "bars" starts at choice 1, which is 4 bars of 4 beats.
    EXPECT_EQ (p().loopLengthBeats, 16.0);
    EXPECT_EQ (p().chordSpans.size(), p().progression.chords.size());
    EXPECT_EQ (p().getName(), "TALVEREN");
    EXPECT_EQ (p().getTailLengthSeconds(), 3.0);
    EXPECT_EQ (p().getNumPrograms(), 1);
    EXPECT_EQ (p().getProgramName (0), "TALVEREN") << "an unnamed program fails VST3 conformance checks";
    EXPECT_TRUE (p().acceptsMidi() && p().producesMidi() && p().hasEditor());
    EXPECT_EQ (p().getBusCount (false), 1);
    EXPECT_EQ (p().getBusCount (true), 0);
    EXPECT_EQ (p().getBus (false, 0)->getName(), "Output");
}

TEST_F (Processor, OnlyAStereoMainOutputIsSupported)
{
    using Set = juce::AudioChannelSet;
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (Set::stereo());
    EXPECT_TRUE (p().isBusesLayoutSupported (layout));
    // An added input bus does not change the answer; the stereo main output decides.
    layout.inputBuses.add (Set::mono());
    EXPECT_TRUE (p().isBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = Set::mono();
    EXPECT_FALSE (p().isBusesLayoutSupported (layout));
    // With no output bus left there is no main output to be stereo, so the layout must be refused,
    // not read out of range.
    layout.outputBuses.clear();
    EXPECT_FALSE (p().isBusesLayoutSupported (layout));
}

TEST_F (Processor, PrepareSizesTheScratchBufferOnce)
{
    p().prepareToPlay (48000.0, 16);
    EXPECT_EQ (p().scratchBuffer.getNumChannels(), 2);
    // The buffer is larger than the announced block: 128 samples for a block of 16, and below 1024
    // for a block of 512.
    EXPECT_EQ (p().scratchBuffer.getNumSamples(), 128);

    p().prepareToPlay (48000.0, 512);
    EXPECT_EQ (p().scratchBuffer.getNumSamples(), 1024);
    const auto* data = p().scratchBuffer.getReadPointer (0);
    p().prepareToPlay (44100.0, 512);
    // The same address after a change of sample rate alone shows that the buffer was kept, not
    // allocated again.
    EXPECT_EQ (p().scratchBuffer.getReadPointer (0), data);
}

TEST_F (Processor, RenderingInputsRegenerateAndKeepTheState)
{
    // Marker values set by hand; the changes below only render the same chords anew, so all of
    // them must survive.
    p().locks = { true, false };
    p().overrides = { "IV", "" };
    p().lockTonic = 5;
    p().rhythmSeed = 77;
    const auto seed = p().seed;

    // Each to a value it does not hold yet ("bass" starts on).
    const std::pair<const char*, float> changes[] = {
        { tv::ParamIds::spice, 0.9f }, { tv::ParamIds::rhythm, 1.0f }, { tv::ParamIds::bass, 0.0f }, { tv::ParamIds::melody, 1.0f }
    };
    for (const auto& [id, value] : changes)
    {
        const auto before = p().generationCounter;
        setPlain (id, value);
        // Settled inside the loop because changes waiting together would be merged into one
        // regeneration, and the count for each id would be wrong.
        settle();
        EXPECT_EQ (p().generationCounter, before + 1) << id;
    }

    EXPECT_EQ (p().seed, seed);
    EXPECT_EQ (p().locks, std::vector<bool> ({ true, false }));
    EXPECT_EQ (p().overrides.size(), 2u);
    EXPECT_EQ (p().lockTonic, 5);
    EXPECT_EQ (p().rhythmSeed, 77);
}

TEST_F (Processor, LengthFlowAndKeyClearWhatNoLongerFits)
{
    for (const auto* id : { tv::ParamIds::bars, tv::ParamIds::flow })
    {
        // Filled in again on each pass, as the pass before has cleared everything.
        p().locks = { true };
        p().overrides = { "IV" };
        p().lockTonic = 5;
        p().rhythmSeed = 77;
        // Choice 2 differs from both starting values, 1 for "bars" and 0 for "flow"; setting a
        // value already held would trigger nothing.
        setPlain (id, 2.0f);
        settle();
        EXPECT_TRUE (p().locks.empty()) << id;
        EXPECT_TRUE (p().overrides.empty()) << id;
        EXPECT_EQ (p().lockTonic, -1) << id;
        EXPECT_EQ (p().rhythmSeed, 0) << id;
    }

    p().locks = { true };
    p().lockTonic = 5;
    p().rhythmSeed = 77;
    // A new key only makes the held tonic obsolete. The locked slots and the rhythm still fit the
    // unchanged length and flow, so they stay.
    setPlain (tv::ParamIds::key, 3.0f);
    settle();
    EXPECT_EQ (p().lockTonic, -1);
    EXPECT_EQ (p().locks.size(), 1u);
    EXPECT_EQ (p().rhythmSeed, 77);
    EXPECT_EQ (p().loopLengthBeats, 32.0); // "bars" 2 is 8 bars
}

TEST_F (Processor, AMoodChangeFromTheHostReseedsUnlessSkipped)
{
    p().locks = { true };
    p().lockMinor = true;
    const auto seed = p().seed;
    setPlain (tv::ParamIds::mood, 3.0f);
    settle();
    EXPECT_NE (p().seed, seed);
    EXPECT_TRUE (p().locks.empty());
    // The mode outlives the locks here, just as it does when the mood is chosen through
    // selectMood().
    EXPECT_TRUE (p().lockMinor);
    EXPECT_EQ (p().progression.mood, 3);

    const auto kept = p().seed;
    // The flag holds for one mood change: the update leaves the seed alone and then clears it, so
    // the next change from the host reseeds again.
    p().skipMoodReseed = true;
    setPlain (tv::ParamIds::mood, 5.0f);
    settle();
    EXPECT_EQ (p().seed, kept);
    EXPECT_FALSE (p().skipMoodReseed);
}

TEST_F (Processor, APresetBringsItsEffectDefaultsOnce)
{
    const auto& preset3 = tv::presetTable()[3];
    // These three values wait in the same update as the preset change. The preset replaces reverb
    // and tone, though they were set by hand, while volume does not belong to a preset and must
    // keep 0.3.
    setPlain (tv::ParamIds::reverb, 0.99f);
    setPlain (tv::ParamIds::tone, 0.7f);
    setPlain (tv::ParamIds::volume, 0.3f);
    setPlain (tv::ParamIds::preset, 3.0f);
    settle();

    EXPECT_FLOAT_EQ (p().rawParam (tv::ParamIds::tone), 0.0f);
    EXPECT_FLOAT_EQ (p().rawParam (tv::ParamIds::detune), 0.5f);
    EXPECT_NEAR (p().rawParam (tv::ParamIds::pump), preset3.defaultPump, 1e-6);
    EXPECT_NEAR (p().rawParam (tv::ParamIds::reverb), preset3.defaultReverb, 1e-6);
    EXPECT_NEAR (p().rawParam (tv::ParamIds::delay), preset3.defaultDelay, 1e-6);
    EXPECT_NEAR (p().rawParam (tv::ParamIds::glue), preset3.defaultGlue, 1e-6);
    EXPECT_NEAR (p().rawParam (tv::ParamIds::ott), tv::presetExtras (3).defaultOtt, 1e-6);
    EXPECT_FLOAT_EQ (p().rawParam (tv::ParamIds::volume), 0.3f);
    EXPECT_FLOAT_EQ (p().rawParam (tv::ParamIds::spice), 0.5f);

    // 3 -> 5 -> 3 before the update runs: 3 was applied last, nothing changes.
    setPlain (tv::ParamIds::reverb, 0.11f);
    setPlain (tv::ParamIds::preset, 5.0f);
    setPlain (tv::ParamIds::preset, 3.0f);
    settle();
    EXPECT_FLOAT_EQ (p().rawParam (tv::ParamIds::reverb), 0.11f);
}

TEST_F (Processor, ManyChangesInOneTurnRegenerateOnce)
{
    const auto before = p().generationCounter;
    // Ten changes ending at 0.9 trigger the update again and again, but triggers that arrive
    // before it runs collapse into one call.
    for (int i = 0; i < 10; ++i)
        setPlain (tv::ParamIds::spice, (float) i / 10.0f);
    settle();
    EXPECT_EQ (p().generationCounter, before + 1);
}

TEST_F (Processor, RegenerationIsRepeatableAndAlwaysRequestsAReset)
{
    // Takes a copy, because regenerate() fills playNotes anew and a reference would compare the
    // list with itself.
    const auto notes = p().playNotes;
    // The generation at construction also requests a reset, so the flag is lowered first to see
    // this one.
    p().resetRequested = false;
    p().regenerate();
    EXPECT_TRUE (sameNoteList (notes, p().playNotes));
    EXPECT_TRUE (p().resetRequested);
    EXPECT_EQ (p().generationCounter, 2);

    setPlain (tv::ParamIds::bars, 3.0f);
    settle();
    // Choice 3 is 16 bars of 4 beats, 64 in all.
    EXPECT_EQ (p().loopLengthBeats, 64.0);
}

TEST_F (Processor, UndoRestoresTheSnapshotAndKeepsItsSeedAcrossAMoodChange)
{
    p().undo(); // empty history: nothing
    EXPECT_EQ (p().generationCounter, 1);

    const auto entry = p().makeHistoryEntry();
    p().history.push_back (entry);
    const auto melSeed = p().melSeed;
    // Overwrites both seeds, so that what comes back from the entry can be told from what was
    // merely left alone. The mood change below then reseeds as well.
    p().seed = 99;
    p().melSeed = 1234;
    setPlain (tv::ParamIds::mood, 4.0f);
    settle();

    p().undo();
    // Restoring the mood queues another mood update. Checking the seed only afterwards proves that
    // this update did not draw a new one.
    settle();
    EXPECT_EQ (p().seed, entry.seed);
    EXPECT_EQ ((int) p().rawParam (tv::ParamIds::mood), entry.mood);
    EXPECT_EQ (p().melSeed, 1234) << "the melody is not part of the history";
    // Guards the check above: if the starting melody seed had been 1234 already, an undo that
    // restored it would go unnoticed.
    EXPECT_NE (melSeed, 1234);
    EXPECT_TRUE (p().history.empty());
}

TEST_F (Processor, UnlockedChordKeyCountsSlotsPastTheLocks)
{
    p().locks = { true, false };
    juce::String expected;
    // Starts at 1 because only slot 0 is locked. The lock list may be shorter than the chords, and
    // slots beyond its end count as unlocked. Each name is followed by a bar, so the names C and G
    // would give "C|G|".
    for (size_t i = 1; i < p().progression.chords.size(); ++i)
        expected << p().progression.chords[i].name << "|";
    EXPECT_EQ (p().unlockedChordKey(), expected);
    EXPECT_TRUE (p().anyChordLocked());
    // A list that exists but holds no true entry must count as no lock at all.
    p().locks = { false, false };
    EXPECT_FALSE (p().anyChordLocked());
}
