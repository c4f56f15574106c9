// The preset browser: what each part of it does on a release (tabs, step
// buttons with wrap-around, the gaps that do nothing) and its menu of every
// preset by category, walked without being shown.

#include "ui/ControlTestSupport.h"
#include "ui/UiTestSupport.h"

#include "sound/SynthPreset.h"

namespace
{
using tvui::PresetBrowser;
using uitest::clickAt;
using uitest::EditorFixture;
using uitest::MenuCatcher;

// Drives the preset browser inside a full editor with simulated clicks and reads the outcome from
// the processor's raw preset parameter. start() puts a known preset in place, the click goes to a
// point in the browser's own coordinates, and settle() lets the change come through before the
// parameter is read again. The menu is tested twice over: walkMenu() lists the entries of
// buildMenu() without showing it, and MenuCatcher stands in for the shown menu so that a test can
// choose an item by its id.
class Presets : public EditorFixture
{
protected:
    Presets()
    {
        uitest::skipDailyCheck();
        openEditor();
    }

    PresetBrowser& browser() { return content().presetBrowser; }
    int preset() const { return (int) processor->rawParam (tv::ParamIds::preset); }

    // The ASSERT leaves only this helper, not the test that called it, so after a failed start the
    // test still goes on to its click.
    void start (int p)
    {
        processor->loadPreset (p);
        settle();
        ASSERT_EQ (preset(), p);
    }
};

TEST (PresetAreas, AtTheDesignWidth)
{
    // The name box takes what the two step buttons leave, with a gap of 6 pixels on either side:
    // 330 − 2 × (34 + 6) = 250.
    EXPECT_EQ (PresetBrowser::nameBoxBounds (330.0f), juce::Rectangle<float> (40.0f, 54.0f, 250.0f, 36.0f));
    EXPECT_EQ (PresetBrowser::nextBounds (330.0f), juce::Rectangle<float> (296.0f, 54.0f, 34.0f, 36.0f));
    EXPECT_EQ (PresetBrowser::previousBounds(), juce::Rectangle<float> (0.0f, 54.0f, 34.0f, 36.0f));
    // A tab begins 14 pixels after the previous one ends: 62 + 14 = 76, 134 + 14 = 148, 200 + 14 =
    // 214.
    const float lefts[] = { 0.0f, 76.0f, 148.0f, 214.0f };
    const float widths[] = { 62.0f, 58.0f, 52.0f, 86.0f };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (PresetBrowser::tabBounds (i), juce::Rectangle<float> (lefts[i], 20.0f, widths[i], 22.0f));
}

TEST_F (Presets, ReleasesOnEachArea)
{
    ASSERT_EQ (browser().getWidth(), 330);
    struct Row
    {
        const char* what;
        float x, y;
        int from, expected; // expected -1: unchanged
    };
    // A tab loads the first preset of its category whichever preset was active, so 0, 5, 9 and 12
    // are where the categories start.
    const Row rows[] = {
        { "previous wraps from the first",   17.0f,  72.0f,  0, 14 },
        { "next wraps from the last",       313.0f,  72.0f, 14,  0 },
        { "previous",                         1.0f,  55.0f,  5,  4 },
        { "next, its last pixel",           329.9f,  89.9f,  5,  6 },
        { "LEADS tab from Soft Sine Lead",  174.0f,  31.0f, 11,  9 },
        { "active tab re-selects the first", 30.0f,  31.0f,  3,  0 },
        { "PLUCKS tab",                      76.0f,  20.0f,  0,  5 },
        { "KEYS & PADS tab, last pixel",    299.9f,  41.9f,  0, 12 },
        { "gap between two tabs",            68.0f,  31.0f,  3, -1 },
        { "caption",                         20.0f,   7.0f,  3, -1 },
        { "gap before the name box",         37.0f,  72.0f,  3, -1 },
        { "gap after the name box",         293.0f,  72.0f,  3, -1 },
        { "below the tabs",                  30.0f,  47.0f,  3, -1 },
        { "next's right edge (x = 330)",    330.0f,  72.0f,  3, -1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        start (row.from);
        clickAt (browser(), { row.x, row.y });
        settle();
        EXPECT_EQ (preset(), row.expected < 0 ? row.from : row.expected);
    }
}

TEST_F (Presets, MenuListsEveryPresetUnderItsCategory)
{
    // Preset 1 rather than 0, so a tick that merely sat on the first item would fail below.
    start (1);
    const auto entries = uitest::walkMenu (browser().buildMenu());
    const auto& table = tv::presetTable();
    ASSERT_EQ (entries.size(), 19u); // four headers and 15 presets

    const char* headers[] = { "CHORDS", "PLUCKS", "LEADS", "KEYS & PADS" };
    int header = -1;
    std::vector<int> seen;
    for (const auto& e : entries)
    {
        if (e.header)
        {
            ++header;
            EXPECT_EQ (e.path, headers[header]);
            continue;
        }
        ASSERT_GE (header, 0) << "an item before the first header";
        // Menu ids are the table index plus one, because JUCE reports 0 for a menu closed without
        // a choice.
        const auto index = e.id - 1;
        ASSERT_TRUE (index >= 0 && index < (int) table.size()) << e.id;
        EXPECT_EQ (table[(size_t) index].category, header) << e.path;
        EXPECT_EQ (e.path, table[(size_t) index].name); // as stored, not in capitals
        EXPECT_TRUE (e.enabled);
        EXPECT_EQ (e.ticked, index == 1) << e.path;
        seen.push_back (index);
    }
    EXPECT_EQ (header, 3);
    ASSERT_EQ (seen.size(), 15u);
    EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end())); // table order within and across categories
}

TEST_F (Presets, NameBoxOpensTheMenuAndAPickLoadsIt)
{
    // Has to exist before the first click, since it catches the menu that the click opens.
    MenuCatcher menus;
    start (0);
    clickAt (browser(), { 160.0f, 72.0f });
    ASSERT_EQ (menus.shown, 1);
    EXPECT_EQ (menus.lastTarget, &browser());

    menus.choose (0); // dismissed
    settle();
    EXPECT_EQ (preset(), 0);

    clickAt (browser(), { 160.0f, 72.0f });
    menus.choose (14); // "Warm Keys"
    settle();
    EXPECT_EQ (preset(), 13);
    // The preset's effect defaults follow.
    EXPECT_FLOAT_EQ (processor->rawParam (tv::ParamIds::ott), tv::presetExtras (13).defaultOtt);
}

TEST_F (Presets, HoverIsTrackedAndForgottenOnExit)
{
    auto& b = browser();
    b.mouseMove (uitest::mouseAt (b, { 17.0f, 72.0f }, { 17.0f, 72.0f }));
    EXPECT_EQ (b.mouse, juce::Point<float> (17.0f, 72.0f));
    b.mouseExit (uitest::mouseAt (b, { 17.0f, 72.0f }, { 17.0f, 72.0f }));
    // The point (−1, −1) lies outside every area, as they all start at x = 0 or further right.
    EXPECT_EQ (b.mouse, juce::Point<float> (-1.0f, -1.0f));
}
} // namespace
