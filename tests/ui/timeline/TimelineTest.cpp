// The chord timeline: geometry and hit-testing, clicks against drags, drops,
// badges, drags that a regeneration overtakes, and the tick.

#include "ui/ActionTestSupport.h"
#include "ui/PixelDifference.h"
#include "ui/ParamValue.h"

namespace
{
using uitest::PointerDriver;

/** A timeline of its own (960 × 160, as the editor places it) on a real
    processor in a scratch home. */
class TimelineTest : public ::testing::Test
{
protected:
    // The time of the last update check is written before the processor is built, so anything that
    // reads it from then on finds a check made just now. The single tick at the end makes the
    // timeline take in the first progression: seenGeneration, noteCache and glow are filled once
    // it has run.
    TimelineTest()
    {
        tv::writeSetting ("lastUpdateCheck", juce::String (juce::Time::currentTimeMillis()));
        processor = std::make_unique<TalverenProcessor>();
        timeline = std::make_unique<tvui::Timeline> (processor.get(), &palette);
        timeline->setSize (960, 160);
        timeline->setVisible (true);
        timeline->tick (1.0f / 30.0f);
    }

    // The timeline holds a raw pointer to the processor, so it has to go first.
    ~TimelineTest() override
    {
        timeline.reset();
        processor.reset();
    }

    /** Sets a choice parameter and runs the update it triggers. */
    void setChoice (const char* id, int index)
    {
        processor->setParam (id, (float) index);
        // Runs the pending asynchronous update on the spot, so the new progression is there when
        // this returns and no message loop is needed.
        processor->handleUpdateNowIfNeeded();
    }

    /** A progression of the given chord lengths (beats) one after another. */
    void setHandmadeProgression (std::initializer_list<double> lengths, std::initializer_list<bool> offBar = {})
    {
        tv::Progression p;
        double start = 0.0;
        auto off = offBar.begin();
        for (const double length : lengths)
        {
            tv::ChordEvent c;
            c.start = start;
            c.length = length;
            c.name = "C";
            // The list of flags may be shorter than the list of lengths: once it runs out, the
            // remaining chords are on the beat, and the iterator is not moved past its end.
            c.offBar = off != offBar.end() && *off++;
            p.chords.push_back (c);
            start += length;
        }
        p.totalBeats = start;
        // Only the progression is replaced and generationCounter keeps its value, so this does not
        // count as a new generation. The geometry reads the chords directly, which is why tests
        // can call chordRect() right afterwards without a tick.
        processor->progression = p;
    }

    juce::StringArray names() const
    {
        juce::StringArray result;
        for (const auto& c : processor->progression.chords)
            result.add (c.name);
        return result;
    }

    /** A point on chord i's block away from its badges. */
    juce::Point<float> bodyOf (int i) const
    {
        // The badges sit at the top right, from y 22 to 45, while this point is at y 140 and 12
        // pixels in from the left. It stays inside even the narrowest blocks used here, which are
        // 27 pixels wide.
        const auto r = timeline->chordRect (i);
        return { r.getX() + 12.0f, r.getBottom() - 20.0f };
    }

