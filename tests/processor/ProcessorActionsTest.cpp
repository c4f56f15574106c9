// The editing actions and the undo history's bounds, on a real processor.

#include "ProcessorTestSupport.h"

#include "engine/ChordTokens.h"
#include "processor/Settings.h"

namespace
{
// Drives one live processor through its editing actions and checks what each leaves behind: chord
// names, locks, override tokens, seeds and history size. The tests write some state fields by hand
// first, so that a later reset can be told from a field that was never set. Where an action
// changes a parameter, settle() has to run before the effects of that change are read.
class ProcessorActions : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        // Eight bars give enough chords for the slot cases below.
        p().setParam (tv::ParamIds::bars, 2.0f);
        settle();
        // A fatal failure in SetUp keeps the test body from running, so no test indexes a slot
        // that does not exist.
        ASSERT_GE (p().progression.chords.size(), 8u);
    }

    int chords() const { return (int) processor->progression.chords.size(); }
};

TEST_F (ProcessorActions, NewChordsWithoutLocksReseedsUntilAChordNameChanges)
{
    const auto before = chordNames();
    // Leaves a token in slot 1, so that the empty overrides checked below are the work of
    // newChords().
    p().rerollChordAt (1);
    p().locks = { false, false };
    // Read after the reroll, which pushes an entry of its own; the one extra entry expected below
    // then belongs to newChords() alone.
    const auto historyBefore = p().history.size();

    p().newChords();

    EXPECT_NE (chordNames(), before);
    EXPECT_EQ (p().history.size(), historyBefore + 1);
    EXPECT_TRUE (p().locks.empty());
    EXPECT_TRUE (p().overrides.empty());
    EXPECT_EQ (p().lockTonic, -1);
    EXPECT_EQ (p().rhythmSeed, 0);
}

TEST_F (ProcessorActions, NewChordsWithEverySlotLockedKeepsTheChordsAndReseeds)
{
    // Every slot starts unlocked, so one toggle each locks them all.
    for (int i = 0; i < chords(); ++i)
        p().toggleLock (i);
    const auto before = chordNames();
    const auto oldSeed = p().seed;
    const auto oldMelSeed = p().melSeed;

    // Every slot locked: the unlocked-chord key is empty before and after
    // each draw, so no draw can end the search early and all eight are made.
    p().newChords();

    EXPECT_EQ (chordNames(), before);
    EXPECT_NE (p().seed, oldSeed);
    EXPECT_NE (p().melSeed, oldMelSeed);
    // The first lock pinned the rhythm to the seed of that time. The new draws replace seed but
    // leave the pinned value, so locked chords keep their rhythm.
    EXPECT_EQ (p().rhythmSeed, oldSeed);
    // Locking pushes nothing, and the eight draws together cost a single entry.
    EXPECT_EQ (p().history.size(), 1u);
}

TEST_F (ProcessorActions, NewChordsKeepsLockedSlotsAndDropsTokensOfUnlockedOnes)
{
    // A reroll stores a token but leaves its slot unlocked, which is the mix needed here: slot 1
    // has a token to lose, slots 0 and 2 have locks to keep.
    p().rerollChordAt (1);
    ASSERT_TRUE (p().overrides[1].isNotEmpty());
    p().toggleLock (0);
    p().toggleLock (2);
    const auto before = chordNames();
    const auto tonic = p().progression.tonic;
    const bool minor = p().progression.minor;

    p().newChords();

    EXPECT_EQ (chordNames()[0], before[0]);
    EXPECT_EQ (chordNames()[2], before[2]);
    // Locked slots hold the key as well: the tonic and mode from before the draw are kept for the
    // new chords.
    EXPECT_EQ (p().lockTonic, tonic);
    EXPECT_EQ (p().lockMinor, minor);
    ASSERT_EQ (p().overrides.size(), before.size());
    EXPECT_TRUE (p().overrides[1].isEmpty());
    EXPECT_TRUE (p().overrides[0].startsWith ("#"));
    EXPECT_TRUE (p().overrides[2].startsWith ("#"));
}

