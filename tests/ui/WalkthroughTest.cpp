// One session at the real editor of an in-process processor, driven by
// synthetic mouse events through the window as a producer would use it:
// after every step the processor's state (progression, locks, parameters,
// history) is checked; the final window is written to
// ui-snapshots/walkthrough.png.

#include "ui/ActionTestSupport.h"

namespace
{
using uitest::PointerDriver;

class Walkthrough : public uitest::ControlsFixture
{
protected:
    Walkthrough() : pointer (openEditor (1.0f)) {}

    /** What the window does between two gestures: the asynchronous update
        runs and a few frames pass. */
    void frames (int n = 3)
    {
        settle();
        tick (n);
    }

    void clickOn (juce::Component& c, juce::Point<float> local)
    {
        pointer.click (pointer.pointIn (c, local));
        frames();
    }

    void clickOn (juce::Component& c) { clickOn (c, c.getLocalBounds().toFloat().getCentre()); }

    /** Drags the timeline's chord from onto chord to (indices). */
    void dragChord (int from, int to, juce::ModifierKeys mods = {})
    {
        auto& t = content().timeline;
        const auto a = t.chordRect (from), b = t.chordRect (to);
        pointer.press (pointer.pointIn (t, { a.getX() + 14.0f, a.getBottom() - 24.0f }));
        pointer.dragTo (pointer.pointIn (t, { b.getX() + 14.0f, b.getBottom() - 24.0f }), 10, mods);
        pointer.release (pointer.pointIn (t, { b.getX() + 14.0f, b.getBottom() - 24.0f }), mods);
        frames();
    }

    void dragBy (juce::Component& c, juce::Point<float> fromLocal, juce::Point<float> delta)
    {
        const auto from = pointer.pointIn (c, fromLocal);
        pointer.press (from);
        pointer.dragTo (from + delta, 10);
        pointer.release (from + delta);
        frames();
    }

    float param (const char* id) const { return processor->rawParam (id); }
    int choice (const char* id) const { return (int) processor->rawParam (id); }
    size_t historySize() const { return processor->history.size(); }
    bool locked (size_t i) const { return i < processor->locks.size() && processor->locks[i]; }

