// The choice fields: where a segmented field's segments are hit, what a
// release selects, what the drop-downs show and offer (their menus walked,
// never shown), and that everything follows the parameter.

#include "ui/ControlTestSupport.h"
#include "ui/UiTestSupport.h"

#include "engine/ChordTokens.h"

namespace
{
using uitest::clickAt;
using uitest::EditorFixture;
using uitest::MenuCatcher;
using uitest::walkMenu;

class Fields : public EditorFixture
{
protected:
    // skipDailyCheck runs before openEditor, so that it is already in force while the editor is
    // being built.
    Fields()
    {
        uitest::skipDailyCheck();
        openEditor();
    }
};

TEST_F (Fields, SegmentAtSplitsTheBoxEvenly)
{
    struct Row
    {
        const char* what;
        float x, y;
        int lengthIndex; // the 160-wide "LENGTH (BARS)" field, 4 segments
        int flowIndex;   // the 340-wide "CHORD CHANGES" field, 5 segments, at x * 340 / 160
    };
    // The box covers 18 <= y < 50, and a segment owns its left edge but not its right one. At x =
    // 39.99 the length field gives 39.99 / 40, segment 0, while the flow field is asked at 84.98,
    // and 84.98 / 68 = 1.25 gives segment 1. Points outside give -1.
    const Row rows[] = {
        { "caption strip",                80.0f,  10.0f,  -1, -1 },
        { "just above the box",           80.0f,  17.99f, -1, -1 },
        { "top edge of the box",          80.0f,  18.0f,   2,  2 },
        { "left box edge, beside pills",   0.0f,  30.0f,   0,  0 },
        { "outer 4 px left of the pills",  3.0f,  30.0f,   0,  0 },
        { "last hit pixel on the right", 159.99f, 30.0f,   3,  4 },
        { "right edge (x = width)",      160.0f,  30.0f,  -1, -1 },
        { "left of the field",            -0.01f, 30.0f,  -1, -1 },
        { "bottom row of the box",        100.0f, 49.99f,  2,  3 },
        { "bottom edge (y = height)",     100.0f, 50.0f,  -1, -1 },
        { "just below a boundary",        39.99f, 30.0f,   0,  1 },
        { "on a boundary",                40.0f,  30.0f,   1,  1 },
    };

    auto& length = content().lengthSeg;
    auto& flow = content().flowSeg;
    // The expected indices are worked out for these two widths, so a layout change stops the test
    // here rather than failing row after row.
    ASSERT_EQ (length.getWidth(), 160);
    ASSERT_EQ (flow.getWidth(), 340);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        EXPECT_EQ (length.segmentAt ({ row.x, row.y }), row.lengthIndex);
        EXPECT_EQ (flow.segmentAt ({ row.x * 340.0f / 160.0f, row.y }), row.flowIndex);
    }

    // The flow field's own boundaries: 68 design pixels a segment.
    EXPECT_EQ (flow.segmentAt ({ 67.9f, 30.0f }), 0);
    EXPECT_EQ (flow.segmentAt ({ 68.0f, 30.0f }), 1);
    EXPECT_EQ (flow.segmentAt ({ 339.0f, 30.0f }), 4);
}

TEST_F (Fields, ReleaseOverASegmentSetsItAndNothingElseDoes)
{
    auto& length = content().lengthSeg;
    uitest::HostRecorder host (*processor);
    const auto bars = host.index (tv::ParamIds::bars);
    // The raw value is the index of the choice, not the number of bars: 0 is "2", 1 is "4" and 3
    // is "16".
    ASSERT_EQ ((int) processor->rawParam (tv::ParamIds::bars), 1); // "4"

    clickAt (length, { 80.0f, 8.0f }); // caption
    clickAt (length, { 80.0f, 60.0f }); // released below the field
    settle();
    EXPECT_EQ ((int) processor->rawParam (tv::ParamIds::bars), 1);
    // No gesture may have begun at all; comparing the value alone would miss a click that sent the
    // old value again.
    EXPECT_EQ (host.begins[bars], 0);

    clickAt (length, { 159.0f, 40.0f }); // far right: "16"
    settle();
    EXPECT_EQ ((int) processor->rawParam (tv::ParamIds::bars), 3);
    // 16 bars of 4 beats are 64 beats, which shows that the click reached the progression and not
    // just the parameter.
    EXPECT_EQ (processor->progression.totalBeats, 64.0);
    EXPECT_EQ (host.begins[bars], 1);
    EXPECT_EQ (host.ends[bars], 1);

    clickAt (length, { 1.0f, 40.0f }); // outer edge beside the first pill: "2"
    settle();
    EXPECT_EQ ((int) processor->rawParam (tv::ParamIds::bars), 0);

    // The already selected segment again: one more gesture, same value.
    clickAt (length, { 1.0f, 40.0f });
    settle();
    EXPECT_EQ ((int) processor->rawParam (tv::ParamIds::bars), 0);
    // Three gestures in total: to "16", to "2", and "2" once more.
    EXPECT_EQ (host.begins[bars], 3);
}