    // Declared before the processor because members are destroyed in reverse order: the scratch
    // home has to be there before the constructor writes its setting and has to outlast the
    // processor.
    ScratchFolders folders { false };
    tvui::Palette palette;
    std::unique_ptr<TalverenProcessor> processor;
    std::unique_ptr<tvui::Timeline> timeline;
};

TEST_F (TimelineTest, ChordRectsAndColumnsTable)
{
    // Sixteen beats over 960 pixels make 60 pixels a beat, and a block is inset by 1.5 pixels on
    // each side. Chord 2 starts at beat 8 and lasts 2, which gives x = 480 + 1.5 and a width of
    // 120 − 3 = 117.
    setHandmadeProgression ({ 4.0, 4.0, 2.0, 6.0 }, { false, false, true, false });

    EXPECT_EQ (timeline->chordRect (0), juce::Rectangle<float> (1.5f, 20.0f, 237.0f, 140.0f));
    EXPECT_EQ (timeline->chordRect (2), juce::Rectangle<float> (481.5f, 20.0f, 117.0f, 140.0f)); // passing chord: no shift in hit tests
    EXPECT_EQ (timeline->chordRect (3), juce::Rectangle<float> (601.5f, 20.0f, 357.0f, 140.0f));

    struct Case { float x, y; int chord; };
    // Hits go by the chord's whole column in time, not by its drawn block, so there is no dead
    // strip between two chords. Left and top edges count as inside, right and bottom limits as
    // outside.
    const Case cases[] = {
        { 0.0f, 0.0f, 0 },     // the ruler belongs to the chord below it
        { 239.9f, 100.0f, 0 }, { 240.0f, 100.0f, 1 }, // the gap is split between neighbours
        { 100.0f, 179.9f, 0 }, // up to 20 pixels below the bottom
        { 100.0f, 180.0f, -1 }, { -0.1f, 50.0f, -1 }, { 959.9f, 50.0f, 3 }, { 960.0f, 50.0f, -1 },
        { 500.0f, -0.1f, -1 }, { 500.0f, 25.0f, 2 },  // above a passing chord's shifted block
    };
    for (const auto& c : cases)
        EXPECT_EQ (timeline->chordAt ({ c.x, c.y }), c.chord) << "at " << c.x << ", " << c.y;

    // A very short chord keeps a block 2 pixels wide.
    setHandmadeProgression ({ 0.001, 15.999 });
    // By the usual sum the width would be 0.001 × 60 − 3, which is below zero, so the minimum
    // takes over.
    EXPECT_FLOAT_EQ (timeline->chordRect (0).getWidth(), 2.0f);

    // No chords: nothing is hit.
    processor->progression.chords.clear();
    EXPECT_EQ (timeline->chordAt ({ 10.0f, 50.0f }), -1);
}

TEST_F (TimelineTest, BadgeZonesDependOnBlockWidth)
{
    // Sixteen chords of one beat: each block is width / 16 − 3 wide.
    setHandmadeProgression ({ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 });

    struct Case { int width; float block; bool lock, reroll; };
    // Both limits are strict: a block of exactly 40 pixels has no lock and one of exactly 64 has
    // no reroll badge. One more pixel of timeline adds a sixteenth to each block, 689 / 16 − 3 =
    // 40.0625, which is just enough to cross the limit.
    const Case cases[] = {
        { 688, 40.0f, false, false },   { 689, 40.0625f, true, false },
        { 1072, 64.0f, true, false },   { 1073, 64.0625f, true, true },
    };

    for (const auto& c : cases)
    {
        timeline->setSize (c.width, 160);
        const auto r = timeline->chordRect (0);
        ASSERT_FLOAT_EQ (r.getWidth(), c.block);
        EXPECT_EQ (! timeline->lockZone (0).isEmpty(), c.lock) << c.width;
        EXPECT_EQ (! timeline->rerollZone (0).isEmpty(), c.reroll) << c.width;

        if (c.lock)
        {
            EXPECT_EQ (timeline->lockZone (0), juce::Rectangle<float> (r.getRight() - 25.0f, 22.0f, 23.0f, 23.0f));
        }
        if (c.reroll)
        {
            // The reroll zone ends at right − 22 and the lock zone starts at right − 25, so they
            // share a strip 3 pixels wide. Tests that mean one badge aim at the centre of its
            // zone, which is clear of that strip.
            EXPECT_EQ (timeline->rerollZone (0), juce::Rectangle<float> (r.getRight() - 45.0f, 22.0f, 23.0f, 23.0f));
        }
    }

    // Zones include their top-left edge and exclude the bottom-right one.
    timeline->setSize (1073, 160);
    const auto lock = timeline->lockZone (0);
    EXPECT_TRUE (lock.contains (lock.getTopLeft()));
    EXPECT_FALSE (lock.contains (lock.getBottomRight()));
}

TEST_F (TimelineTest, FiveScreenPixelsIsStillAClickSixStartsADrag)
{
    const auto before = names();
    const auto historyBefore = processor->history.size();
    PointerDriver pointer (*timeline);
    const auto from = bodyOf (0);

    pointer.press (from);
    pointer.drag (from + juce::Point<float> (5.0f, 0.0f));
    EXPECT_FALSE (timeline->dragging);
    pointer.release (from + juce::Point<float> (5.0f, 0.0f));
    EXPECT_EQ (processor->auditionRequest.load(), 0); // the click auditions
    // auditionRequest holds the index of the chord to be heard, with −1 for none. It is put back
    // here so that the second half can show that a drag asks for no audition.
    processor->auditionRequest = -1;

    pointer.press (from);
    pointer.drag (from + juce::Point<float> (6.0f, 0.0f));
    EXPECT_TRUE (timeline->dragging);
    pointer.release (from + juce::Point<float> (6.0f, 0.0f));

    // Dropped back on its own slot: it flies back, nothing else happens.
    EXPECT_FALSE (timeline->dragging);
    EXPECT_EQ (timeline->pressIndex, -1);
    EXPECT_EQ (processor->auditionRequest.load(), -1);
    EXPECT_EQ (processor->history.size(), historyBefore);
    EXPECT_EQ (names(), before);
    // settleFrom has one rectangle per chord, the place its block flies in from, and an empty one
    // means that the slot does not fly. settle is still 0 because no tick has run since the
    // release.
    ASSERT_EQ (timeline->settleFrom.size(), processor->progression.chords.size());
    EXPECT_FALSE (timeline->settleFrom[0].isEmpty());
    EXPECT_EQ (timeline->settle, 0.0f);
}

// The cases run one after another on the same processor, so each starts from the order the last
// one left. That is why names and history size are taken afresh in the loop. A move swaps the two
// chords, whereas a copy writes the dragged chord over the target and leaves the source as it was.
TEST_F (TimelineTest, DropsMoveCopyOrFlyBack)
{
    ASSERT_EQ (processor->progression.chords.size(), 4u); // 4 bars, a chord per bar
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);

