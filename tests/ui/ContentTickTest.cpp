// The content's animation tick: the accents' approach and snap, the
// background's re-render while they move, what the tick shows on the
// buttons, the clock, and non-finite parameter values.

#include "UiTestSupport.h"

#include "engine/MoodTable.h"
#include "ui/ParamValue.h"

#include <cmath>
#include <limits>

namespace
{
using uitest::colourDistance;
class ContentTick : public uitest::FrameFixture
{
protected:
    /** Paints the content once, as the window would. */
    void paintContent()
    {
        juce::Image image (juce::Image::RGB, 1040, 720, false);
        juce::Graphics g (image);
        content().paintEntireComponent (g, false);
    }

    std::array<juce::Colour, 3> moodColours (int mood) const
    {
        const auto& m = tv::moodTable()[(size_t) mood];
        return { juce::Colour (m.accentColour), juce::Colour (m.darkColour), juce::Colour (m.lightColour) };
    }
};

TEST_F (ContentTick, AccentsApproachTheNewMoodAndSnapWithinSix)
{
    auto& ed = openEditor();
    auto& c = content();
    processor->selectMood (4);
    settle();
    const auto targets = moodColours (4);

    std::array<int, 3> lastDistance {};
    for (size_t i = 0; i < 3; ++i)
        lastDistance[i] = colourDistance (c.palette.accent[i], targets[i]);

    for (int frame = 0; frame < 300; ++frame)
    {
        ed.timerCallback();
        for (size_t i = 0; i < 3; ++i)
        {
            const auto& a = c.palette.accent[i];
            const int d = colourDistance (a, targets[i]);
            // Never left within snapping distance without being the target,
            // and never moving away from it.
            EXPECT_TRUE (a == targets[i] || d > 6) << "frame " << frame << " accent " << i;
            EXPECT_LE (d, lastDistance[i]);
            lastDistance[i] = d;
        }
    }

    // Done moving: at the target, or stopped where JUCE's 8-bit blend step
    // rounds to nothing (it then stays there).
    const auto settled = c.palette.accent;
    ed.timerCallback();
    EXPECT_EQ (c.palette.accent, settled);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_LT (colourDistance (settled[i], targets[i]), 3 * 14) << i;
}

TEST_F (ContentTick, BackgroundRendersEveryThirdFrameWhileAccentsMoveAndNotAfter)
{
    auto& ed = openEditor();
    auto& c = content();
    paintContent();
    ASSERT_TRUE (c.backgroundImage.isValid());

    processor->selectMood (3);
    settle();

    std::vector<int> renderFrames;
    int lastMoveFrame = 0;
    for (int frame = 0; frame < 240; ++frame)
    {
        const auto accentsBefore = c.palette.accent;
        ed.timerCallback();
        if (c.palette.accent != accentsBefore)
            lastMoveFrame = c.frameCount;

        const auto before = c.backgroundImage;
        paintContent();
        if (! (c.backgroundImage == before))
        {
            renderFrames.push_back (c.frameCount);
            EXPECT_EQ (c.frameCount % 3, 0) << "frame " << c.frameCount;
            EXPECT_EQ (c.backgroundAccents, c.palette.accent);
        }
    }

    ASSERT_GT (renderFrames.size(), 3u);
    ASSERT_LT (lastMoveFrame, 200);
    // One more render catches up with the last move; then none.
    EXPECT_EQ (renderFrames.back(), (lastMoveFrame + 2) / 3 * 3);
    // The cards and the title do not follow the accents.
    EXPECT_TRUE (c.cardsImage.isValid());
}

TEST_F (ContentTick, AMoodClickOnARenderFrameShowsAtOnceAndItsBackdropFollowsThreeFramesLater)
{
    auto& ed = openEditor();
    auto& c = content();
    paintContent();
    // The click's first tick falls on a frame that would render a backdrop.
    while ((c.frameCount + 1) % 3 != 0)
        ed.timerCallback();

    processor->selectMood (5);
    settle();
    const auto before = c.backgroundImage;
    ed.timerCallback();
    ASSERT_EQ (c.frameCount % 3, 0);
    ASSERT_NE (c.palette.accent, c.backgroundAccents);
    paintContent();
    EXPECT_TRUE (c.backgroundImage == before) << "the click's own tick rendered a backdrop";

    for (int i = 0; i < 3; ++i)
    {
        ed.timerCallback();
        paintContent();
    }
    EXPECT_FALSE (c.backgroundImage == before);
    EXPECT_EQ (c.backgroundAccents, c.palette.accent);
}

TEST_F (ContentTick, ButtonsShowPlayUndoScaleMelodyAndUpdateStates)
{
    auto& ed = openEditor();
    auto& c = content();

    ed.timerCallback();
    EXPECT_EQ (c.playBtn.label, "PLAY");
    EXPECT_EQ (c.playBtn.icon, 2);
    EXPECT_FALSE (c.playBtn.active);
    EXPECT_FALSE (c.undoBtn.enabled);
    EXPECT_EQ (c.scaleBtn.label, juce::String (juce::CharPointer_UTF8 ("50%  \xe2\x96\xbe")));
    EXPECT_FALSE (c.aboutBtn.active);

    processor->previewPlaying = true;
    processor->newChords();
    processor->setParam (tv::ParamIds::melody, 1.0f);
    settle();
    processor->updater.state = 3;
    ed.timerCallback();
    EXPECT_EQ (c.playBtn.label, "STOP");
    EXPECT_EQ (c.playBtn.icon, 3);
    EXPECT_TRUE (c.playBtn.active);
    EXPECT_TRUE (c.undoBtn.enabled);
    EXPECT_TRUE (c.melodyBtn.active);
    EXPECT_TRUE (c.aboutBtn.active);

    processor->updater.state = 7;
    processor->previewPlaying = false;
    ed.timerCallback();
    EXPECT_FALSE (c.aboutBtn.active);
    EXPECT_EQ (c.playBtn.label, "PLAY");
}

TEST_F (ContentTick, ThemeIsRebuiltOnEvenFramesOnly)
{
    auto& ed = openEditor();
    auto& c = content();
    const auto pixelsAtStart = c.palette.accentTexture.createCopy();
    ed.timerCallback(); // frame 1: the texture stays
    EXPECT_EQ (c.palette.accentTexture.getPixelAt (250, 45), pixelsAtStart.getPixelAt (250, 45));
    bool changed = false;
    for (int i = 0; i < 2; ++i)
    {
        ed.timerCallback();
        for (int x = 0; x < 500 && ! changed; x += 25)
            changed = c.palette.accentTexture.getPixelAt (x, 45) != pixelsAtStart.getPixelAt (x, 45);
    }
    EXPECT_TRUE (changed);
}

TEST_F (ContentTick, ClockKeepsAdvancingAfterTwelveDaysOpen)
{
    auto& ed = openEditor();
    auto& c = content();
    c.palette.time = 1048576.0 + 1.0; // 2^20 s, where a float sum of 1/30 stalls
    const double before = c.palette.time;
    ed.timerCallback();
    EXPECT_NEAR (c.palette.time - before, 1.0 / 30.0, 1e-6);
    EXPECT_EQ (c.frameCount, 1);
}

TEST_F (ContentTick, NonFiniteParameterValuesReadAsTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (auto* id : tv::ParamIds::all)
    {
        SCOPED_TRACE (id);
        auto* raw = processor->parameters.getRawParameterValue (id);
        auto* param = processor->parameters.getParameter (id);
        const float defaultValue = param->convertFrom0to1 (param->getDefaultValue());
        const float before = raw->load();

        for (const float bad : { nan, inf, -inf })
        {
            raw->store (bad);
            EXPECT_FLOAT_EQ (tvui::paramValue (*processor, id), defaultValue);
        }
        raw->store (before);
        EXPECT_FLOAT_EQ (tvui::paramValue (*processor, id), before);
    }

    // A whole frame with NaN mood and melody paints the default mood's
    // colours and the default melody state, without assertions.
    auto& ed = openEditor();
    processor->parameters.getRawParameterValue (tv::ParamIds::mood)->store (nan);
    processor->parameters.getRawParameterValue (tv::ParamIds::melody)->store (nan);
    for (int i = 0; i < 200; ++i)
        ed.timerCallback();
    paintContent();
    EXPECT_EQ (content().currentMood(), 0);
    EXPECT_EQ (content().palette.accent[0], moodColours (0)[0]);
    EXPECT_FALSE (content().melodyBtn.active);
}
} // namespace
