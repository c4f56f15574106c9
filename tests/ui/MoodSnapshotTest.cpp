// The whole window at scale 1.0 with each mood's progression, written as
// PNG files under the build folder ("ui-snapshots/moods-<mood>.png") for a
// person to look at; the checks are colours at points without text.

#include "ui/ActionTestSupport.h"

#include "engine/MoodTable.h"

namespace
{
class MoodSnapshotTest : public uitest::ControlsFixture,
                            public ::testing::WithParamInterface<int>
{
};

TEST_P (MoodSnapshotTest, EachMoodShowsItsRingTimelineAndNotes)
{
    const int mood = GetParam();
    openEditor (1.0f);
    processor->selectMood (mood);
    settle();
    tick (20); // the ring grows in, the blocks enter, the accents arrive

    const auto image = snapshot();
    uitest::writePng (image, "moods-" + juce::String (tv::moodTable()[(size_t) mood].name).toLowerCase() + ".png");
    ASSERT_EQ (image.getWidth(), 1040);
    ASSERT_EQ (image.getHeight(), 720);

    const auto& c = content();
    const auto bandAt = [&] (int cell, float y)
    { return image.getPixelAt ((int) (20.0f + 125.0f * (float) cell + 62.5f), (int) (64.0f + y)); };

    // The selected mood sits on its dark disc; its neighbour on the texture.
    EXPECT_LT (uitest::colourDistance (bandAt (mood, 94.0f), c.palette.bg), 60);
    EXPECT_GT (uitest::colourDistance (bandAt ((mood + 1) % 8, 94.0f), c.palette.bg), 120);

    // Every chord block of the timeline is drawn: its body is no longer the
    // card behind it.
    const auto& timeline = c.timeline;
    const auto card = image.getPixelAt (40 + 2, 396 + 10); // the ruler's left margin, on the card
    for (int i = 0; i < (int) processor->progression.chords.size(); ++i)
    {
        const auto r = timeline.chordRect (i);
        const auto body = image.getPixelAt ((int) (40.0f + r.getX() + 3.0f), (int) (396.0f + r.getBottom() - 3.0f));
        EXPECT_GT (uitest::colourDistance (body, card), 6) << "chord " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Moods, MoodSnapshotTest, ::testing::Range (0, 8));
} // namespace