TEST_F (ProcessorActions, SelectingTheCurrentMoodRunsNewChordsOnce)
{
    p().toggleLock (1);
    const auto mood = (int) param (tv::ParamIds::mood);
    const auto history = p().history.size();

    // The parameter already holds this mood, so no change notification can start the new chords;
    // selectMood() has to do it itself, and only once.
    p().selectMood (mood);

    EXPECT_EQ (p().history.size(), history + 1);
    EXPECT_TRUE (p().anyChordLocked());
    EXPECT_FALSE (p().skipMoodReseed);
}

TEST_F (ProcessorActions, SelectingAnotherMoodClearsLocksButKeepsModeAndItsOwnSeed)
{
    p().toggleLock (1);
    // Set by hand to show that clearing the locks resets the tonic but not the mode.
    p().lockMinor = true;
    const auto melSeed = p().melSeed;

    // Adding 3 modulo 8 gives a different mood within 0 to 7 for any start; mood 6 becomes 9 % 8 =
    // 1.
    p().selectMood (((int) param (tv::ParamIds::mood) + 3) % 8);
    // Read before the pending mood update runs. That update would draw another seed if the skip
    // flag were not set, so equality after settle() shows that the flag was used, and the next
    // check that it was cleared.
    const auto seed = p().seed;
    settle();

    EXPECT_EQ (p().seed, seed);
    EXPECT_FALSE (p().skipMoodReseed);
    EXPECT_TRUE (p().locks.empty());
    EXPECT_TRUE (p().overrides.empty());
    EXPECT_EQ (p().lockTonic, -1);
    EXPECT_TRUE (p().lockMinor);
    EXPECT_EQ (p().melSeed, melSeed);
    EXPECT_EQ (p().progression.mood, (int) param (tv::ParamIds::mood));
}

TEST_F (ProcessorActions, MoodIndexOutsideTheTableIsClampedBeforeTheComparison)
{
    // 99 clamps to 7 and -5 to 0: when that is the current mood, it is the
    // same mood again, and no skip flag may stay behind to swallow the next
    // automated mood change's reseed.
    struct Case { int current; int asked; };
    for (auto c : { Case { 7, 99 }, Case { 0, -5 } })
    {
        p().setParam (tv::ParamIds::mood, (float) c.current);
        // Finishes the set-up mood change first, so its reseed cannot mix with what selectMood()
        // does.
        settle();
        const auto history = p().history.size();

        p().selectMood (c.asked);
        settle();

        EXPECT_EQ ((int) param (tv::ParamIds::mood), c.current) << c.asked;
        EXPECT_FALSE (p().skipMoodReseed) << c.asked;
        EXPECT_EQ (p().history.size(), history + 1) << c.asked;
    }
}

TEST_F (ProcessorActions, RerollAuditionsTheNewChordUnlessItWasTheOneSounding)
{
    struct Case { int auditioned; int expectedRequest; };
    // With nothing sounding (-1) or another chord sounding (2), the rerolled slot 3 is requested.
    // If slot 3 itself is sounding, the request is -2, the one auditionChord() makes to toggle a
    // chord off.
    for (auto c : { Case { -1, 3 }, Case { 2, 3 }, Case { 3, -2 } })
    {
        // Each reroll leaves the slot unlocked, so this toggle locks it again on every pass and
        // the unlock check stays meaningful.
        p().toggleLock (3);
        p().auditionedChord = c.auditioned;
        // Wipes the request of the previous pass, which could otherwise satisfy the next check:
        // the first two cases both expect 3.
        p().auditionRequest = -1;
        const auto history = p().history.size();
        const auto rootBefore = p().progression.chords[3].rootPc;

        p().rerollChordAt (3);

        EXPECT_EQ (p().auditionRequest.load(), c.expectedRequest) << c.auditioned;
        EXPECT_EQ (p().history.size(), history + 1);
        EXPECT_FALSE (p().locks[3]);
        EXPECT_TRUE (p().overrides[3].isNotEmpty());
        EXPECT_NE (p().progression.chords[3].rootPc, rootBefore);
    }

    const auto history = p().history.size();
    // One index before the first slot and one past the last: neither may push an entry.
    p().rerollChordAt (-1);
    p().rerollChordAt (chords());
    EXPECT_EQ (p().history.size(), history);
}