TEST_F (Fields, ClickingTheLitSegmentKeepsTheLocksAndEditedChords)
{
    // The lit segment sends the value it already shows; in a fresh or a
    // restored instance JUCE still calls the processor's listener for it.
    const auto lockTwoAndEditOne = [] (TalverenProcessor& p)
    {
        p.rerollChordAt (2);
        p.toggleLock (0);
        p.toggleLock (1);
    };
    lockTwoAndEditOne (*processor);
    juce::MemoryBlock block;
    processor->getStateInformation (block);

    // Aims at the pill of the current value and first asserts that the point really hits that
    // segment. An ASSERT here leaves only the lambda; the test itself runs on with the failure
    // recorded.
    const auto clickLit = [this] (tvui::Seg& seg, const char* id)
    {
        const auto centre = seg.pillBounds ((int) processor->rawParam (id)).getCentre();
        ASSERT_EQ (seg.segmentAt (centre), (int) processor->rawParam (id));
        clickAt (seg, centre);
        settle();
    };

    // The three histories differ in what came before the click: a state loaded into a new
    // processor, nothing but the locks and the reroll, or one earlier click on both fields.
    enum class Instance { restored, fresh, bothFieldsClickedOnce };
    const std::pair<Instance, const char*> instances[] = {
        { Instance::restored, "restored instance" },
        { Instance::fresh, "fresh instance" },
        { Instance::bothFieldsClickedOnce, "instance where both fields were clicked once" },
    };

    for (const auto& [instance, instanceName] : instances)
    {
        for (const auto* id : { tv::ParamIds::bars, tv::ParamIds::flow })
        {
            SCOPED_TRACE (juce::String (instanceName) + ", " + id);
            // The editor is closed before its processor is replaced, so that it does not refer to
            // a destroyed one. The segments are looked up after the new editor opens, as the old
            // references end with the old editor.
            closeEditor();
            processor = std::make_unique<TalverenProcessor>();
            openEditor();
            auto& seg = juce::String (id) == tv::ParamIds::bars ? content().lengthSeg : content().flowSeg;

            if (instance == Instance::restored)
            {
                processor->setStateInformation (block.getData(), (int) block.getSize());
            }
            else
            {
                if (instance == Instance::bothFieldsClickedOnce)
                {
                    // These clicks come before the locks and the reroll, so that they cannot
                    // disturb what is compared below.
                    clickLit (content().lengthSeg, tv::ParamIds::bars);
                    clickLit (content().flowSeg, tv::ParamIds::flow);
                }
                lockTwoAndEditOne (*processor);
            }
            settle();

            const auto value = processor->rawParam (id);
            const auto seed = processor->seed;
            const auto locks = processor->locks;
            const auto overrides = processor->overrides;
            // Without this check the test would pass if the setup had locked nothing, since two
            // empty sets of locks also match.
            ASSERT_EQ (std::count (locks.begin(), locks.end(), true), 2);

            clickLit (seg, id);
            EXPECT_EQ (processor->rawParam (id), value);
            EXPECT_EQ (processor->seed, seed);
            EXPECT_EQ (processor->locks, locks);
            EXPECT_EQ (processor->overrides, overrides);
        }
    }
}

TEST_F (Fields, HoverFollowsTheMouseOverSegments)
{
    auto& flow = content().flowSeg;
    // 150 / 68 = 2.2, so the point is in segment 2; at y = 5 it is over the caption, which counts
    // as no segment.
    flow.mouseMove (uitest::mouseAt (flow, { 150.0f, 30.0f }, { 150.0f, 30.0f }));
    EXPECT_EQ (flow.hover, 2);
    flow.mouseMove (uitest::mouseAt (flow, { 150.0f, 5.0f }, { 150.0f, 5.0f }));
    EXPECT_EQ (flow.hover, -1);
    // Puts the hover back on a segment first: it is -1 by now, and the exit would otherwise have
    // nothing to clear.
    flow.mouseMove (uitest::mouseAt (flow, { 10.0f, 30.0f }, { 10.0f, 30.0f }));
    flow.mouseExit (uitest::mouseAt (flow, { 10.0f, 30.0f }, { 10.0f, 30.0f }));
    EXPECT_EQ (flow.hover, -1);
}