    struct Case
    {
        const char* what;
        juce::Point<float> to;
        juce::ModifierKeys modsAtRelease;
        // Only its sign is looked at. The checks below are written for a drag from slot 0 to slot
        // 1, so a case with another target would need checks of its own.
        int expectMovedTo; // −1: no action
        bool copy;
    };
    const auto r1 = timeline->chordRect (1);
    // The points are worked out once, before any drop, and serve every case because the blocks
    // stay where they are while the chords change places. The lower limit is 160 + 20 = 180, so y
    // 179 still drops and 181 does not.
    const Case cases[] = {
        { "onto chord 2", bodyOf (1), {}, 1, false },
        { "onto the ruler above chord 2", { r1.getCentreX(), 5.0f }, {}, 1, false },
        { "with Alt at release", bodyOf (1), alt, 1, true },
        { "20 px below chord 2 still drops", { r1.getCentreX(), 179.0f }, {}, 1, false },
        { "further below", { r1.getCentreX(), 181.0f }, {}, -1, false },
        { "left of the timeline", { -10.0f, 80.0f }, {}, -1, false },
        { "above the timeline", { r1.getCentreX(), -2.0f }, {}, -1, false },
        { "back on its own slot", bodyOf (0) + juce::Point<float> (30.0f, 0.0f), {}, -1, false },
    };

    for (const auto& c : cases)
    {
        const auto before = names();
        const auto historyBefore = processor->history.size();

        PointerDriver pointer (*timeline);
        pointer.press (bodyOf (0));
        pointer.dragTo (c.to, 6);
        pointer.release (c.to, c.modsAtRelease);
        // Lets the timeline take in the progression that the drop has made. The flights checked
        // below have to survive this tick, or the blocks would jump into place.
        timeline->tick (1.0f / 30.0f);

        const auto after = names();
        if (c.expectMovedTo < 0)
        {
            EXPECT_EQ (after, before) << c.what;
            EXPECT_EQ (processor->history.size(), historyBefore) << c.what;
            EXPECT_FALSE (timeline->settleFrom[0].isEmpty()) << c.what << ": the block flies back";
        }
        else
        {
            EXPECT_EQ (processor->history.size(), historyBefore + 1) << c.what;
            EXPECT_EQ (after[1], before[0]) << c.what;
            EXPECT_EQ (after[0], c.copy ? before[0] : before[1]) << c.what;
            // On a copy only the target slot flies in.
            EXPECT_EQ (timeline->settleFrom[0].isEmpty(), c.copy) << c.what;
            EXPECT_FALSE (timeline->settleFrom[1].isEmpty()) << c.what;
        }
        EXPECT_FALSE (timeline->dragging);
    }
}