TEST_F (ProcessorActions, AuditionChordTogglesAndReturnsThePreviousChord)
{
    p().auditionedChord = -1;
    EXPECT_EQ (p().auditionChord (5), -1);
    EXPECT_EQ (p().auditionRequest.load(), 5);

    p().auditionedChord = 5;
    // The call only writes a request and returns auditionedChord as it stands. That is why the
    // tests set the field by hand and why the last call below still returns 5.
    EXPECT_EQ (p().auditionChord (5), 5);
    EXPECT_EQ (p().auditionRequest.load(), -2);

    // Not checked here: the audio callback drops an index without a chord.
    EXPECT_EQ (p().auditionChord (40), 5);
    EXPECT_EQ (p().auditionRequest.load(), 40);
}

TEST_F (ProcessorActions, MoveExchangesChordsAndLocksWhileCopyDuplicates)
{
    p().toggleLock (1);
    const auto before = chordNames();

    p().moveChord (1, 3, false);
    EXPECT_EQ (chordNames()[1], before[3]);
    EXPECT_EQ (chordNames()[3], before[1]);
    // The lock travels with its chord, so slot 1 takes over the unlocked state of slot 3.
    EXPECT_FALSE (p().locks[1]);
    EXPECT_TRUE (p().locks[3]);

    p().undo();
    EXPECT_EQ (chordNames(), before);

    // Relies on the undo having brought back the locks too: slot 1 must be locked again for the
    // copy to pass its lock on to slot 3.
    p().moveChord (1, 3, true);
    EXPECT_EQ (chordNames()[1], before[1]);
    EXPECT_EQ (chordNames()[3], before[1]);
    EXPECT_TRUE (p().locks[1]);
    EXPECT_TRUE (p().locks[3]);
    EXPECT_TRUE (p().overrides[3].startsWith ("#"));
}

TEST_F (ProcessorActions, MovesOutsideTheChordsOrOntoItselfDoNothing)
{
    const auto before = chordNames();
    // Regenerating from unchanged state would give the same names, so only the counter can show
    // that nothing ran.
    const auto counter = p().generationCounter;
    const auto history = p().history.size();

    p().moveChord (2, 2, false);
    p().moveChord (0, chords(), true);
    p().moveChord (-1, 2, false);
    p().moveChord (2, -1, true);

    EXPECT_EQ (chordNames(), before);
    EXPECT_EQ (p().generationCounter, counter);
    EXPECT_EQ (p().history.size(), history);
}

TEST_F (ProcessorActions, LockAddsTheTokenAndUnlockKeepsIt)
{
    ASSERT_EQ (p().rhythmSeed, 0);
    const auto counter = p().generationCounter;

    p().toggleLock (2);
    EXPECT_TRUE (p().locks[2]);
    EXPECT_EQ (p().overrides[2], tv::overrideToken (p().progression.chords[2].spec));
    EXPECT_EQ (p().rhythmSeed, p().seed);

    // Set by hand because the unlock below releases the only locked slot, and with the last lock
    // gone the tonic must return to -1.
    p().lockTonic = p().progression.tonic;
    p().toggleLock (2);
    EXPECT_FALSE (p().locks[2]);
    EXPECT_TRUE (p().overrides[2].startsWith ("#"));
    EXPECT_EQ (p().lockTonic, -1);

    // Locking changes no chord, so nothing regenerates and nothing is pushed.
    EXPECT_EQ (p().generationCounter, counter);
    EXPECT_TRUE (p().history.empty());

    p().toggleLock (-1);
    p().toggleLock (chords());
    EXPECT_FALSE (p().anyChordLocked());
}

TEST_F (ProcessorActions, NewMelodySwitchesMelodyOnWithoutAHistoryEntry)
{
    ASSERT_EQ ((int) param (tv::ParamIds::melody), 0);
    const auto melSeed = p().melSeed;

    p().newMelody();
    settle();

    EXPECT_EQ ((int) param (tv::ParamIds::melody), 1);
    EXPECT_NE (p().melSeed, melSeed);
    // Undo does not cover the melody, so an entry here would give an undo step that restores
    // nothing of it.
    EXPECT_TRUE (p().history.empty());
    bool anyMelody = false;
    for (const auto& n : p().playNotes)
        anyMelody = anyMelody || n.isMelody;
    EXPECT_TRUE (anyMelody);
}

