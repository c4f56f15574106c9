// The images every open editor shares: the same pixels as a fresh render,
// shared by editors open at once, kept while one is open and released when
// the last one has gone, and bounded by their budget.

#include "ui/EditorHost.h"
#include "ui/ParamValue.h"
#include "ui/PixelDifference.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using tvui::SharedImages;

/** An editor's picture as the host would show it. */
juce::Image snapshot (TalverenEditor& ed)
{
    return ed.createComponentSnapshot (ed.getLocalBounds(), true, 1.0f);
}

// The kept images and their count are reached through static functions, so they outlast a single
// test. Letting them go both before and after each test makes the counts start from zero, whatever
// order the tests run in.
class SharedImagesTest : public ::testing::Test
{
protected:
    SharedImagesTest()
    {
        SharedImages::releaseKept();
        tv::writeSetting ("lastUpdateCheck", juce::String (juce::Time::currentTimeMillis()));
    }
    ~SharedImagesTest() override { SharedImages::releaseKept(); }
};

TEST_F (SharedImagesTest, AnEditorOpenedAgainPaintsFromThemWhatAFreshRenderPaints)
{
    for (const float scale : { 0.5f, 0.75f, 1.0f, 1.25f })
    {
        uitest::EditorHost host;
        host.processor->setUiScale (scale, false);
        // This holds from the second scale on because each round ends by closing its editor and
        // releasing what was kept. Without that, the picture below could come from cached images
        // and prove nothing.
        ASSERT_EQ (SharedImages::liveCount(), 0) << scale;

        const auto fresh = snapshot (host.openEditor());
        // Copying a juce::Image copies a handle, not pixels, and == asks whether two handles share
        // the same pixel data. Holding this one also keeps its data alive, so a new render cannot
        // turn up at the same address and pass for the old one.
        const auto background = host.editor->getContent().backgroundImage;
        host.closeEditor();
        EXPECT_EQ (SharedImages::liveCount(), 1) << scale << ": kept after the last editor closed";

        auto& again = host.openEditor();
        const auto cached = snapshot (again);
        EXPECT_TRUE (again.getContent().backgroundImage == background) << scale << ": not rendered again";
        EXPECT_EQ (pixelDifference (fresh, cached).count, 0) << scale;

        host.closeEditor();
        SharedImages::releaseKept();
        EXPECT_EQ (SharedImages::liveCount(), 0) << scale << ": released with the last editor";
    }
}

TEST_F (SharedImagesTest, TwoEditorsShareThemAndOneClosingLeavesTheOtherWhole)
{
    uitest::EditorHost first, second;
    first.processor->setUiScale (1.0f, false);
    second.processor->setUiScale (1.0f, false);

    auto& a = first.openEditor();
    auto& b = second.openEditor();
    const auto pictureOfB = snapshot (b);
    snapshot (a);
    // One for two editors, though each holds several pictures: the count is of shared sets, not of
    // images or editors. Both hosts are set to the same scale first.
    EXPECT_EQ (SharedImages::liveCount(), 1);
    EXPECT_TRUE (a.getContent().cardsImage == b.getContent().cardsImage);
    EXPECT_TRUE (a.getContent().windowImage == b.getContent().windowImage);

    first.closeEditor();
    EXPECT_EQ (SharedImages::liveCount(), 1);
    EXPECT_EQ (pixelDifference (snapshot (b), pictureOfB).count, 0);

    // Another mood renders its own backdrop, kept once the fade is over.
    const auto backdrop = b.getContent().backgroundImage;
    // Half way round the eight moods is always a different one: from 6, (6 + 4) % 8 gives 2.
    second.processor->selectMood ((tvui::moodIndex (*second.processor) + 4) % 8);
    second.processor->handleUpdateNowIfNeeded();
    for (int frame = 0; frame < 150; ++frame)
        b.timerCallback();
    snapshot (b);
    EXPECT_FALSE (b.getContent().backgroundImage == backdrop);
    const auto& accent = b.getContent().palette.accent;
    // The accent colours are read after the fade, so the key names the new mood's backdrop and not
    // a blend on the way to it.
    const SharedImages::Key settled { SharedImages::Key::backdrop, 2.0f, 0.0f,
                                      { accent[0].getARGB(), accent[1].getARGB(), accent[2].getARGB() } };
    EXPECT_TRUE (b.getContent().sharedImages->find (settled) == b.getContent().backgroundImage);

    first.closeEditor();
    second.closeEditor();
    SharedImages::releaseKept();
    EXPECT_EQ (SharedImages::liveCount(), 0);
}

TEST_F (SharedImagesTest, TheLeastRecentlyUsedGoFirstOnceOverBudget)
{
    SharedImages images;
    const auto key = [] (int i) { return SharedImages::Key { SharedImages::Key::cards, (float) i, 0.0f, {} }; };
    const auto bigImage = [] { return juce::Image (juce::Image::ARGB, 2048, 1024, false); }; // 8 MiB

    // Thirty images of 8 MiB come to 240 MiB, which has to exceed the budget for anything to be
    // dropped.
    for (int i = 0; i < 30; ++i)
    {
        images.store (key (i), bigImage());
        // Each round uses key 0 and then the newest key. When image 10 is stored, 9 and 0 are
        // therefore the most recently used before it, and the low numbers from 1 up are the first
        // to go.
        images.find (key (0)); // kept in use
        EXPECT_LE (images.heldBytes(), SharedImages::budgetBytes) << i;
        EXPECT_TRUE (images.find (key (i)).isValid()) << i << ": the newest stays";
    }
    EXPECT_TRUE (images.find (key (0)).isValid());
    EXPECT_FALSE (images.find (key (1)).isValid());
    EXPECT_LT (images.imageCount(), 30);

    // One image over the whole budget is still kept, alone.
    images.store (key (99), juce::Image (juce::Image::ARGB, 8192, 4096, false));
    // 8192 × 4096 pixels of four bytes are 128 MiB. Dropping the others cannot bring that under
    // the budget, so eviction has to stop at the image just stored.
    EXPECT_EQ (images.imageCount(), 1);
    EXPECT_TRUE (images.find (key (99)).isValid());
}
} // namespace