// Which of the two happened shows in slot 0: after a move it holds the chord from slot 2, after a
// copy it would still hold its own. copyDrag follows the modifiers of the latest drag event and is
// only a preview.
TEST_F (TimelineTest, AltDuringTheDragShowsTheCopyButTheReleaseDecides)
{
    const auto before = names();
    PointerDriver pointer (*timeline);
    pointer.press (bodyOf (0));
    pointer.dragTo (bodyOf (2), 6, juce::ModifierKeys (juce::ModifierKeys::altModifier));
    EXPECT_TRUE (timeline->copyDrag);
    EXPECT_EQ (timeline->dropIndex, 2);
    pointer.release (bodyOf (2)); // Alt let go before the release: a move

    EXPECT_EQ (names()[2], before[0]);
    EXPECT_EQ (names()[0], before[2]);
}

TEST_F (TimelineTest, BadgesLockAndRerollAndNoDragStartsOnThem)
{
    PointerDriver pointer (*timeline);
    const auto lockCentre = timeline->lockZone (1).getCentre();
    const auto rerollCentre = timeline->rerollZone (1).getCentre();

    pointer.click (lockCentre);
    ASSERT_GT (processor->locks.size(), 1u);
    EXPECT_TRUE (processor->locks[1]);
    // The pointer still rests on the badge after the click, so the hover stays set.
    EXPECT_TRUE (timeline->hoverLock);
    pointer.click (lockCentre);
    EXPECT_FALSE (processor->locks[1]);

    // A reroll leaves three traces, each checked below: one history entry, an override stored for
    // that slot and a request to hear it.
    const auto historyBefore = processor->history.size();
    pointer.click (rerollCentre);
    EXPECT_EQ (processor->history.size(), historyBefore + 1);
    ASSERT_GT (processor->overrides.size(), 1u);
    EXPECT_FALSE (processor->overrides[1].isEmpty());
    EXPECT_EQ (processor->auditionRequest.load(), 1); // the new chord is heard

    // A press over a badge never turns into a drag.
    pointer.press (lockCentre);
    // The way to chord 3 is far longer than the 6 pixels that start a drag from the body of a
    // block, so only the place of the press can be what holds it back.
    pointer.dragTo (bodyOf (3), 8);
    EXPECT_FALSE (timeline->dragging);
    pointer.release (lockCentre);
}

TEST_F (TimelineTest, ARegenerationDuringADragCancelsItWithNoAction)
{
    // Sixteen bars with two chords each give the 32 chords asserted below, enough for a drag from
    // 20 to 25 whose two indices no longer exist once only 2 bars are left.
    setChoice (tv::ParamIds::bars, 3);  // 16 bars
    setChoice (tv::ParamIds::flow, 1);  // a chord every half bar
    timeline->tick (1.0f / 30.0f);
    ASSERT_EQ (processor->progression.chords.size(), 32u);

    struct Case
    {
        const char* what;
        std::function<void()> regenerate;
        // Whether another drag event comes between the regeneration and the release. The drag has
        // to be dropped on either path, by the event itself or, without one, by the release.
        bool dragOnAfterwards;
    };
    // Going down to 2 bars leaves the pressed index beyond the end of the list. With the same
    // chord count index 20 is still valid, so comparing sizes would not reveal that the chords are
    // new.
    const Case cases[] = {
        { "bars 16 -> 2, released", [this] { setChoice (tv::ParamIds::bars, 0); }, false },
        { "bars 16 -> 2, dragged on", [this] { setChoice (tv::ParamIds::bars, 0); }, true },
        { "same chord count, released", [this] { processor->newChords(); }, false },
        { "state restore, dragged on", [this]
          {
              juce::MemoryBlock state;
              processor->getStateInformation (state);
              processor->setStateInformation (state.getData(), (int) state.getSize());
          }, true },
    };

    for (const auto& c : cases)
    {
        // Brings back the 32 chords, since an earlier case may have left only 2 bars.
        setChoice (tv::ParamIds::bars, 3);
        timeline->tick (1.0f / 30.0f);
        ASSERT_EQ (processor->progression.chords.size(), 32u) << c.what;

        PointerDriver pointer (*timeline);
        const auto from = bodyOf (20), to = bodyOf (25);
        pointer.press (from);
        pointer.dragTo (to, 6);
        ASSERT_TRUE (timeline->dragging) << c.what;
        ASSERT_EQ (timeline->dropIndex, 25) << c.what;

        c.regenerate();
        // Taken after the regeneration, which changes names and may add history itself, so that
        // any later difference can only come from the drag or the release.
        const auto regenerated = names();
        const auto historyAfterRegeneration = processor->history.size();

        // The next frame paints the stale drag without reaching past the end.
        timeline->tick (1.0f / 30.0f);
        EXPECT_FALSE (timeline->createComponentSnapshot (timeline->getLocalBounds()).isNull());

        if (c.dragOnAfterwards)
        {
            pointer.drag (to + juce::Point<float> (4.0f, 0.0f));
            EXPECT_FALSE (timeline->dragging) << c.what;
            EXPECT_EQ (timeline->pressIndex, -1) << c.what;
        }

        // Cleared right before the release, so that the −1 expected below speaks for the release
        // alone.
        processor->auditionRequest = -1;
        pointer.release (to);
        EXPECT_EQ (names(), regenerated) << c.what;
        EXPECT_EQ (processor->history.size(), historyAfterRegeneration) << c.what;
        EXPECT_EQ (processor->auditionRequest.load(), -1) << c.what << ": the release is no click either";
        EXPECT_FALSE (timeline->dragging) << c.what;
        timeline->tick (1.0f / 30.0f);
    }
}