    PointerDriver pointer;
};

TEST_F (Walkthrough, AProducerSession)
{
    auto& c = content();
    auto& timeline = c.timeline;

    // Pick a mood: DREAMY.
    clickOn (c.moodBand, { 125.0f * 2 + 62.0f, 64.0f });
    ASSERT_EQ (choice (tv::ParamIds::mood), 2);
    EXPECT_EQ (processor->progression.mood, 2);
    EXPECT_EQ (historySize(), 1u);
    EXPECT_TRUE (c.undoBtn.enabled);
    ASSERT_EQ (processor->progression.chords.size(), 4u);

    // NEW CHORDS.
    const int seedBefore = processor->seed;
    clickOn (c.newChordsBtn);
    EXPECT_NE (processor->seed, seedBefore);
    EXPECT_EQ (choice (tv::ParamIds::mood), 2);
    EXPECT_EQ (historySize(), 2u);

    // Drag chord 1 onto chord 2: they change places.
    auto names = chordNames();
    dragChord (0, 1);
    EXPECT_EQ (chordNames()[0], names[1]);
    EXPECT_EQ (chordNames()[1], names[0]);
    EXPECT_EQ (historySize(), 3u);

    // Alt-drag chord 3 onto chord 4: a copy.
    names = chordNames();
    dragChord (2, 3, juce::ModifierKeys (juce::ModifierKeys::altModifier));
    EXPECT_EQ (chordNames()[2], names[2]);
    EXPECT_EQ (chordNames()[3], names[2]);
    EXPECT_EQ (chordNames()[0], names[0]);
    EXPECT_EQ (historySize(), 4u);

    // Reroll chord 2 on its badge.
    names = chordNames();
    clickOn (timeline, timeline.rerollZone (1).getCentre());
    EXPECT_EQ (historySize(), 5u);
    ASSERT_GT (processor->overrides.size(), 1u);
    EXPECT_FALSE (processor->overrides[1].isEmpty());
    EXPECT_EQ (chordNames()[0], names[0]);
    EXPECT_EQ (processor->auditionRequest.load(), 1); // the new chord is heard

    // Lock chord 1.
    clickOn (timeline, timeline.lockZone (0).getCentre());
    EXPECT_TRUE (locked (0));
    EXPECT_EQ (historySize(), 5u);

    // NEW CHORDS again: the locked chord holds, the others change.
    const auto beforeNewChords = chordNames();
    clickOn (c.newChordsBtn);
    EXPECT_EQ (chordNames()[0], beforeNewChords[0]);
    EXPECT_NE (chordNames(), beforeNewChords);
    EXPECT_TRUE (locked (0));
    EXPECT_EQ (historySize(), 6u);

    // UNDO.
    clickOn (c.undoBtn);
    EXPECT_EQ (chordNames(), beforeNewChords);
    EXPECT_TRUE (locked (0));
    EXPECT_EQ (historySize(), 5u);

    // KEY: C major from the menu.
    clickOn (c.keyDrop);
    ASSERT_EQ (menus.lastTarget, &c.keyDrop);
    menus.choose (2);
    frames();
    EXPECT_EQ (choice (tv::ParamIds::key), 1);
    // A minor progression keeps its mode and plays in the relative key.
    const auto& key = processor->progression;
    EXPECT_TRUE ((key.tonic == 0 && ! key.minor) || (key.tonic == 9 && key.minor)) << key.keyName;
    EXPECT_EQ (processor->lockTonic, -1);

    // LENGTH: 8 bars (locks and overrides go).
    clickOn (c.lengthSeg, c.lengthSeg.pillBounds (2).getCentre());
    EXPECT_EQ (choice (tv::ParamIds::bars), 2);
    EXPECT_EQ (processor->progression.totalBeats, 32.0);
    EXPECT_FALSE (locked (0));
    EXPECT_EQ (choice (tv::ParamIds::key), 1);

    // CHORD CHANGES: a chord every half bar.
    clickOn (c.flowSeg, c.flowSeg.pillBounds (1).getCentre());
    EXPECT_EQ (choice (tv::ParamIds::flow), 1);
    EXPECT_GE (processor->progression.chords.size(), 16u);
    EXPECT_EQ (timeline.seenGeneration, processor->generationCounter);
    EXPECT_EQ (timeline.glow.size(), processor->progression.chords.size());

    // STYLE: the third style.
    clickOn (c.styleDrop);
    ASSERT_EQ (menus.lastTarget, &c.styleDrop);
    menus.choose (3);
    frames();
    EXPECT_EQ (choice (tv::ParamIds::rhythm), 2);
    EXPECT_EQ (timeline.noteCache.size(), processor->currentNotes().size());

    // SPICE: dragged up from the left of the track.
    const float spiceBefore = param (tv::ParamIds::spice);
    dragBy (c.spice, { 20.0f, 35.0f }, { 110.0f, 0.0f });
    EXPECT_GT (param (tv::ParamIds::spice), juce::jmax (spiceBefore, 0.7f));
    EXPECT_EQ (processor->progression.chords.size(), timeline.glow.size());

    // A preset: the next one.
    const int presetBefore = choice (tv::ParamIds::preset);
    clickOn (c.presetBrowser,
             tvui::PresetBrowser::nextBounds ((float) c.presetBrowser.getWidth()).getCentre());
    EXPECT_EQ (choice (tv::ParamIds::preset), (presetBefore + 1) % 15);

    // Each knob, dragged up from below half its range, down from above.
    for (auto& knob : c.knobs)
    {
        const double before = knob->getValue();
        const bool up = knob->valueToProportionOfLength (before) < 0.5;
        dragBy (*knob, { 43.0f, 50.0f }, { 0.0f, up ? -44.0f : 44.0f });
        EXPECT_EQ (knob->getValue() > before, up) << "knob at x " << knob->getX();
        EXPECT_NE (knob->getValue(), before) << "knob at x " << knob->getX();
    }
    const std::pair<const char*, size_t> knobIds[] = {
        { tv::ParamIds::tone, 0 }, { tv::ParamIds::detune, 1 }, { tv::ParamIds::ott, 2 },
        { tv::ParamIds::pump, 3 }, { tv::ParamIds::reverb, 4 }, { tv::ParamIds::delay, 5 },
        { tv::ParamIds::volume, 6 },
    };
    for (const auto& [id, index] : knobIds)
        EXPECT_NEAR (param (id), (float) c.knobs[index]->getValue(), 1e-4f) << id;

    // MELODY on and off, then a new melody (which switches it on).
    const bool melodyBefore = choice (tv::ParamIds::melody) != 0;
    clickOn (c.melodyBtn);
    EXPECT_EQ (choice (tv::ParamIds::melody) != 0, ! melodyBefore);
    EXPECT_EQ (c.melodyBtn.active, ! melodyBefore);
    clickOn (c.melodyBtn);
    EXPECT_EQ (choice (tv::ParamIds::melody) != 0, melodyBefore);

    const int melSeedBefore = processor->melSeed;
    const auto historyBefore = historySize();
    clickOn (c.newMelodyBtn);
    EXPECT_NE (processor->melSeed, melSeedBefore);
    EXPECT_NE (choice (tv::ParamIds::melody), 0);
    EXPECT_TRUE (c.melodyBtn.active);
    EXPECT_EQ (historySize(), historyBefore); // melodies are not part of the history

    bool hasMelody = false;
    for (const auto& e : timeline.noteCache)
        hasMelody = hasMelody || e.isMelody;
    EXPECT_TRUE (hasMelody);

    // The window at the end of the session.
    tick (30);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    uitest::writePng (image, "walkthrough.png");
    EXPECT_EQ (image.getWidth(), 1040);
    EXPECT_EQ (image.getHeight(), 720);
}
} // namespace
