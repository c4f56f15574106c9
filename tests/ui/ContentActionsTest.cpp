// The content's button handlers, the scale menu, the piano-roll callout and
// the scale toast, and the MIDI click and drag up to the desktop seams.

#include "ui/ActionTestSupport.h"

namespace
{
using uitest::ControlsFixture;
using uitest::PointerDriver;

class ContentActionsTest : public ControlsFixture
{
protected:
    explicit ContentActionsTest (bool withFlStudio = false) : ControlsFixture (withFlStudio) {}

    // The click enters at the content and lands on whatever lies at c's centre, so c has to be
    // visible and not covered by another component.
    void clickOn (juce::Component& c, juce::ModifierKeys mods = {})
    {
        PointerDriver pointer (content());
        pointer.click (pointer.centreOf (c), mods);
    }

    // Draws the whole content, children included, on each call; coordinates are design pixels
    // whatever the window's scale.
    juce::Colour pixel (float x, float y) { return snapshot().getPixelAt ((int) x, (int) y); }

    /** The two notices alone (what the content paints over its children),
        on a transparent image, at a design-pixel point. */
    juce::Colour noticesAt (juce::Point<float> p)
    {
        // The image starts cleared, so the alpha read back is the notice's own opacity: 255 when
        // fully shown, 0 when absent.
        juce::Image image (juce::Image::ARGB, tvui::Content::designWidth, tvui::Content::designHeight, true);
        {
            juce::Graphics g (image);
            content().paintOverChildren (g);
        }
        return image.getPixelAt ((int) p.x, (int) p.y);
    }
};

/** The same, with FL Studio's settings folder in the scratch home. */
class ContentActionsFlTest : public ContentActionsTest
{
protected:
    ContentActionsFlTest() : ContentActionsTest (true) {}
};

/** The note-ons of a MIDI file read back. */
int noteOnsIn (const juce::File& file)
{
    // A file that can't be read gives -1, which no number of notes can equal, so the callers'
    // comparison fails instead of passing on an empty result.
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    if (! in.openedOk() || ! midi.readFrom (in))
        return -1;

    // Adds up all tracks. isNoteOn leaves out note-ons of velocity 0, which MIDI treats as
    // note-offs.
    int count = 0;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* e : *midi.getTrack (t))
            count += e->message.isNoteOn() ? 1 : 0;
    return count;
}

TEST_F (ContentActionsTest, ScaleMenuItemsIdsAndTicks)
{
    openEditor (1.0f);

    // ticked is the ID of the one item expected to carry the tick. 0 is the ID of no item, so at
    // 0.8, which is not on offer, every item must be unticked.
    struct Case { float scale; int ticked; };
    for (const auto& c : { Case { 1.0f, 100 }, Case { 0.5f, 50 }, Case { 0.75f, 75 }, Case { 1.25f, 125 },
                           Case { 0.8f, 0 } })
    {
        // Setting the field alone leaves the window as it is; the menu is built afresh for each
        // case and has to read the scale then.
        processor->uiScale = c.scale;
        const auto menu = content().makeScaleMenu();

        juce::Array<int> ids;
        juce::StringArray texts;
        juce::PopupMenu::MenuItemIterator it (menu);
        while (it.next())
        {
            const auto& item = it.getItem();
            ids.add (item.itemID);
            texts.add (item.text);
            EXPECT_TRUE (item.isEnabled);
            EXPECT_EQ (item.isTicked, item.itemID == c.ticked) << "scale " << c.scale << ", item " << item.itemID;
        }

        // The checks in the loop would pass on an empty menu; comparing the collected lists also
        // catches a missing, extra or reordered item.
        EXPECT_EQ (ids, juce::Array<int> ({ 50, 75, 100, 125 }));
        EXPECT_EQ (texts, juce::StringArray ({ "50 %", "75 %", "100 %", "125 %" }));
    }
}

TEST_F (ContentActionsTest, ScaleButtonOpensTheMenuAtItAndAChoiceResizesTheWindow)
{
    openEditor (1.0f);
    clickOn (content().scaleBtn);
    ASSERT_EQ (menus.shown, 1);
    EXPECT_EQ (menus.lastTarget, &content().scaleBtn);

    menus.choose (0); // dismissed
    EXPECT_EQ (editor->getWidth(), 1040);
    EXPECT_EQ (processor->uiScale, 1.0f);

    clickOn (content().scaleBtn);
    menus.choose (125);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1300, 900));
    EXPECT_EQ (processor->uiScale, 1.25f);
    EXPECT_EQ (tv::readSetting ("scale"), "1.25");
    EXPECT_EQ (content().renderScale, 2.5f);
    // The button's label is brought up to date by the tick, so one frame has to run before it is
    // read.
    tick();
    EXPECT_EQ (content().scaleBtn.label, juce::String (juce::CharPointer_UTF8 ("125%  \xe2\x96\xbe")));
}