TEST_F (TimelineTest, IdleTimelineAsksForRepaintOnlyWhenTheHoverChanges)
{
    for (int i = 0; i < 30; ++i)
        timeline->tick (1.0f / 30.0f); // the entrance finishes
    EXPECT_FALSE (timeline->needsRepaint);

    PointerDriver pointer (*timeline);
    pointer.move (bodyOf (1));
    // needsRepaint tells about the latest tick only: the one that finds the new hover sets it, and
    // the next, with the pointer at rest, clears it again.
    timeline->tick (1.0f / 30.0f);
    EXPECT_TRUE (timeline->needsRepaint);
    timeline->tick (1.0f / 30.0f);
    EXPECT_FALSE (timeline->needsRepaint);

    // A playing loop animates.
    processor->playPositionBeats = 1.0f;
    timeline->tick (1.0f / 30.0f);
    EXPECT_TRUE (timeline->needsRepaint);
}

TEST_F (TimelineTest, ANewGenerationAfterADropRepaintsInTheTickThatSeesIt)
{
    // After a drop the entrance is skipped, so nothing else animates: the
    // new chords must still ask for their repaint at once.
    const std::pair<const char*, std::function<void()>> actions[] = {
        { "new chords", [this] { processor->newChords(); } },
        { "undo", [this] { processor->undo(); } },
        { "reroll", [this] { processor->rerollChordAt (2); } },
        { "another mood", [this] { processor->selectMood ((tvui::moodIndex (*processor) + 1) % 8); } },
    };
    for (const auto& [what, action] : actions)
    {
        PointerDriver pointer (*timeline);
        // The drop fills settleFrom, and that is what makes later generations of the same size
        // skip the entrance. The 40 ticks after it let the flights end, so the timeline is idle
        // when the action comes.
        pointer.dragAndDrop (bodyOf (0), bodyOf (1));
        for (int i = 0; i < 40; ++i)
            timeline->tick (1.0f / 30.0f);
        ASSERT_FALSE (timeline->needsRepaint) << what;

        action();
        // Runs the update if the action has left one pending and does nothing otherwise, so all
        // four actions can share the line.
        processor->handleUpdateNowIfNeeded();
        timeline->tick (1.0f / 30.0f);
        EXPECT_TRUE (timeline->needsRepaint) << what;
    }
}

TEST_F (TimelineTest, TheTickAfterTheLoopStopsRepaintsTheLastPlayHeadAway)
{
    for (int i = 0; i < 30; ++i)
        timeline->tick (1.0f / 30.0f);
    processor->playPositionBeats = 2.0f;
    timeline->tick (1.0f / 30.0f);
    EXPECT_TRUE (timeline->needsRepaint);

    // A negative position means stopped. The play head is still on screen from the previous tick,
    // so one more repaint has to wipe it, and only the tick after that is idle.
    processor->playPositionBeats = -1.0f;
    timeline->tick (1.0f / 30.0f);
    EXPECT_TRUE (timeline->needsRepaint);
    timeline->tick (1.0f / 30.0f);
    EXPECT_FALSE (timeline->needsRepaint);

    // A fading glow ends exactly on nothing, and then asks for no repaint:
    // what shows is what a full paint would draw.
    processor->currentChordIndex = 1;
    timeline->tick (1.0f / 30.0f);
    processor->currentChordIndex = -1;
    int ticks = 0;
    // The count of 300 turns a glow that never ends into a failure instead of a hang. Losing a
    // fifth per tick is not enough to end it: 0.8 to the power of 300 is still about 1e-29, so the
    // glow has to be set to exactly 0 once it is faint.
    do
        timeline->tick (1.0f / 30.0f);
    while (timeline->needsRepaint && ++ticks < 300);
    EXPECT_LT (ticks, 300);
    EXPECT_EQ (timeline->glow[1], 0.0f);
}