TEST_F (ProcessorActions, PresetAndParameterChangesGoThroughTheParameters)
{
    p().loadPreset (3);
    p().setParam (tv::ParamIds::spice, 0.25f);
    // An unknown id has to be ignored without disturbing the values set before it.
    p().setParam ("no-such-id", 1.0f);

    // No settle() is needed: parameter values can be read at once, only their effects wait for the
    // update.
    EXPECT_EQ ((int) param (tv::ParamIds::preset), 3);
    EXPECT_FLOAT_EQ (param (tv::ParamIds::spice), 0.25f);
}

TEST_F (ProcessorActions, ScaleIsClampedAndStoredWithTwoDecimals)
{
    struct Case { float asked; bool persist; float expected; const char* stored; };
    // The rows depend on their order, because the stored text carries over. The last row applies
    // 0.6 without persisting it, so the "1.00" written by the row before must still be there.
    const Case cases[] = {
        { 0.3f,  false, 0.5f,  "" },
        { 2.0f,  true,  1.25f, "1.25" },
        { 0.85f, true,  0.85f, "0.85" },
        { 1.0f,  true,  1.0f,  "1.00" },
        { 0.6f,  false, 0.6f,  "1.00" },
    };

    for (const auto& c : cases)
    {
        p().setUiScale (c.asked, c.persist);
        EXPECT_FLOAT_EQ (p().uiScale, c.expected) << c.asked;
        EXPECT_EQ (tv::readSetting ("scale"), juce::String (c.stored)) << c.asked;
    }
}

TEST_F (ProcessorActions, ANewInstanceTakesOnlyAUsableStoredScale)
{
    // The settings file can be damaged like any outside file: a number whose
    // exponent overflows the parser's integer (wrapped, 2^32 would read as
    // an exponent of 0), or one out of range, leaves the default scale.
    struct Case { const char* stored; float expected; };
    // A long exponent is not in itself an overflow: the second row is 7.5 times ten to the minus
    // one, 0.75, however many zeros pad it. 1.3 parses well but lies above the upper limit of
    // 1.25.
    const Case cases[] = {
        { "0.75", 0.75f },
        { "7.5E-0000000000000000000000000000000000000000000000001", 0.75f },
        { "1E3499999940395355", 0.5f },
        { "0E3499999940395355", 0.5f },
        { "0.75E4294967296", 0.5f },
        { "1.3", 0.5f },
        { "scale", 0.5f },
    };

    for (const auto& c : cases)
    {
        tv::writeSetting ("scale", c.stored);
        // The stored scale is taken up during construction, so each row needs a new instance.
        TalverenProcessor fresh;
        EXPECT_FLOAT_EQ (fresh.uiScale, c.expected) << c.stored;
    }
}

TEST_F (ProcessorActions, BoundedPushesStopAtFortyButUnboundedOnesDoNot)
{
    for (int i = 0; i < 41; ++i)
        p().newChords();
    EXPECT_EQ (p().history.size(), 40u);

    p().history.clear();
    // Rerolls push without a bound, so 45 of them pass the limit of forty; the modulo keeps every
    // index on an existing chord.
    for (int i = 0; i < 45; ++i)
        p().rerollChordAt (i % chords());
    EXPECT_EQ (p().history.size(), 45u);

    p().newChords();
    // Above the limit a bounded action neither lengthens the list nor cuts it back to forty.
    EXPECT_EQ (p().history.size(), 45u);
    p().selectMood (((int) param (tv::ParamIds::mood) + 1) % 8);
    EXPECT_EQ (p().history.size(), 45u);
}

TEST_F (ProcessorActions, UndoRestoresTheMoodWithoutReseedingButNotTheMelody)
{
    const auto mood = (int) param (tv::ParamIds::mood);
    const auto before = chordNames();
    const auto seed = p().seed;

    p().selectMood ((mood + 2) % 8);
    settle();
    // Pushes no entry, so the single undo below reaches back to the state before selectMood().
    p().newMelody();
    settle();
    const auto melSeed = p().melSeed;

    p().undo();
    // The undo changes the mood parameter, which would normally reseed. Only after this update has
    // run do the checks prove that the restored seed survived.
    settle();

    EXPECT_EQ ((int) param (tv::ParamIds::mood), mood);
    EXPECT_EQ (p().seed, seed);
    EXPECT_EQ (chordNames(), before);
    EXPECT_EQ (p().melSeed, melSeed);
}
} // namespace
