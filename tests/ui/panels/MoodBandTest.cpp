// The mood band: hit-testing, what a release selects, and the easing.

#include "ui/ActionTestSupport.h"

#include <cmath>

namespace
{
using uitest::ControlsFixture;

class MoodBandTest : public ControlsFixture
{
protected:
    MoodBandTest() { openEditor(); }

    tvui::MoodBand& band() { return content().moodBand; }

    int mood() const { return (int) processor->rawParam (tv::ParamIds::mood); }

    /** Presses at one band point and lets go at another, both in band
        coordinates, through the content as the window would deliver them. */
    void pressAndRelease (juce::Point<float> down, juce::Point<float> up)
    {
        uitest::PointerDriver pointer (content());
        pointer.press (pointer.pointIn (band(), down));
        pointer.release (pointer.pointIn (band(), up));
    }
};

TEST_F (MoodBandTest, MoodAtCoversOnlyTheTop140PixelsOfEachCell)
{
    ASSERT_EQ (band().getBounds(), juce::Rectangle<int> (20, 64, 1000, 180));

    struct Case { float x, y; int mood; };
    const Case cases[] = {
        { 0.0f, 0.0f, 0 },       { 124.9f, 70.0f, 0 },  { 125.0f, 70.0f, 1 },  { 500.0f, 140.0f, 4 },
        { 999.9f, 140.0f, 7 },   { 1000.0f, 70.0f, -1 }, { -5.0f, 70.0f, 0 },   // truncation toward zero
        { -125.1f, 70.0f, -1 },  { 500.0f, 140.5f, -1 }, { 500.0f, 170.0f, -1 }, // the footer
        { 500.0f, -0.5f, -1 },   { 500.0f, -40.0f, -1 }, // above the band
        { std::nanf (""), 70.0f, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (band().moodAt ({ c.x, c.y }), c.mood) << "at " << c.x << ", " << c.y;

    EXPECT_EQ (band().glyphRect (0), juce::Rectangle<float> (38.5f, 40.0f, 48.0f, 48.0f));
    EXPECT_EQ (band().glyphRect (7), juce::Rectangle<float> (913.5f, 40.0f, 48.0f, 48.0f));
}

TEST_F (MoodBandTest, ReleaseDecidesWhichMoodIsSelected)
{
    const int start = mood();
    const int other = (start + 3) % 8;
    const auto cell = [] (int i) { return 125.0f * (float) i + 62.0f; };

    // JUCE hands the release to the pressed band wherever it happens: above
    // the band, on the footer or just below the mood area nothing changes.
    for (const float y : { -30.0f, -0.5f, 140.5f, 175.0f })
    {
        pressAndRelease ({ cell (other), 70.0f }, { cell (other), y });
        EXPECT_EQ (mood(), start) << "released at y " << y;
    }
    EXPECT_TRUE (processor->history.empty());

    // A release at the bottom of the mood area still selects, even when the
    // press began on another cell.
    pressAndRelease ({ cell (start), 70.0f }, { cell (other), 140.0f });
    settle();
    EXPECT_EQ (mood(), other);
    EXPECT_EQ (processor->history.size(), 1u);
    EXPECT_EQ (processor->progression.mood, other);

    // Just left of the band counts as the first cell.
    pressAndRelease ({ 10.0f, 70.0f }, { -5.0f, 70.0f });
    settle();
    EXPECT_EQ (mood(), 0);
}

TEST_F (MoodBandTest, ClickingTheSelectedMoodBringsNewChords)
{
    const int m = mood();
    const int seedBefore = processor->seed;
    const int generationBefore = processor->generationCounter;

    pressAndRelease ({ 125.0f * (float) m + 60.0f, 60.0f }, { 125.0f * (float) m + 60.0f, 60.0f });
    settle();

    EXPECT_EQ (mood(), m);
    EXPECT_EQ (processor->history.size(), 1u);
    EXPECT_NE (processor->seed, seedBefore);
    EXPECT_GT (processor->generationCounter, generationBefore);
}

TEST_F (MoodBandTest, HoverFollowsThePointerAndLeavesOnExit)
{
    uitest::PointerDriver pointer (content());
    pointer.move (pointer.pointIn (band(), { 400.0f, 50.0f }));
    EXPECT_EQ (band().hover, 3);
    pointer.move (pointer.pointIn (band(), { 400.0f, 160.0f })); // footer
    EXPECT_EQ (band().hover, -1);
    pointer.move (pointer.pointIn (band(), { 900.0f, 10.0f }));
    EXPECT_EQ (band().hover, 7);
    pointer.move ({ 500.0f, 400.0f }); // onto the timeline: the band sees the exit
    EXPECT_EQ (band().hover, -1);
}

TEST_F (MoodBandTest, TickEasesSizeTowardHoverAndSelectionTowardTheMood)
{
    tvui::MoodBand fresh (processor.get(), &content().palette);
    fresh.setSize (1000, 180);
    const int m = mood();
    const int hovered = (m + 1) % 8;
    fresh.hover = hovered;

    // The first tick reads the unset sizes as 1 and eases from there.
    fresh.tick (1.0f / 30.0f);
    for (int i = 0; i < 8; ++i)
    {
        const float expectedScale = i == hovered ? 1.0f + 0.08f * 0.4f : 1.0f;
        EXPECT_NEAR (fresh.scale[(size_t) i], expectedScale, 1e-6f) << i;
        EXPECT_NEAR (fresh.selection[(size_t) i], i == m ? 0.3f : 0.0f, 1e-6f) << i;
    }

    // After a mood change the old ring loses 30 % per tick and is gone
    // (below 0.01) after 13 ticks, while the new one grows in.
    fresh.selection.fill (0.0f);
    fresh.selection[(size_t) m] = 1.0f;
    const int next = (m + 4) % 8;
    processor->selectMood (next);
    settle();

    for (int k = 1; k <= 13; ++k)
    {
        fresh.tick (1.0f / 30.0f);
        EXPECT_NEAR (fresh.selection[(size_t) m], std::pow (0.7f, (float) k), 1e-5f) << "tick " << k;
        EXPECT_EQ (fresh.selection[(size_t) m] > 0.01f, k < 13) << "tick " << k;
    }
    EXPECT_NEAR (fresh.selection[(size_t) next], 1.0f - std::pow (0.7f, 13.0f), 1e-5f);
}

TEST_F (MoodBandTest, BeforeTheFirstTickTheGlyphsShowAtFullSize)
{
    tvui::MoodBand fresh (processor.get(), &content().palette);
    fresh.setSize (1000, 180);
    ASSERT_EQ (fresh.scale[3], 0.0f);

    // The AGGRESSIVE star's upper arm reaches 0.48 of its 40-pixel square
    // above the centre: drawn in the dark ink on the texture.
    const auto image = fresh.createComponentSnapshot (fresh.getLocalBounds(), true, 1.0f);
    const juce::Rectangle<int> arm (437 - 1, 64 - 19, 3, 6);
    int darkest = 255 * 3;
    for (int y = arm.getY(); y < arm.getBottom(); ++y)
        for (int x = arm.getX(); x < arm.getRight(); ++x)
            darkest = juce::jmin (darkest, uitest::colourDistance (image.getPixelAt (x, y), content().palette.bg));
    EXPECT_LT (darkest, 120);
}

TEST_F (MoodBandTest, ABandLowerThanTheFooterPaintsWithoutFault)
{
    tvui::MoodBand low (processor.get(), &content().palette);
    for (const auto& size : { juce::Point<int> (1000, 30), juce::Point<int> (40, 10), juce::Point<int> (0, 0) })
    {
        low.setSize (size.x, size.y);
        low.tick (1.0f / 30.0f);
        if (size.x > 0)
        {
            EXPECT_FALSE (low.createComponentSnapshot (low.getLocalBounds()).isNull());
        }
    }
}
} // namespace