TEST_F (TimelineTest, GlowRisesInOneTickAndFallsByAFifth)
{
    processor->currentChordIndex = 2;
    timeline->tick (1.0f / 30.0f);
    EXPECT_FLOAT_EQ (timeline->glow[2], 1.0f);

    // Once the next chord takes over, the old glow keeps four fifths of its value per tick: 1,
    // then 0.8, then 0.8 × 0.8 = 0.64.
    processor->currentChordIndex = 3;
    timeline->tick (1.0f / 30.0f);
    EXPECT_NEAR (timeline->glow[2], 0.8f, 1e-6f);
    timeline->tick (1.0f / 30.0f);
    EXPECT_NEAR (timeline->glow[2], 0.64f, 1e-6f);
}

TEST_F (TimelineTest, EntranceReplaysUntilADropFillsTheFlights)
{
    for (int i = 0; i < 30; ++i)
        timeline->tick (1.0f / 30.0f);
    EXPECT_EQ (timeline->appear, 2.0f);

    processor->newChords();
    timeline->tick (1.0f / 30.0f);
    // The new generation sets appear back to 0, and the same tick already moves it on by 2.6 per
    // second, which is about 0.087. At that rate the end value of 2 is reached in 24 ticks, within
    // the 30 that the tests allow.
    EXPECT_NEAR (timeline->appear, 2.6f / 30.0f, 1e-6f);

    // After a drop, generations with the same chord count skip it...
    PointerDriver pointer (*timeline);
    pointer.dragAndDrop (bodyOf (0), bodyOf (1));
    for (int i = 0; i < 30; ++i)
        timeline->tick (1.0f / 30.0f);
    processor->newChords();
    timeline->tick (1.0f / 30.0f);
    EXPECT_EQ (timeline->appear, 2.0f);

    // ...until the count changes.
    setChoice (tv::ParamIds::bars, 2);
    timeline->tick (1.0f / 30.0f);
    EXPECT_LT (timeline->appear, 1.0f);
    // The flight rectangles belong to slots, so they mean nothing once the number of chords
    // differs. Emptying them also brings the entrance back for the generations that follow.
    EXPECT_TRUE (timeline->settleFrom.empty());
}

TEST_F (TimelineTest, NotesCacheFollowsTheGenerationWithItsPitchRange)
{
    EXPECT_EQ (timeline->seenGeneration, processor->generationCounter);
    ASSERT_FALSE (timeline->noteCache.empty());
    // Starts with the ends of the MIDI range swapped, so that the first note replaces both. This
    // needs at least one note, hence the ASSERT above.
    int lo = 127, hi = 0;
    for (const auto& e : timeline->noteCache)
    {
        lo = juce::jmin (lo, e.note);
        hi = juce::jmax (hi, e.note);
    }
    EXPECT_EQ (timeline->lowNote, lo);
    EXPECT_EQ (timeline->highNote, hi);
    // The glow is indexed by chord, so its size has to follow the progression.
    EXPECT_EQ (timeline->glow.size(), processor->progression.chords.size());
}

TEST_F (TimelineTest, AnEmptyProgressionPaintsNothingAndFindsNoChord)
{
    // Only the list of chords is emptied, while totalBeats and generationCounter keep their
    // values. The empty list alone has to keep the picture blank and the pointer without a target.
    processor->progression.chords.clear();
    timeline->tick (1.0f / 30.0f);

    const auto image = timeline->createComponentSnapshot (timeline->getLocalBounds());
    // Every fourth pixel in both directions is enough to catch a block, and it keeps this to 240 ×
    // 40 = 9600 checks.
    for (int y = 0; y < image.getHeight(); y += 4)
        for (int x = 0; x < image.getWidth(); x += 4)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;

    PointerDriver pointer (*timeline);
    pointer.dragAndDrop ({ 100.0f, 80.0f }, { 400.0f, 80.0f });
    pointer.click ({ 100.0f, 80.0f });
    EXPECT_FALSE (timeline->dragging);
    EXPECT_EQ (processor->auditionRequest.load(), -1);
}