TEST_F (ContentActionsTest, InsideFlTheScaleIsStoredAndTheToastAsksToReopen)
{
    processor->insideFlWrapper = true;
    openEditor (1.0f);
    const juce::Point<float> inToast (760.0f, 55.0f); // inside the toast (720, 52, 300, 30), above its text

    clickOn (content().scaleBtn);
    menus.choose (75);
    EXPECT_EQ (editor->getWidth(), 1040); // the window keeps its size
    EXPECT_EQ (processor->uiScale, 0.75f);
    EXPECT_EQ (tv::readSetting ("scale"), "0.75");
    EXPECT_FLOAT_EQ (content().scaleToast, 5.0f);
    uitest::writePng (snapshot(), "scale-toast.png");

    auto toast = noticesAt (inToast);
    EXPECT_EQ (toast.getAlpha(), 255);
    EXPECT_LT (uitest::colourDistance (toast, content().palette.panel), 4);
    // Both points lie just outside the box: 715 is left of its edge at 720, and 85 is below its
    // bottom at 52 + 30 = 82.
    EXPECT_EQ (noticesAt ({ 715.0f, 55.0f }).getAlpha(), 0);
    EXPECT_EQ (noticesAt ({ 760.0f, 85.0f }).getAlpha(), 0);

    // Fading during its last second, gone after five.
    tick (135); // 4.5 s
    // 135 frames leave 0.5 s of the 5, half of the fading second, so alpha is about 0.5 × 255 =
    // 128.
    EXPECT_NEAR (noticesAt (inToast).getAlpha(), 128, 4);
    // 16 frames take 0.533 s, more than the 0.5 s left, so the exact 0 below shows that the
    // countdown stops there and does not go negative.
    tick (16);
    EXPECT_EQ (content().scaleToast, 0.0f);
    EXPECT_EQ (noticesAt (inToast).getAlpha(), 0);
}

TEST_F (ContentActionsTest, PianoRollCalloutShowsFadesAndRestarts)
{
    openEditor (1.0f);
    auto& c = content();
    EXPECT_EQ (c.pianoRollCalloutBox(), juce::Rectangle<float> (670.0f, 388.0f, 330.0f, 78.0f));

    const auto inside = juce::Point<float> (673.0f, 430.0f);     // left margin of the card
    // The card starts at y = 388, so at y = 384 only the arrow can colour the pixel.
    const auto arrowTip = juce::Point<float> (930.0f, 384.0f);   // inside the arrow, tip at (930, 381)
    const auto backdrop = pixel (inside.x, inside.y);
    const auto cream = c.palette.text;

    clickOn (c.pianoRollBtn);
    EXPECT_EQ (c.lastInsertCount, 0); // no writer in the VST3 build
    EXPECT_FLOAT_EQ (c.pianoRollCallout, 6.0f);
    EXPECT_LT (uitest::colourDistance (pixel (inside.x, inside.y), cream), 12);
    EXPECT_LT (uitest::colourDistance (pixel (arrowTip.x, arrowTip.y), cream), 12);
    uitest::writePng (snapshot(), "piano-roll-callout.png");

    // A second click restarts it.
    tick (60);
    // Two of the six seconds have run off, so reading 6 again shows the restart.
    clickOn (c.pianoRollBtn);
    EXPECT_FLOAT_EQ (c.pianoRollCallout, 6.0f);

    // Fades during its last half second: at 0.25 s left it is half drawn.
    tick (165);
    EXPECT_NEAR (c.pianoRollCallout, 0.5f, 0.01f);
    EXPECT_EQ (noticesAt (inside).getAlpha(), 255);
    // 8 frames take off 0.267 s and leave 0.233 s; opacity is that over 0.5 s, so alpha is about
    // 0.467 × 255 = 119.
    tick (8);
    EXPECT_NEAR (c.pianoRollCallout, 0.2333f, 0.01f);
    EXPECT_NEAR (noticesAt (inside).getAlpha(), 119, 4); // 2 × 0.233 of full
    const auto fading = pixel (inside.x, inside.y);
    // Far from both end colours: the card is neither still solid nor already gone, but blended
    // with what lies under it.
    EXPECT_GT (uitest::colourDistance (fading, cream), 60);
    EXPECT_GT (uitest::colourDistance (fading, backdrop), 60);

    tick (8);
    EXPECT_EQ (c.pianoRollCallout, 0.0f);
    EXPECT_LT (uitest::colourDistance (pixel (inside.x, inside.y), backdrop), 12);
}

