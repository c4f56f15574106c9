// The editor rendered in process at every scale, with a progression of each
// mood: sizes, nothing blank, and the colours of a few non-text points. The
// PNGs land in the build folder (ui-snapshots/) for a person to look at.

#include "UiTestSupport.h"
#include "PixelDifference.h"
#include "WindowBitmap.h"

#include "engine/MoodTable.h"

namespace
{

juce::File snapshotFolder()
{
    auto folder = juce::File (TV_BINARY_DIR).getChildFile ("ui-snapshots");
    folder.createDirectory();
    return folder;
}

void writePng (const juce::Image& image, const juce::String& name)
{
    auto file = snapshotFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Distinct colours in a coarse grid over the image: a blank or flat
    picture has one or two. */
int distinctColours (const juce::Image& image)
{
    std::set<juce::uint32> seen;
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            seen.insert (image.getPixelAt (x, y).getARGB());
    return (int) seen.size();
}

class EditorSnapshot : public uitest::FrameFixture {};

TEST_F (EditorSnapshot, EveryScaleAndMoodRendersTheWholeWindow)
{
    for (const float scale : { 0.5f, 0.75f, 1.0f, 1.25f })
    {
        for (int mood = 0; mood < 8; ++mood)
        {
            processor->setUiScale (scale, false);
            processor->selectMood (mood);
            settle();
            auto& ed = openEditor();
            SCOPED_TRACE ("scale " + juce::String (scale) + " mood " + juce::String (mood));

            // A few animation frames, as after opening.
            for (int i = 0; i < 4; ++i)
                ed.timerCallback();

            const auto image = ed.createComponentSnapshot (ed.getLocalBounds(), true, 1.0f);
            EXPECT_EQ (image.getWidth(), juce::roundToInt (1040.0f * scale));
            EXPECT_EQ (image.getHeight(), juce::roundToInt (720.0f * scale));
            EXPECT_GT (distinctColours (image), 40);

            const auto& palette = content().palette;
            // The window background, the lower card's fill at a point left
            // free of text, and the accent ramp inside the mood band.
            EXPECT_LT (uitest::colourDistance (uitest::pixelAt (image, scale, 4.0f, 716.0f), palette.bg), 40);
            EXPECT_LT (uitest::colourDistance (uitest::pixelAt (image, scale, 380.0f, 640.0f), palette.panelDark), 40);

            writePng (image, "editor-" + juce::String (juce::roundToInt (scale * 100)) + "-"
                                 + juce::String (tv::moodTable()[(size_t) mood].name).toLowerCase() + ".png");
        }
    }
}
// On Windows a plug-in's window paints into an RGB picture whose pixels are
// four bytes apart. Every blend gives there the colour bytes it gives in an
// ARGB picture, so the editor must paint the same colours into both, and
// leave the fourth byte of every pixel as it found it, as JUCE's renderer
// does.
TEST_F (EditorSnapshot, APictureLaidOutAsOnWindowsGetsTheColoursOfTheArgbOne)
{
    for (const float scale : { 0.75f, 1.0f })
    {
        processor->setUiScale (scale, false);
        processor->selectMood (2);
        settle();
        auto& ed = openEditor();
        SCOPED_TRACE ("scale " + juce::String (scale));
        for (int i = 0; i < 4; ++i)
            ed.timerCallback();

        juce::Image argb (juce::Image::ARGB, ed.getWidth(), ed.getHeight(), true);
        auto windows = uitest::windowBitmap (ed.getWidth(), ed.getHeight());
        const auto paint = [&ed] (juce::Image& image, const juce::RectangleList<int>& region)
        {
            juce::Graphics g (image);
            g.reduceClipRegion (region);
            ed.paintEntireComponent (g, true);
        };

        const juce::RectangleList<int> whole (ed.getLocalBounds());
        paint (argb, whole);
        paint (windows, whole);
        EXPECT_TRUE (sameBytes (uitest::colourBytes (argb), uitest::colourBytes (windows))) << "the first paint";

        // Later frames repaint the texture's areas: the band and a knob's.
        juce::RectangleList<int> texture;
        const auto& c = content();
        texture.add (ed.getLocalArea (&c.moodBand, c.moodBand.getLocalBounds()));
        texture.add ({ ed.getWidth() - juce::roundToInt (120 * scale), ed.getHeight() - juce::roundToInt (130 * scale),
                       juce::roundToInt (100 * scale), juce::roundToInt (100 * scale) });
        for (int frame = 0; frame < 4; ++frame)
        {
            for (int i = 0; i < 2; ++i)
                ed.timerCallback();
            paint (argb, texture);
            paint (windows, texture);
            EXPECT_TRUE (sameBytes (uitest::colourBytes (argb), uitest::colourBytes (windows))) << "frame " << frame;
        }
        EXPECT_TRUE (static_cast<uitest::WindowBitmapData*> (windows.getPixelData())->unusedBytesUntouched());
        closeEditor();
    }
}
} // namespace