/** A software renderer that also keeps every glyph it draws: its character
    (on Linux a face's glyph number is its character), position and font. */
struct GlyphRecorder : juce::LowLevelGraphicsSoftwareRenderer
{
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    // x is where the glyph starts, not where it ends, and height is the size of the font in use at
    // that moment.
    struct Glyph
    {
        juce::juce_wchar character;
        float x, height;
    };

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        // The font is read during the call because the renderer only knows the current one, and
        // the next text may be drawn in another size.
        glyphs.push_back ({ (juce::juce_wchar) glyph, t.getTranslationX(), getFont().getHeight() });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
    }

    std::vector<Glyph> glyphs;
};

TEST_F (TimelineTest, ANameThatDoesNotFitEndsWithAnEllipsisInBlocksOfEveryWidth)
{
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    const juce::StringArray pool { "B7b9", "Cmaj7", "F#m7b5", "C", "Em", "Bbadd9/D", "Ab", "Ebmaj7", "G/B", "Dsus4" };
    // 32 half-bar blocks of 16 bars (the narrowest), then 16, 8 and 4.
    for (const int count : { 32, 16, 8, 4 })
    {
        // All four counts fill the same 64 beats, so only the width changes: 32 chords get columns
        // of 30 pixels and blocks of 27, while 4 chords get 240 and 237.
        std::vector<double> lengths ((size_t) count, 64.0 / count);
        tv::Progression p;
        double start = 0.0;
        for (int i = 0; i < count; ++i)
        {
            tv::ChordEvent c;
            c.start = start;
            c.length = lengths[(size_t) i];
            c.name = pool[i % pool.size()];
            p.chords.push_back (c);
            start += c.length;
        }
        p.totalBeats = start;
        processor->progression = p;
        for (int i = 0; i < 90; ++i) // the entrance animation settles
            timeline->tick (1.0f / 30.0f);

        juce::Image image (juce::Image::ARGB, timeline->getWidth(), timeline->getHeight(), true);
        GlyphRecorder recorder (image);
        {
            juce::Graphics g (recorder);
            timeline->paint (g);
        }

        int cut = 0;
        for (int i = 0; i < count; ++i)
        {
            const auto r = timeline->chordRect (i);
            // The name's glyphs: whole-point sizes (the roman label and
            // the ruler's numbers are 9.5) inside the block.
            std::vector<GlyphRecorder::Glyph> inBlock;
            for (const auto& glyph : recorder.glyphs)
                if (glyph.x >= r.getX() && glyph.x < r.getRight() && glyph.height == std::floor (glyph.height))
                    inBlock.push_back (glyph);
            // Glyphs are kept in the order they were drawn, which need not be the reading order,
            // so they are sorted by position before the text is put together.
            std::sort (inBlock.begin(), inBlock.end(), [] (auto& a, auto& b) { return a.x < b.x; });
            juce::String shown;
            for (const auto& glyph : inBlock)
                shown << juce::String::charToString (glyph.character);

            const auto& name = p.chords[(size_t) i].name;
            SCOPED_TRACE (juce::String (count) + " blocks, block " + juce::String (i) + ": " + name + " shows as " + shown);
            if (shown == name)
                continue;
            // Counts the shortened names, so that the checks after the loop can tell whether this
            // path was taken at all.
            ++cut;
            EXPECT_TRUE (shown.endsWith (ellipsis));
            EXPECT_GE (shown.length(), 2) << "at least the root before the ellipsis";
            // Without the ellipsis the rest has to be an unchanged beginning of the name: "Bb…"
            // passes for "Bbadd9/D", because "Bb" starts it.
            EXPECT_TRUE (name.startsWith (shown.dropLastCharacters (1)));
            if (! inBlock.empty())
            {
                EXPECT_LE (inBlock.back().x, r.getRight() - 2.0f);
            }
        }
        if (count == 32)
        {
            EXPECT_GT (cut, 0) << "the narrow case was not reached";
        }
        if (count == 4)
        {
            EXPECT_EQ (cut, 0);
        }
    }
}