TEST_F (ContentActionsFlTest, PianoRollWritesTheFilesAndInsertsOrOpensTheLab)
{
    openEditor (1.0f);
    auto& c = content();
    const auto exchange = folders.pianoRollFolder().getChildFile ("talveren_chords.txt");

    // writerResult is what the writer returns, callout the seconds expected straight after the
    // click. The rows share one editor and depend on their order: the 6.0 in the Alt row is
    // carried over from the row before, and the last row clears it.
    struct Case { const char* what; int writerResult; bool alt; float callout; bool lab; };
    const Case cases[] = {
        { "notes inserted", 12, false, 0.0f, false },
        { "writer may not call the host", -2, false, 6.0f, false },
        { "no notes", 0, false, 6.0f, false },
        { "Alt opens the Insert Lab", 12, true, 6.0f, true }, // the running callout is left alone
        { "inserted again: the callout goes", 3, false, 0.0f, false },
    };

    std::vector<tv::NoteEv> seen;
    for (const auto& k : cases)
    {
        c.insertLab.setVisible (false); // it covers the window, as the user would close it
        // Removed so that finding the file after the click proves that this click wrote it.
        exchange.deleteFile();
        seen.clear();
        processor->pianoRollWriter = [&] (const std::vector<tv::NoteEv>& notes)
        {
            seen = notes;
            return k.writerResult;
        };
        // Alt reaches the content through the replaced altHeld seam, so clickOn needs no modifier
        // keys.
        altHeld = k.alt;

        clickOn (c.pianoRollBtn);

        EXPECT_TRUE (exchange.existsAsFile()) << k.what;
        // The writer gets notes in each row but the Alt one, the "no notes" row included: there
        // only the returned 0 says that nothing was inserted.
        EXPECT_EQ (seen.empty(), k.alt) << k.what;
        if (! k.alt)
        {
            EXPECT_EQ (c.lastInsertCount, k.writerResult) << k.what;
        }
        EXPECT_FLOAT_EQ (c.pianoRollCallout, k.callout) << k.what;
        EXPECT_EQ (c.insertLab.isVisible(), k.lab) << k.what;
        if (k.lab)
        {
            // JUCE paints children in index order, so the last one lies on top.
            EXPECT_EQ (c.getIndexOfChildComponent (&c.insertLab), c.getNumChildComponents() - 1) << "in front";
        }
    }
}

TEST_F (ContentActionsTest, MidiClickSavesAndRevealsTheFile)
{
    openEditor (1.0f);
    clickOn (content().midiBtn);

    ASSERT_EQ (revealedFiles.size(), 1);
    const juce::File saved (revealedFiles[0]);
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_EQ (saved.getParentDirectory(), folders.documents().getChildFile ("TALVEREN"));
    EXPECT_EQ (noteOnsIn (saved), (int) processor->currentNotes().size());
    EXPECT_TRUE (draggedFiles.isEmpty());

    // A second save goes to a free name beside the first.
    clickOn (content().midiBtn);
    ASSERT_EQ (revealedFiles.size(), 2);
    EXPECT_NE (revealedFiles[1], revealedFiles[0]);
}

TEST_F (ContentActionsTest, MidiDragHandsTheTemporaryFileToTheDesktopOnce)
{
    openEditor (1.0f);
    auto& midi = content().midiBtn;
    PointerDriver pointer (content());
    const auto from = pointer.centreOf (midi);

    // The moves step over the drag threshold: 6 pixels start nothing, 7 start the drag, and the
    // long move after that must not start a second one.
    pointer.press (from);
    pointer.drag (from + juce::Point<float> (6.0f, 0.0f));
    EXPECT_TRUE (draggedFiles.isEmpty()); // 6 pixels is not yet a drag
    pointer.drag (from + juce::Point<float> (7.0f, 0.0f));
    pointer.drag (from + juce::Point<float> (40.0f, 30.0f));
    // The pointer comes back onto the button before letting go, so only the drag already begun can
    // keep this release from counting as a click.
    pointer.release (from + juce::Point<float> (2.0f, 0.0f));

    ASSERT_EQ (draggedFiles.size(), 1);
    EXPECT_EQ (dragSource, &midi);
    EXPECT_TRUE (revealedFiles.isEmpty()); // the release after a drag is no click

    const juce::File dragged (draggedFiles[0]);
    EXPECT_TRUE (dragged.existsAsFile());
    EXPECT_EQ (dragged.getParentDirectory(), folders.temp().getChildFile ("TALVEREN"));
    EXPECT_EQ (dragged.getFileName(), juce::File::createLegalFileName (processor->midiFileName()) + ".mid");
    EXPECT_EQ (noteOnsIn (dragged), (int) processor->currentNotes().size());
}