/** How far a point of the field's picture is from the plain box colour:
    the selected segment shows the accent texture there. */
int distanceFromBox (tvui::Seg& seg, int segment)
{
    // At scale 1 a pixel of the picture is a unit of the component, so the pill's coordinates can
    // index it directly.
    const auto image = seg.createComponentSnapshot (seg.getLocalBounds(), false, 1.0f);
    const auto pill = seg.pillBounds (segment);
    // Inside the pill, left of the centred label and clear of its corners.
    const auto colour = image.getPixelAt ((int) pill.getX() + 3, (int) pill.getCentreY());
    return uitest::colourDistance (colour, seg.palette->panel);
}

TEST_F (Fields, SegmentsPaintWhatTheParameterHoldsNow)
{
    auto& length = content().lengthSeg;
    for (int i = 0; i < 2; ++i)
        editor->timerCallback(); // the accent texture is painted

    EXPECT_GT (distanceFromBox (length, 1), 40);
    EXPECT_LT (distanceFromBox (length, 3), 6);

    // Host automation: the next paint shows it, nothing is cached.
    uitest::hostSets (*processor, tv::ParamIds::bars, 1.0f);
    // 1.0 is normalised and picks the last of the four choices, index 3, so the accent moves from
    // segment 1 to segment 3 with no timer callback in between.
    EXPECT_LT (distanceFromBox (length, 1), 6);
    EXPECT_GT (distanceFromBox (length, 3), 40);
}

TEST_F (Fields, DropTextsForTheChoices)
{
    auto& key = content().keyDrop;
    auto& style = content().styleDrop;
    EXPECT_EQ (key.displayText (0), "RANDOM");
    // The field shows its own word for choice 0; the parameter's text for the same value is AUTO.
    EXPECT_EQ (processor->parameters.getParameter (tv::ParamIds::key)->getCurrentValueAsText(), "AUTO");
    EXPECT_EQ (key.displayText (1), "C MAJOR");
    EXPECT_EQ (key.displayText (2), "DB MAJOR");
    // Keys 1 to 12 are major and 13 to 24 minor, both rising by semitones from C: 24 is 13 + 11, B
    // minor.
    EXPECT_EQ (key.displayText (13), "C MINOR");
    EXPECT_EQ (key.displayText (24), "B MINOR");

    const char* styles[] = { "HOLD", "PULSE", "CHOPS", "STABS", "OFFBEAT", "ARP", "STRUM" };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (style.displayText (i), styles[i]);
    // An index out of range is clamped to the nearest end: -1 shows choice 0 and 9 shows choice 6.
    EXPECT_EQ (style.displayText (-1), "HOLD");
    EXPECT_EQ (style.displayText (9), "STRUM");
}

TEST_F (Fields, KeyMenuOffersRandomAndTwoSubMenus)
{
    for (const int current : { 0, 2, 14 })
    {
        SCOPED_TRACE ("key " + juce::String (current));
        setParam (tv::ParamIds::key, (float) current);
        const auto entries = walkMenu (content().keyDrop.buildMenu());

        ASSERT_EQ (entries.size(), 27u); // Random, 2 sub-menus, 24 keys
        EXPECT_EQ (entries[0].path, "Random");
        // Item ids are the choice index plus 1, because a JUCE menu reports 0 when it is
        // dismissed.
        EXPECT_EQ (entries[0].id, 1);
        EXPECT_TRUE (entries[1].subMenu);
        EXPECT_EQ (entries[1].path, "Major");
        EXPECT_FALSE (entries[1].ticked);
        EXPECT_EQ (entries[2].path, "Major/C major");
        EXPECT_EQ (entries[2].id, 2);
        EXPECT_EQ (entries[3].path, "Major/Db major");
        EXPECT_EQ (entries[14].path, "Minor");
        EXPECT_TRUE (entries[14].subMenu);
        EXPECT_FALSE (entries[14].ticked);
        EXPECT_EQ (entries[15].path, "Minor/C minor");
        EXPECT_EQ (entries[15].id, 14);
        EXPECT_EQ (entries[26].path, "Minor/B minor");
        EXPECT_EQ (entries[26].id, 25);

        const auto names = tv::keyChoiceNames();
        for (const auto& e : entries)
        {
            if (e.subMenu)
                continue;
            EXPECT_EQ (e.ticked, e.id == current + 1) << e.path;
            // Random is left out, since the parameter has a different name for it. The other paths
            // carry the sub-menu's name in front, hence endsWith.
            if (e.id > 1)
            {
                EXPECT_TRUE (e.path.endsWith (names[e.id - 1])) << e.path;
            }
        }
    }
}

