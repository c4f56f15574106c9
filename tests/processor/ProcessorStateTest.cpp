// Saving and restoring an instance: round trips, the "GEN" child's fields
// and their malformed forms, missing parameters, and hosts that call from
// other threads.

#include "ProcessorTestSupport.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
// Which thread calls this matters: on the message thread a save first applies waiting changes,
// while a host thread gets the state last published.
juce::MemoryBlock save (TalverenProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (TalverenProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Gives null when the block holds no readable XML. The tests that pass blocks they have just saved
// rely on getting an element.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// The inverse of xmlOf. Together they let a test take a saved block apart, edit it and hand it
// back in the form a host would store.
juce::MemoryBlock blockOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// Walks all the matching children, because getChildByName would stop at the first and hide a
// duplicate. The block must hold readable XML.
int genChildren (const juce::MemoryBlock& block)
{
    int count = 0;
    const auto xml = xmlOf (block);
    for (auto* child : xml->getChildWithTagNameIterator ("GEN"))
    {
        juce::ignoreUnused (child);
        ++count;
    }
    return count;
}

class ProcessorState : public ProcessorFixture
{
protected:
    /** The current state with its "GEN" child's attributes changed. */
    juce::MemoryBlock withGen (std::initializer_list<std::pair<const char*, const char*>> attributes)
    {
        // Starts from what p() would save right now, so anything not named in attributes is
        // restored to the value p() has at the time of this call.
        auto xml = xmlOf (save (p()));
        auto* gen = xml->getChildByName ("GEN");
        for (const auto& a : attributes)
            gen->setAttribute (a.first, a.second);
        return blockOf (*xml);
    }

    /** The current state without any "GEN" child, and with id's "PARAM"
        child removed when id is given. */
    juce::MemoryBlock withoutGen (const char* removedParam = nullptr)
    {
        auto xml = xmlOf (save (p()));
        xml->deleteAllChildElementsWithTagName ("GEN");
        if (removedParam != nullptr)
            if (auto* child = xml->getChildByAttribute ("id", removedParam))
                xml->removeChildElement (child, true);
        // What is left is a block that sets parameters but says nothing about seeds, locks or
        // edited chords.
        return blockOf (*xml);
    }
};

TEST_F (ProcessorState, RoundTripIntoAFreshInstanceGivesTheSameLoop)
{
    p().setParam (tv::ParamIds::bars, 2.0f);
    p().setParam (tv::ParamIds::melody, 1.0f);
    p().setParam (tv::ParamIds::rhythm, 5.0f);
    p().setParam (tv::ParamIds::reverb, 0.05f);
    // The parameter changes must take effect before the chords are touched, since a change of
    // "bars" clears the locks and would undo the steps below.
    settle();
    p().rerollChordAt (2);
    p().toggleLock (1);
    p().newChords();
    p().setUiScale (0.85f, false);
    // The original must have a history, or finding it empty in the fresh instance would prove
    // nothing.
    ASSERT_FALSE (p().history.empty());
    const auto block = save (p());

    TalverenProcessor fresh;
    restore (fresh, block);
    // Runs the update that the restored parameters asked for. A seed redrawn or a lock cleared by
    // that late update would show in the comparisons below.
    fresh.handleUpdateNowIfNeeded();

    EXPECT_EQ (fresh.seed, p().seed);
    EXPECT_EQ (fresh.melSeed, p().melSeed);
    EXPECT_EQ (fresh.rhythmSeed, p().rhythmSeed);
    EXPECT_EQ (fresh.locks, p().locks);
    EXPECT_EQ (fresh.overrides, p().overrides);
    EXPECT_EQ (fresh.lockTonic, p().lockTonic);
    EXPECT_FLOAT_EQ (fresh.uiScale, 0.85f);
    // The history is not part of the saved state, so a restored instance starts without one.
    EXPECT_TRUE (fresh.history.empty());
    // An assertion rather than an expectation, because the loop below indexes both chord lists
    // with the same i.
    ASSERT_EQ (fresh.progression.chords.size(), p().progression.chords.size());
    for (size_t i = 0; i < fresh.progression.chords.size(); ++i)
        EXPECT_EQ (fresh.progression.chords[i].name, p().progression.chords[i].name);
    EXPECT_TRUE (tvtest::sameNotes (fresh.playNotes, p().playNotes));
    for (auto* param : p().getParameters())
        EXPECT_EQ (fresh.getParameters()[param->getParameterIndex()]->getValue(), param->getValue())
            << param->getName (40);

    const auto again = save (fresh);
    // Saving the restored instance must give the same XML text, so fields this test does not
    // compare one by one are covered too.
    EXPECT_EQ (xmlOf (again)->toString(), xmlOf (block)->toString());
}

TEST_F (ProcessorState, EverySaveCarriesExactlyOneGenChild)
{
    EXPECT_EQ (genChildren (save (p())), 1);

    // A block with two "GEN" children (written elsewhere, or by hand):
    // after restoring it, a save still has one.
    auto xml = xmlOf (save (p()));
    // addChildElement takes ownership of the copy, so it is not deleted here. The copy needs its
    // own element, as one element cannot sit in the tree twice.
    xml->addChildElement (new juce::XmlElement (*xml->getChildByName ("GEN")));
    restore (p(), blockOf (*xml));
    EXPECT_EQ (genChildren (save (p())), 1);
    EXPECT_EQ (genChildren (save (p())), 1);
    const auto xmlAfter = xmlOf (save (p()));
    // The "GEN" child comes after the parameters, as the last child of the saved element.
    EXPECT_EQ (xmlAfter->getChildElement (xmlAfter->getNumChildElements() - 1)->getTagName(), "GEN");
}

TEST_F (ProcessorState, LocksAndOverridesTextsRestoreEntryByEntry)
{
    struct Case { const char* locks; const char* overrides; std::vector<bool> expectLocks; std::vector<juce::String> expectOverrides; };
    // In the locks text "1" means locked and other characters, such as the "x", mean unlocked. In
    // the overrides text "-" stands for a chord without one. The two lists are read independently:
    // "01" gives two locks while "bVII" gives a single override, and empty texts give empty lists.
    const Case cases[] = {
        { "1x0", "-|IV|-", { true, false, false }, { "", "IV", "" } },
        { "", "", {}, {} },
        { "01", "bVII", { false, true }, { "bVII" } },
    };

    for (const auto& c : cases)
    {
        restore (p(), withGen ({ { "locks", c.locks }, { "overrides", c.overrides } }));
        EXPECT_EQ (p().locks, c.expectLocks) << c.locks;
        EXPECT_EQ (p().overrides, c.expectOverrides) << c.overrides;
    }
}

TEST_F (ProcessorState, MalformedScaleAndTonicFallBack)
{
    struct Case { const char* uiScale; const char* lockTonic; float expectScale; int expectTonic; };
    // The scale is clamped to 0.5 to 1.25, so "2" becomes 1.25 and "0.3" becomes 0.5. A tonic is
    // kept from 0 to 11; anything outside, such as 12 or -3, becomes -1, the value for none.
    const Case cases[] = {
        { "2",    "5",   1.25f, 5 },
        { "0.3",  "11",  0.5f,  11 },
        { "1.1",  "12",  1.1f,  -1 },
        { "abc",  "-3",  0.5f,  -1 },  // a word reads as 0, clamped
        { "nan",  "0",   0.75f, 0 },   // not a finite number: counts as missing
        { "inf",  "-1",  0.75f, -1 },
    };

    for (const auto& c : cases)
    {
        // Set again for each case, because a scale that counts as missing leaves the current one
        // alone. 0.75 is neither end of the clamp, so the two outcomes cannot be confused.
        p().uiScale = 0.75f;
        restore (p(), withGen ({ { "uiScale", c.uiScale }, { "lockTonic", c.lockTonic } }));
        EXPECT_FLOAT_EQ (p().uiScale, c.expectScale) << c.uiScale;
        EXPECT_EQ (p().lockTonic, c.expectTonic) << c.lockTonic;
    }
}

TEST_F (ProcessorState, MissingGenAttributesTakeTheirDefaults)
{
    auto xml = xmlOf (save (p()));
    auto* gen = xml->getChildByName ("GEN");
    // The element stays but is empty, so this covers the default of each attribute, which is a
    // different case from a block without any "GEN" child.
    gen->removeAllAttributes();
    p().uiScale = 0.9f;
    restore (p(), blockOf (*xml));

    EXPECT_EQ (p().seed, 1);
    EXPECT_EQ (p().melSeed, 1);
    EXPECT_EQ (p().rhythmSeed, 0);
    EXPECT_EQ (p().lockTonic, -1);
    EXPECT_FALSE (p().lockMinor);
    EXPECT_TRUE (p().locks.empty());
    EXPECT_TRUE (p().overrides.empty());
    // The scale has no fixed default here: without a stored value the instance keeps the one it
    // had.
    EXPECT_FLOAT_EQ (p().uiScale, 0.9f);
}

TEST_F (ProcessorState, AParameterMissingFromTheBlockGoesBackToItsDefault)
{
    p().setParam (tv::ParamIds::volume, 0.2f);
    p().setParam (tv::ParamIds::spice, 0.9f);
    const auto block = withoutGen (tv::ParamIds::volume);

    restore (p(), block);

    // The instance held 0.2 when the block was restored, so 0.8 can only come from the default and
    // not from a value left in place.
    EXPECT_FLOAT_EQ (param (tv::ParamIds::volume), 0.8f);
    EXPECT_FLOAT_EQ (param (tv::ParamIds::spice), 0.9f);

    // A value that is not a finite number counts as missing too.
    auto xml = xmlOf (save (p()));
    xml->getChildByAttribute ("id", tv::ParamIds::spice)->setAttribute ("value", "nan");
    restore (p(), blockOf (*xml));
    EXPECT_FLOAT_EQ (param (tv::ParamIds::spice), 0.5f);
}

TEST_F (ProcessorState, StoredEffectValuesSurviveThePresetsDefaults)
{
    p().loadPreset (4);
    settle();
    // Moves the reverb away after the preset has set its own effect values, so the block holds a
    // preset together with a value that may differ from that preset's default.
    p().setParam (tv::ParamIds::reverb, 0.0f);
    const auto block = save (p());

    TalverenProcessor fresh;
    restore (fresh, block);
    // This is where a preset change that is still waiting would take effect and could put the
    // preset's effect values over the restored ones.
    fresh.handleUpdateNowIfNeeded();

    EXPECT_EQ ((int) fresh.rawParam (tv::ParamIds::preset), 4);
    EXPECT_FLOAT_EQ (fresh.rawParam (tv::ParamIds::reverb), 0.0f);
    // The restored preset also counts as applied already, so a later update has no reason to load
    // its defaults.
    EXPECT_EQ (fresh.lastAppliedPreset, 4);
}

TEST_F (ProcessorState, AnotherMoodKeepsTheSeedWithoutGenAndTakesTheStoredOneWithIt)
{
    const auto mood = (int) param (tv::ParamIds::mood);
    // The modulo keeps the index within the eight moods, so mood 7 goes to 0.
    p().setParam (tv::ParamIds::mood, (float) ((mood + 1) % 8));
    settle();
    const auto other = withoutGen();
    const auto otherWithGen = withGen ({ { "seed", "777" } });
    p().setParam (tv::ParamIds::mood, (float) mood);
    settle();
    // Read after the mood has gone back, because a change of mood draws a new seed. This is the
    // seed that the first restore has to keep.
    const auto seed = p().seed;

    restore (p(), other);
    settle();
    EXPECT_EQ ((int) param (tv::ParamIds::mood), (mood + 1) % 8);
    EXPECT_EQ (p().seed, seed);
    // The flag that holds back the new seed must be down again after the restore, or the next
    // change of mood by the user would keep the old seed.
    EXPECT_FALSE (p().skipMoodReseed);

    p().setParam (tv::ParamIds::mood, (float) mood);
    settle();
    restore (p(), otherWithGen);
    settle();
    EXPECT_EQ (p().seed, 777);
}

TEST_F (ProcessorState, ASaveRightAfterAParameterChangeHoldsTheLoopThatChangeMakes)
{
    // Hosts save on the message thread, possibly before the regeneration a
    // change asked for has run.
    for (const auto* id : { tv::ParamIds::mood, tv::ParamIds::bars, tv::ParamIds::key })
    {
        SCOPED_TRACE (id);
        const auto before = p().seed;
        // Gives a value from 0 to 3 that differs from the current one, such as 1 to 2 or 3 to 0,
        // so a regeneration is sure to be asked for.
        p().setParam (id, (float) (((int) param (id) + 1) % 4));
        // Saved before settle() on purpose: the change is still waiting, and the save has to carry
        // it out first. Otherwise the block would pair the new parameter with the old seed.
        const auto block = save (p());
        settle();
        // A new mood draws a new seed, which makes it the case where a save made too early would
        // store a seed that is about to be replaced.
        if (juce::String (id) == tv::ParamIds::mood)
        {
            EXPECT_NE (p().seed, before);
        }

        TalverenProcessor fresh;
        restore (fresh, block);
        fresh.handleUpdateNowIfNeeded();
        EXPECT_EQ (fresh.seed, p().seed);
        ASSERT_EQ (fresh.progression.chords.size(), p().progression.chords.size());
        for (size_t i = 0; i < fresh.progression.chords.size(); ++i)
            EXPECT_EQ (fresh.progression.chords[i].name, p().progression.chords[i].name);
        EXPECT_TRUE (tvtest::sameNotes (fresh.playNotes, p().playNotes));
    }
}

TEST_F (ProcessorState, LengthChangeInTheBlockDoesNotClearTheRestoredLocks)
{
    p().setParam (tv::ParamIds::bars, 2.0f);
    // The length change has to run before the locks are set, as it would clear them afterwards.
    settle();
    p().toggleLock (0);
    p().toggleLock (3);
    const auto block = save (p());
    const auto locks = p().locks;
    const auto overrides = p().overrides;

    TalverenProcessor fresh;    // 4 bars: the restore changes "bars"
    restore (fresh, block);
    // The locks are compared after this update, because the change of length the restore caused
    // may be handled only now, when the stored locks are already in place.
    fresh.handleUpdateNowIfNeeded();

    EXPECT_EQ (fresh.locks, locks);
    EXPECT_EQ (fresh.overrides, overrides);
}

namespace
{
/** Two locked chords and an edited one, as a user leaves them. */
void lockTwoAndEditOne (TalverenProcessor& p)
{
    p.rerollChordAt (2);
    p.toggleLock (0);
    p.toggleLock (1);
}

/** What a parameter change may throw away: the seed, the locks, the edited
    chords and the progression they make. */
struct Kept
{
    // Copies the values instead of keeping a reference, so a snapshot stays as it was while the
    // processor changes.
    explicit Kept (const TalverenProcessor& p)
        : seed (p.seed), rhythmSeed (p.rhythmSeed), lockTonic (p.lockTonic), locks (p.locks), overrides (p.overrides)
    {
        // The chord names stand for the progression, so a regeneration that ends in the same
        // chords counts as nothing lost.
        for (const auto& c : p.progression.chords)
            chords.add (c.name);
    }

    bool operator== (const Kept& o) const
    {
        return seed == o.seed && rhythmSeed == o.rhythmSeed && lockTonic == o.lockTonic && locks == o.locks
            && overrides == o.overrides && chords == o.chords;
    }

    int seed, rhythmSeed, lockTonic;
    std::vector<bool> locks;
    std::vector<juce::String> overrides;
    juce::StringArray chords;
};

// A real change of the first three clears the locks; one of the other three keeps them. The test
// below repeats this split when it works out clears.
const char* const generationIds[] = { tv::ParamIds::bars, tv::ParamIds::flow, tv::ParamIds::mood,
                                      tv::ParamIds::key,  tv::ParamIds::spice, tv::ParamIds::rhythm };
} // namespace

TEST_F (ProcessorState, AParameterSetToTheValueItHoldsIsNoChange)
{
    // JUCE calls the listener on a parameter's first change message even
    // when the value stays; that call must not count as a change, whatever
    // the instance went through before and whoever sets the value.
    lockTwoAndEditOne (p());
    const auto block = save (p());

    enum class Instance { restored, fresh, everyParameterSetOnce };
    // The instances differ in which parameters have already sent a change message: by a restore,
    // by none of these steps, or by setting each one once.
    const std::pair<Instance, const char*> instances[] = {
        { Instance::restored, "restored instance" },
        { Instance::fresh, "fresh instance" },
        { Instance::everyParameterSetOnce, "instance where every parameter was set once" },
    };

    struct Way
    {
        const char* what;
        void (*set) (TalverenProcessor&, const char* id);
    };
    // The first way passes a plain value and the second a normalised one, so both paths to the
    // listener are tried. The lambdas capture nothing, which lets them convert to the plain
    // function pointer in Way.
    const Way ways[] = {
        { "the editor's action", [] (TalverenProcessor& q, const char* id) { q.setParam (id, q.rawParam (id)); } },
        { "the host", [] (TalverenProcessor& q, const char* id)
          {
              auto* param = q.parameters.getParameter (id);
              param->setValueNotifyingHost (param->getValue());
          } },
    };

    for (const auto& [instance, instanceName] : instances)
    {
        for (const auto& way : ways)
        {
            for (const auto* id : generationIds)
            {
                SCOPED_TRACE (juce::String (instanceName) + ", " + way.what + ", " + id);
                // A new processor for each of the 3 x 2 x 6 combinations, since a parameter's
                // first change message comes once per instance and an earlier round would use it
                // up.
                TalverenProcessor q;

                if (instance == Instance::restored)
                {
                    restore (q, block);
                }
                else
                {
                    if (instance == Instance::everyParameterSetOnce)
                        for (const auto* other : generationIds)
                        {
                            way.set (q, other);
                            q.handleUpdateNowIfNeeded();
                        }
                    // Locks are set after the round of parameter changes, so that what this test
                    // looks for cannot spoil its own preparation.
                    lockTwoAndEditOne (q);
                }

                q.handleUpdateNowIfNeeded();
                const Kept before (q);
                // Without locks in place the comparison below could pass although the call had
                // cleared them.
                ASSERT_EQ (std::count (before.locks.begin(), before.locks.end(), true), 2);

                way.set (q, id);
                q.handleUpdateNowIfNeeded();
                EXPECT_TRUE (Kept (q) == before);

                // A value that differs is still a change.
                const auto clears = juce::String (id) == tv::ParamIds::bars || juce::String (id) == tv::ParamIds::flow
                                 || juce::String (id) == tv::ParamIds::mood;
                // Always a different value: 0 goes to 1 and anything else to 0. This guards
                // against passing the check above by ignoring changes altogether.
                q.setParam (id, q.rawParam (id) == 0.0f ? 1.0f : 0.0f);
                q.handleUpdateNowIfNeeded();
                EXPECT_EQ (q.locks.empty(), clears);
            }
        }
    }
}

TEST_F (ProcessorState, ARestoreClearsLocksOnlyForALengthItChangesAndNotOverTheStoredOnes)
{
    // A block without "GEN" that changes the length clears what no longer
    // fits; one that leaves the length keeps the locks; with "GEN" the
    // stored locks win over the change.
    lockTwoAndEditOne (p());
    const auto sameLength = withoutGen();
    const auto locks = p().locks;

    auto xml = xmlOf (save (p()));
    xml->getChildByAttribute ("id", tv::ParamIds::bars)->setAttribute ("value", 3);
    // Must be taken before the next line strips the "GEN" child from the same element; otherwise
    // both blocks would lack it.
    const auto otherLengthWithGen = blockOf (*xml);
    xml->deleteAllChildElementsWithTagName ("GEN");
    const auto otherLength = blockOf (*xml);

    struct Case
    {
        const char* what;
        // A reference, so the blocks have to outlive the table; they are locals declared above it.
        const juce::MemoryBlock& block;
        bool locksKept;
    };
    const Case cases[] = {
        { "the same length, no GEN", sameLength, true },
        { "another length, no GEN", otherLength, false },
        { "another length with GEN", otherLengthWithGen, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TalverenProcessor q;
        // Locks the same two chords as p() has locked, so one expected list serves both for locks
        // that were kept and for locks read from the block.
        lockTwoAndEditOne (q);
        restore (q, c.block);
        q.handleUpdateNowIfNeeded();
        EXPECT_EQ (q.locks, c.locksKept ? locks : std::vector<bool> {});
    }
}

TEST_F (ProcessorState, GarbageChangesNothing)
{
    juce::Random random (99);
    // Random bits from a fixed seed, so a failure can be repeated with the same bytes.
    juce::MemoryBlock noise (512);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    const auto good = save (p());

    std::vector<juce::MemoryBlock> blocks { noise, juce::MemoryBlock() };
    // (Only the final terminating zero can go without losing the XML.)
    for (size_t cut : { (size_t) 4, (size_t) 9, good.getSize() / 2, good.getSize() - 3 })
        blocks.emplace_back (good.getData(), cut);

    // The instance is moved away from what good holds, so a cut block that was accepted after all
    // would show as a changed volume or lock.
    p().setParam (tv::ParamIds::volume, 0.33f);
    p().toggleLock (1);
    // Catches a regeneration that gives the same loop again, which comparing the saved blocks
    // would miss.
    const auto counter = p().generationCounter;
    const auto before = save (p());

    for (const auto& b : blocks)
    {
        p().setStateInformation (b.getData(), (int) b.getSize());
        settle();
    }
    // A null pointer with size 0 must be turned down like the empty block.
    p().setStateInformation (nullptr, 0);

    EXPECT_EQ (p().generationCounter, counter);
    EXPECT_EQ (save (p()), before);
}

TEST_F (ProcessorState, SavesFromAnotherThreadSeeOnlyPublishedState)
{
    // While the message thread keeps changing the generation state, a host
    // thread saving meanwhile must always get a block that restores.
    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 }, bad { 0 };
    // The thread refers to locals of this test, so it has to be joined before they go out of
    // scope. It counts failures instead of asserting, and the test thread checks the count after
    // the join.
    std::thread host ([&]
    {
        while (! stop)
        {
            juce::MemoryBlock b;
            p().getStateInformation (b);
            auto xml = xmlOf (b);
            // Both conditions matter: a block may be readable and still lack the generation state
            // that is being changed meanwhile.
            if (xml == nullptr || xml->getChildByName ("GEN") == nullptr)
                ++bad;
            ++saves;
        }
    });

    for (int i = 0; i < 30; ++i)
    {
        p().newChords();
        p().toggleLock (i % 4);
        p().rerollChordAt (i % 4);
    }
    // The changes may be over before the host thread gets going. Waiting for five saves makes sure
    // that a count of no bad blocks says something.
    while (saves < 5)
        std::this_thread::yield();
    stop = true;
    host.join();

    EXPECT_EQ (bad.load(), 0);

    // Once things are quiet, what the host thread gets equals what the
    // message thread would write.
    juce::MemoryBlock fromHost;
    // Joined at once, so this save comes from another thread but does not overlap with any change.
    std::thread ([&] { p().getStateInformation (fromHost); }).join();
    EXPECT_EQ (fromHost, save (p()));
}

TEST_F (ProcessorState, RestoresFromAnotherThreadAreAppliedOnTheMessageThread)
{
    p().toggleLock (2);
    p().setUiScale (1.1f, false);
    const auto block = save (p());
    TalverenProcessor other;
    // Taken before the restore, to show below that it causes exactly one regeneration.
    const auto counter = other.generationCounter;

    // The message loop runs: the host thread's call returns once applied.
    std::atomic<bool> done { false };
    std::thread host ([&] { restore (other, block); done = true; });
    // Joining straight away would block the message thread, and the restore could not be applied
    // while the host thread waits for it. Messages are therefore run in slices of 5 ms until the
    // call has returned.
    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    host.join();

    EXPECT_EQ (other.generationCounter, counter + 1);
    EXPECT_EQ (other.locks, p().locks);
    EXPECT_FLOAT_EQ (other.uiScale, 1.1f);
}

TEST_F (ProcessorState, ARestoreWaitingForTheMessageThreadIsWhatAHostThreadSaves)
{
    // No message loop runs (the test holds the message thread): the host
    // thread's restore gives up waiting, and its block waits to be applied.
    TalverenProcessor other;
    const auto block = withGen ({ { "seed", "4321" } });
    const auto counter = other.generationCounter;

    // join() keeps the message thread busy for the whole call, which forces the case where nobody
    // can apply the block in time.
    std::thread ([&] { restore (other, block); }).join();
    EXPECT_EQ (other.generationCounter, counter);
    // The block is held back as a whole: neither the seed nor the generation counter may show a
    // part of it.
    EXPECT_NE (other.seed, 4321);

    juce::MemoryBlock fromHost;
    std::thread ([&] { other.getStateInformation (fromHost); }).join();
    // The host gets back the very bytes it handed in, not a save of the state they are about to
    // replace.
    EXPECT_EQ (fromHost, block);

    // The next save on the message thread applies it first.
    const auto saved = save (other);
    EXPECT_EQ (other.seed, 4321);
    // Applied once: one regeneration, and the save that set it off already contains the restored
    // seed.
    EXPECT_EQ (other.generationCounter, counter + 1);
    EXPECT_EQ (xmlOf (saved)->getChildByName ("GEN")->getIntAttribute ("seed"), 4321);
}
} // namespace