TEST_F (ContentActionsTest, AFailedMidiExportDragsNothing)
{
    openEditor (1.0f);

    // A file where the export folder should be: nothing can be written.
    folders.temp().getChildFile ("TALVEREN").replaceWithText ("in the way");
    folders.documents().createDirectory();
    // Both export targets are now blocked: dragging writes under the temporary folder, clicking
    // under the documents folder.
    folders.documents().getChildFile ("TALVEREN").replaceWithText ("in the way");

    PointerDriver pointer (content());
    const auto from = pointer.centreOf (content().midiBtn);
    pointer.dragAndDrop (from, from + juce::Point<float> (30.0f, 0.0f));
    EXPECT_TRUE (draggedFiles.isEmpty());

    // The click still asks for the returned file, which does not exist.
    clickOn (content().midiBtn);
    ASSERT_EQ (revealedFiles.size(), 1);
    EXPECT_TRUE (revealedFiles[0].isEmpty() || ! juce::File (revealedFiles[0]).existsAsFile());
}

TEST_F (ContentActionsTest, MelodyPlayNewChordsUndoAndNewMelody)
{
    openEditor (1.0f);
    auto& c = content();

    // Read rather than assumed, so the two clicks must flip the state and bring it back from
    // either start.
    const bool melodyWasOn = (int) processor->rawParam (tv::ParamIds::melody) != 0;
    clickOn (c.melodyBtn);
    // settle comes before tick: the parameter change has to be in place when the tick copies it to
    // the button's active flag.
    settle();
    tick();
    EXPECT_EQ ((int) processor->rawParam (tv::ParamIds::melody) != 0, ! melodyWasOn);
    EXPECT_EQ (c.melodyBtn.active, ! melodyWasOn);
    clickOn (c.melodyBtn);
    settle();
    tick();
    EXPECT_EQ (c.melodyBtn.active, melodyWasOn);

    clickOn (c.playBtn);
    EXPECT_TRUE (processor->previewPlaying.load());
    tick();
    EXPECT_EQ (c.playBtn.label, "STOP");
    clickOn (c.playBtn);
    EXPECT_FALSE (processor->previewPlaying.load());

    // Names and seed are both kept, since undo has to bring back the two together.
    const auto before = chordNames();
    const int seedBefore = processor->seed;
    clickOn (c.newChordsBtn);
    EXPECT_EQ (processor->history.size(), 1u);
    EXPECT_NE (processor->seed, seedBefore);
    tick();
    EXPECT_TRUE (c.undoBtn.enabled);

    clickOn (c.undoBtn);
    EXPECT_EQ (processor->seed, seedBefore);
    EXPECT_EQ (chordNames(), before);
    tick();
    // The one history entry has been used up, so the next tick disables the button again.
    EXPECT_FALSE (c.undoBtn.enabled);

    const int melSeedBefore = processor->melSeed;
    clickOn (c.newMelodyBtn);
    settle();
    EXPECT_NE (processor->melSeed, melSeedBefore);
    // Melody must be on after asking for a new one, whatever its state was before the click.
    EXPECT_NE ((int) processor->rawParam (tv::ParamIds::melody), 0);
}

TEST_F (ContentActionsTest, AboutOpensThePanelInFront)
{
    openEditor (1.0f);
    auto& c = content();
    EXPECT_FALSE (c.aboutPanel.isVisible());
    clickOn (c.aboutBtn);
    EXPECT_TRUE (c.aboutPanel.isVisible());
    // At opening the About button is the last child, above the panel, so making the panel visible
    // is not enough: it has to be raised as well.
    EXPECT_GT (c.getIndexOfChildComponent (&c.aboutPanel), c.getIndexOfChildComponent (&c.aboutBtn));
}
} // namespace