TEST_F (TimelineTest, NarrowBlocksShowTheirNameTipOnHoverInsideTheTimeline)
{
    setChoice (tv::ParamIds::bars, 3);
    setChoice (tv::ParamIds::flow, 1);
    timeline->tick (1.0f / 30.0f);
    for (int i = 0; i < 30; ++i)
        timeline->tick (1.0f / 30.0f);
    // The tip is for narrow blocks only, so the test first makes sure that it has them: 960 / 32 −
    // 3 = 27 pixels.
    ASSERT_LT (timeline->chordRect (0).getWidth(), 70.0f);

    const auto cream = palette.text;
    // Paints a new snapshot on each call, so it shows the hover as the last pointer move left it,
    // with no tick in between.
    const auto pixel = [this] (float x, float y)
    { return timeline->createComponentSnapshot (timeline->getLocalBounds()).getPixelAt ((int) x, (int) y); };

    // No hover: no tip below the first block's name area.
    const float tipY = timeline->chordRect (0).getY() + 30.0f + 20.0f;
    EXPECT_GT (uitest::colourDistance (pixel (2.0f, tipY), cream), 100);

    // The first block's tip would start left of the timeline: it starts at 0.
    PointerDriver pointer (*timeline);
    pointer.move (bodyOf (0));
    EXPECT_LT (uitest::colourDistance (pixel (2.0f, tipY), cream), 30);

    // The last one's is pulled in to end at the right edge.
    pointer.move (bodyOf (31));
    EXPECT_LT (uitest::colourDistance (pixel (957.0f, tipY), cream), 30);
}
} // namespace

TEST_F (TimelineTest, WhilePlayingRepaintingTheChangedAreaGivesWhatAFullPaintDraws)
{
    // Each frame paints only changedArea over the previous frame's pixels,
    // as the window does; the result must be the full paint of that frame.
    for (int i = 0; i < 30; ++i)
        timeline->tick (1.0f / 30.0f);

    // The black ground matters because the timeline leaves parts transparent. Painting over old
    // pixels without it would let half-transparent colours build up from frame to frame.
    const auto fullPaint = [this]
    {
        juce::Image image (juce::Image::ARGB, timeline->getWidth(), timeline->getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        timeline->paint (g);
        return image;
    };
    auto shown = fullPaint();

    const int chords = (int) processor->progression.chords.size();
    const double beats = processor->progression.totalBeats;
    int partialFrames = 0;
    // Sixty playing frames reach beat 0.17 × 59 = 10.03, so the current chord changes along the
    // way. The eleven frames after that cover the vanishing play head and the fading glow.
    for (int frame = 0; frame <= 70; ++frame)
    {
        // The loop runs at about a sixth of a beat per frame, then stops.
        const bool playing = frame < 60;
        const double position = std::fmod (0.17 * frame, beats);
        processor->playPositionBeats = playing ? (float) position : -1.0f;
        int current = -1;
        // Ends on the last chord that starts at or before the position. When stopped the loop does
        // not run and the index stays −1.
        for (int i = 0; playing && i < chords; ++i)
            if (position >= processor->progression.chords[(size_t) i].start)
                current = i;
        processor->currentChordIndex = current;

        timeline->tick (1.0f / 30.0f);
        // Nothing is painted in such a frame, so the picture stays as it is and is compared again
        // at the next repaint.
        if (! timeline->needsRepaint)
            continue;
        if (timeline->changedArea.getBounds() != timeline->getLocalBounds())
            ++partialFrames;
        {
            juce::Graphics g (shown);
            // Holds both the black fill and the paint to the changed area. Anything that moved
            // outside it stays stale in the picture and turns up in the comparison.
            g.reduceClipRegion (timeline->changedArea);
            g.fillAll (juce::Colours::black);
            timeline->paint (g);
        }

        const auto difference = pixelDifference (shown, fullPaint());
        ASSERT_EQ (difference.count, 0) << "frame " << frame << ", within " << difference.where.toString() << ", repainted "
                                 << timeline->changedArea.getBounds().toString();
    }
    // A timeline that repainted itself whole in each frame would pass the pixel comparison too, so
    // this asks for more than 50 of the 71 frames to be partial.
    EXPECT_GT (partialFrames, 50) << "playing repaints only what changes";
}