TEST_F (Fields, StyleMenuNamesAndDescribesEachStyle)
{
    setParam (tv::ParamIds::rhythm, 2.0f);
    const auto entries = walkMenu (content().styleDrop.buildMenu());
    const char* texts[] = { "HOLD   \xe2\x80\x94  sustained chords",        "PULSE   \xe2\x80\x94  straight 8ths",
                            "CHOPS   \xe2\x80\x94  future bass 3-3-2 chops", "STABS   \xe2\x80\x94  halftime riddim stabs",
                            "OFFBEAT   \xe2\x80\x94  offbeat skank",         "ARP   \xe2\x80\x94  16th arpeggio",
                            "STRUM   \xe2\x80\x94  soft strum" };
    ASSERT_EQ (entries.size(), 7u);
    for (int i = 0; i < 7; ++i)
    {
        // The texts hold UTF-8 bytes outside ASCII, so they go through CharPointer_UTF8;
        // juce::String's plain char constructor expects ASCII.
        EXPECT_EQ (entries[(size_t) i].path, juce::String (juce::CharPointer_UTF8 (texts[i])));
        EXPECT_EQ (entries[(size_t) i].id, i + 1);
        EXPECT_EQ (entries[(size_t) i].ticked, i == 2);
    }
}

TEST_F (Fields, DropReleaseOpensTheMenuAndAPickSetsTheParameter)
{
    MenuCatcher menus;
    uitest::HostRecorder host (*processor);
    auto& key = content().keyDrop;
    const auto keyIndex = host.index (tv::ParamIds::key);

    clickAt (key, { 60.0f, 5.0f }); // anywhere on the field, the caption too
    ASSERT_EQ (menus.shown, 1);
    EXPECT_EQ (menus.lastTarget, &key);
    EXPECT_EQ (walkMenu (menus.lastMenu).size(), 27u);

    // An answer of 0 must not even begin a gesture, as the count of begins shows.
    menus.choose (0); // dismissed
    settle();
    EXPECT_EQ ((int) processor->rawParam (tv::ParamIds::key), 0);
    EXPECT_EQ (host.begins[keyIndex], 0);

    clickAt (key, { 60.0f, 30.0f });
    // Id 16 is choice 15, and 15 = 13 + 2 is the minor key two semitones above C.
    menus.choose (16); // "D minor"
    settle();
    EXPECT_EQ ((int) processor->rawParam (tv::ParamIds::key), 15);
    EXPECT_EQ (host.begins[keyIndex], 1);

    // The ticked item again: one gesture, no change.
    clickAt (key, { 60.0f, 30.0f });
    menus.choose (16);
    settle();
    EXPECT_EQ ((int) processor->rawParam (tv::ParamIds::key), 15);
    EXPECT_EQ (host.begins[keyIndex], 2);
    EXPECT_EQ (host.ends[keyIndex], 2);

    clickAt (key, { 60.0f, 30.0f });
    menus.choose (1); // "Random"
    settle();
    EXPECT_EQ ((int) processor->rawParam (tv::ParamIds::key), 0);

    auto& style = content().styleDrop;
    clickAt (style, { 80.0f, 30.0f });
    EXPECT_EQ (menus.lastTarget, &style);
    menus.choose (6); // "ARP"
    settle();
    EXPECT_EQ ((int) processor->rawParam (tv::ParamIds::rhythm), 5);
}

TEST_F (Fields, AMenuAnsweredAfterTheWindowClosedChangesNothing)
{
    MenuCatcher menus;
    clickAt (content().styleDrop, { 80.0f, 30.0f });
    ASSERT_EQ (menus.shown, 1);

    // The menu is still unanswered when the window goes. Its answer, id 4, would select choice 3;
    // the parameter has to stay at 0.
    closeEditor();
    menus.choose (4);
    settle();
    EXPECT_EQ ((int) processor->rawParam (tv::ParamIds::rhythm), 0);
}
} // namespace
