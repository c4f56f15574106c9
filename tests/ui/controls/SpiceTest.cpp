// The spice slider against a real processor's "spice" parameter: the
// amount words at their edges (also as a float parameter delivers them),
// the drawn track, the attachment in both directions, and a host's NaN.

#include "ui/ControlTestSupport.h"
#include "ui/UiTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
using tvui::Spice;
using uitest::EditorFixture;

class SpiceSlider : public EditorFixture
{
protected:
    SpiceSlider()
    {
        uitest::skipDailyCheck();
        openEditor();
    }

    Spice& spice() { return content().spice; }

    juce::Image snapshot() { return spice().createComponentSnapshot (spice().getLocalBounds(), false, 1.0f); }
};

TEST (SpiceWords, EdgesOfEachWord)
{
    const std::pair<float, const char*> rows[] = {
        { 0.0f, "SIMPLE" },     { 0.1799f, "SIMPLE" },    { 0.18f, "CLEAN" },
        { 0.4499f, "CLEAN" },   { 0.45f, "COLOURFUL" },   { 0.7499f, "COLOURFUL" },
        { 0.75f, "LUSH" },      { 1.0f, "LUSH" },
    };
    for (const auto& [t, word] : rows)
        EXPECT_EQ (Spice::amountWord (t), word) << t;
}

TEST_F (SpiceSlider, WordsAtTheEdgesArriveThroughTheAttachment)
{
    const std::pair<float, const char*> rows[] = {
        { 0.1799f, "SIMPLE" }, { 0.18f, "CLEAN" }, { 0.45f, "COLOURFUL" }, { 0.75f, "LUSH" }, { 1.0f, "LUSH" },
    };
    for (const auto& [value, word] : rows)
    {
        setParam (tv::ParamIds::spice, value);
        EXPECT_EQ (Spice::amountWord (spice().proportion()), word) << value;
    }

    // The case that needs the float comparison: the slider holds the
    // float parameter's value widened to double, just below 0.45.
    setParam (tv::ParamIds::spice, 0.45f);
    EXPECT_LT (spice().getValue(), 0.45);
    EXPECT_EQ (spice().proportion(), 0.45f);
}

TEST (SpiceTrack, GeometryAtTheEnds)
{
    const juce::Rectangle<float> field (0.0f, 0.0f, 150.0f, 50.0f);
    const auto empty = Spice::trackGeometry (field, 0.0f);
    EXPECT_FLOAT_EQ (empty.x, 14.0f);
    EXPECT_FLOAT_EQ (empty.width, 122.0f);
    EXPECT_FLOAT_EQ (empty.y, 32.0f); // box from 18, 32 high, track 4 high in its middle
    EXPECT_FLOAT_EQ (empty.fillWidth, 0.0f); // the thumb sits at x + 14

    EXPECT_FLOAT_EQ (Spice::trackGeometry (field, 1.0f).fillWidth, 122.0f);
    EXPECT_FLOAT_EQ (Spice::trackGeometry (field, 0.5f).fillWidth, 61.0f);

    // Narrower than the insets: the track is centred and nothing is filled.
    const auto narrow = Spice::trackGeometry ({ 0.0f, 0.0f, 20.0f, 50.0f }, 0.7f);
    EXPECT_FLOAT_EQ (narrow.x, 18.0f);
    EXPECT_FLOAT_EQ (narrow.fillWidth, 0.0f);
}

TEST_F (SpiceSlider, HostChangesMoveTheSlider)
{
    uitest::hostSets (*processor, tv::ParamIds::spice, 0.2f);
    EXPECT_NEAR (spice().getValue(), 0.2, 1e-6);
    EXPECT_EQ (spice().getMinimum(), 0.0);
    EXPECT_EQ (spice().getMaximum(), 1.0);
}

TEST_F (SpiceSlider, ADragIsOneHostGesture)
{
    uitest::HostRecorder host (*processor);
    const auto index = host.index (tv::ParamIds::spice);

    uitest::dragFrom (spice(), { 30.0f, 35.0f }, { 120.0f, 35.0f });
    settle();
    EXPECT_EQ (host.begins[index], 1);
    EXPECT_EQ (host.ends[index], 1);
    EXPECT_GT (host.changes[index], 1);
    EXPECT_NEAR (processor->rawParam (tv::ParamIds::spice), spice().getValue(), 1e-6);
    EXPECT_GT (processor->rawParam (tv::ParamIds::spice), 0.7f);
}

TEST_F (SpiceSlider, DoubleClickAndAltClickReturnToTheMiddle)
{
    uitest::HostRecorder host (*processor);
    const auto index = host.index (tv::ParamIds::spice);

    setParam (tv::ParamIds::spice, 0.9f);
    spice().mouseDoubleClick (uitest::mouseAt (spice(), { 40.0f, 35.0f }, { 40.0f, 35.0f }, {}, 2));
    EXPECT_FLOAT_EQ (processor->rawParam (tv::ParamIds::spice), 0.5f);

    setParam (tv::ParamIds::spice, 0.1f);
    const auto gesturesBefore = host.begins[index];
    uitest::clickAt (spice(), { 140.0f, 35.0f }, juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ (processor->rawParam (tv::ParamIds::spice), 0.5f);
    EXPECT_EQ (host.begins[index], gesturesBefore + 1);
}

// A host's NaN reaches the parameter through the VST3 wrapper; the slider's
// paint and drag add no assertion of theirs.
TEST_F (SpiceSlider, AHostNanPaintsAndDragsAsTheDefault)
{
    setParam (tv::ParamIds::spice, 0.5f);
    const auto atDefault = snapshot();

    uitest::hostSets (*processor, tv::ParamIds::spice, std::numeric_limits<float>::quiet_NaN());
    // The parameter itself turns the NaN into its default; the control shows
    // the same, whichever of the two guards catches it.
    EXPECT_TRUE (std::isfinite (processor->rawParam (tv::ParamIds::spice)));
    EXPECT_EQ (spice().getValue(), 0.5);
    EXPECT_EQ (spice().proportion(), 0.5f);

    const auto afterNan = snapshot();
    for (int y = 0; y < atDefault.getHeight(); ++y)
        for (int x = 0; x < atDefault.getWidth(); ++x)
            ASSERT_EQ (afterNan.getPixelAt (x, y), atDefault.getPixelAt (x, y)) << x << ", " << y;

    // A drag starts from the default and hands real values to the host.
    uitest::dragFrom (spice(), { 75.0f, 35.0f }, { 20.0f, 35.0f });
    EXPECT_TRUE (std::isfinite (processor->rawParam (tv::ParamIds::spice)));
    EXPECT_LT (processor->rawParam (tv::ParamIds::spice), 0.2f);
}
} // namespace
