// The effect knobs against a real processor's parameters: geometry at the
// design size, the caption and value texts, the value arc, the attachment
// (host changes, drags, double-click to the parameter's default) and a
// host's NaN.

#include "ui/ControlTestSupport.h"
#include "ui/PixelDifference.h"
#include "ui/UiTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
using tvui::Knob;
using uitest::EditorFixture;

class Knobs : public EditorFixture
{
protected:
    Knobs()
    {
        uitest::skipDailyCheck();
        openEditor();
    }

    /** The knob of a parameter id. */
    Knob& knob (const char* id)
    {
        // The order has to match content().knobs, since the position of the id here is the index
        // there. An id is compared by its characters through juce::String, not by its address.
        const char* order[] = { tv::ParamIds::tone, tv::ParamIds::detune, tv::ParamIds::ott, tv::ParamIds::pump,
                                tv::ParamIds::reverb, tv::ParamIds::delay, tv::ParamIds::volume };
        for (size_t i = 0; i < 7; ++i)
            if (juce::String (order[i]) == id)
                return *content().knobs[i];
        ADD_FAILURE() << id;
        return *content().knobs[0];
    }

    juce::Image snapshot (Knob& k) { return k.createComponentSnapshot (k.getLocalBounds(), false, 1.0f); }
};

TEST (KnobGeometry, AtTheDesignSize)
{
    // The caption takes the lowest 18 of the 106 pixels, which leaves 86 × 88 for the knob; its
    // centre is the middle of that, (43, 44).
    const auto geo = Knob::geometry ({ 0.0f, 0.0f, 86.0f, 106.0f });
    EXPECT_FLOAT_EQ (geo.radius, 36.12f);
    EXPECT_FLOAT_EQ (geo.capRadius, 26.62f);
    EXPECT_EQ (geo.centre, juce::Point<float> (43.0f, 44.0f));
    EXPECT_EQ (geo.captionArea, juce::Rectangle<float> (0.0f, 88.0f, 86.0f, 18.0f));

    // Shorter than a caption: no knob area, and nothing negative.
    const auto flat = Knob::geometry ({ 0.0f, 0.0f, 86.0f, 10.0f });
    EXPECT_FLOAT_EQ (flat.radius, 0.0f);
    // With 10 pixels for a caption of 18, the caption gets the whole height and starts at 0
    // instead of at -8.
    EXPECT_EQ (flat.captionArea, juce::Rectangle<float> (0.0f, 0.0f, 86.0f, 10.0f));
}

TEST_F (Knobs, CaptionsAndValueTexts)
{
    const auto& pal = content().palette;
    struct Row
    {
        const char* id;
        float value;
        bool hovered;
        const char* text;
        juce::Colour colour;
    };
    // Hovering switches from the caption to the value. Tone has a dead band around its middle,
    // where 0.03 to either side still reads NEUTRAL, and an unhovered pump at 0 says that it is
    // off, in a fainter colour.
    const Row rows[] = {
        { tv::ParamIds::tone,   0.0f,   true,  "NEUTRAL",       pal.text },
        { tv::ParamIds::tone,   0.4f,   true,  "BRIGHT +40",    pal.text },
        { tv::ParamIds::tone,   -0.4f,  true,  "DARK -40",      pal.text },
        { tv::ParamIds::tone,   0.03f,  true,  "NEUTRAL",       pal.text },
        { tv::ParamIds::tone,   -0.03f, true,  "NEUTRAL",       pal.text },
        { tv::ParamIds::tone,   1.0f,   true,  "BRIGHT +100",   pal.text },
        { tv::ParamIds::tone,   0.4f,   false, "TONE",          pal.muted },
        { tv::ParamIds::pump,   0.0f,   false, "SIDECHAIN OFF", pal.muted.withAlpha (0.7f) },
        { tv::ParamIds::pump,   0.0f,   true,  "0%",            pal.text },
        { tv::ParamIds::pump,   0.3f,   false, "SIDECHAIN",     pal.muted },
        { tv::ParamIds::volume, 0.8f,   true,  "80%",           pal.text },
        { tv::ParamIds::volume, 0.8f,   false, "VOLUME",        pal.muted },
        { tv::ParamIds::detune, 0.5f,   false, "WIDTH",         pal.muted },
        { tv::ParamIds::ott,    0.35f,  true,  "35%",           pal.text },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " " + juce::String (row.value) + (row.hovered ? " hovered" : ""));
        setParam (row.id, row.value);
        auto& k = knob (row.id);
        // The text is worked out from the proportion and a flag for knobs whose range goes below
        // zero. Tone 0.4 in -1 to 1 has the proportion 0.7, which is 0.2 above the middle and
        // reads as +40. Hovering is passed in, so no mouse event is needed.
        const auto label = Knob::captionText (pal, k.caption, k.proportion(), row.hovered, k.getMinimum() < 0.0);
        EXPECT_EQ (label.text, row.text);
        EXPECT_EQ (label.colour, row.colour);
    }
}

TEST_F (Knobs, ValueArcRunsFromTheOrigin)
{
    setParam (tv::ParamIds::tone, 0.0f);
    EXPECT_EQ (Knob::valueArc (knob (tv::ParamIds::tone).proportion(), true).getLength(), 0.0f); // no arc

    setParam (tv::ParamIds::tone, -0.5f);
    // Tone -0.5 has the proportion 0.25. The range is still written with the lower end first,
    // although the arc runs backwards from the middle.
    EXPECT_EQ (Knob::valueArc (knob (tv::ParamIds::tone).proportion(), true), juce::Range<float> (0.25f, 0.5f));

    setParam (tv::ParamIds::volume, 0.8f);
    const auto arc = Knob::valueArc (knob (tv::ParamIds::volume).proportion(), false);
    EXPECT_EQ (arc.getStart(), 0.0f);
    EXPECT_FLOAT_EQ (arc.getEnd(), 0.8f);
}

TEST_F (Knobs, RotaryRangeAndDefaultsComeFromTheParameters)
{
    for (auto& k : content().knobs)
    {
        const auto rotary = k->getRotaryParameters();
        // The angles are 1.25 pi and 2.75 pi. JUCE counts clockwise from the top, so the knob
        // sweeps 270 degrees from the lower left to the lower right.
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, 3.926991f);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, 8.63938f);
        EXPECT_TRUE (rotary.stopAtEnd);
        EXPECT_TRUE (k->isDoubleClickReturnEnabled());
    }
    EXPECT_EQ (knob (tv::ParamIds::tone).getMinimum(), -1.0);
    EXPECT_FLOAT_EQ ((float) knob (tv::ParamIds::volume).getDoubleClickReturnValue(), 0.8f);
    EXPECT_FLOAT_EQ ((float) knob (tv::ParamIds::ott).getDoubleClickReturnValue(), 0.35f);
}

TEST_F (Knobs, HostChangesTurnTheKnob)
{
    // hostSets takes a normalised value. Reverb shows 0.3 as it was sent, whereas tone maps 0.75
    // to -1 + 0.75 × 2 = 0.5.
    uitest::hostSets (*processor, tv::ParamIds::reverb, 0.3f);
    EXPECT_NEAR (knob (tv::ParamIds::reverb).getValue(), 0.3, 1e-6);
    uitest::hostSets (*processor, tv::ParamIds::tone, 0.75f); // normalised: tone +0.5
    EXPECT_NEAR (knob (tv::ParamIds::tone).getValue(), 0.5, 1e-6);
}

TEST_F (Knobs, A220PixelDragCoversTheRangeAsOneGesture)
{
    uitest::HostRecorder host (*processor);
    auto& pump = knob (tv::ParamIds::pump);
    setParam (tv::ParamIds::pump, 0.0f);
    const auto index = host.index (tv::ParamIds::pump);
    // Counted from here, because setParam above may have begun a gesture of its own.
    const auto before = host.begins[index];

    uitest::dragFrom (pump, { 43.0f, 60.0f }, { 43.0f, 5.0f }); // 55 pixels up
    // 220 pixels cover the whole range, so 55 pixels add 55 / 220 = 0.25. The drag below adds the
    // same again sideways and ends at 0.5, since it starts from the value reached here.
    EXPECT_NEAR (processor->rawParam (tv::ParamIds::pump), 0.25f, 1e-4f);
    EXPECT_EQ (host.begins[index], before + 1);
    EXPECT_EQ (host.ends[index], before + 1);

    uitest::dragFrom (pump, { 10.0f, 50.0f }, { 65.0f, 50.0f }); // 55 pixels right
    EXPECT_NEAR (processor->rawParam (tv::ParamIds::pump), 0.5f, 1e-4f);

    uitest::dragFrom (pump, { 10.0f, 50.0f }, { 10.0f, 400.0f }); // far down: stops at the start
    EXPECT_EQ (processor->rawParam (tv::ParamIds::pump), 0.0f);
}

TEST_F (Knobs, DoubleClickReturnsToTheParametersDefaultNotThePresets)
{
    // The preset moves the value away from the parameter's own default of 0.35, so that the
    // double-click can show which of the two it returns to.
    processor->loadPreset (2); // its multiband default is 0.45
    settle();
    ASSERT_FLOAT_EQ (processor->rawParam (tv::ParamIds::ott), 0.45f);

    auto& ott = knob (tv::ParamIds::ott);
    ott.mouseDoubleClick (uitest::mouseAt (ott, { 43.0f, 44.0f }, { 43.0f, 44.0f }, {}, 2));
    EXPECT_FLOAT_EQ (processor->rawParam (tv::ParamIds::ott), 0.35f);

    setParam (tv::ParamIds::tone, 0.7f);
    // A single click with alt resets as a double-click does; tone's default is 0.
    uitest::clickAt (knob (tv::ParamIds::tone), { 43.0f, 44.0f }, juce::ModifierKeys::altModifier);
    EXPECT_EQ (processor->rawParam (tv::ParamIds::tone), 0.0f);
}

// A host's NaN reaches the parameter through the VST3 wrapper; the knobs'
// paint and drag add no assertion of theirs.
TEST_F (Knobs, AHostNanPaintsAndDragsAsTheDefault)
{
    const char* ids[] = { tv::ParamIds::tone, tv::ParamIds::detune, tv::ParamIds::ott, tv::ParamIds::pump,
                          tv::ParamIds::reverb, tv::ParamIds::delay, tv::ParamIds::volume };
    for (const auto* id : ids)
    {
        SCOPED_TRACE (id);
        auto& k = knob (id);
        // The knob's double-click value serves as the expected default, and the picture is taken
        // before the NaN arrives so that both paints can be compared.
        const auto defaultValue = (float) k.getDoubleClickReturnValue();
        setParam (id, defaultValue);
        const auto atDefault = snapshot (k);

        uitest::hostSets (*processor, id, std::numeric_limits<float>::quiet_NaN());
        // The parameter itself turns the NaN into its default; the control shows
        // the same, whichever of the two guards catches it.
        EXPECT_TRUE (std::isfinite (processor->rawParam (id)));
        EXPECT_FLOAT_EQ ((float) k.getValue(), defaultValue);

        const auto afterNan = snapshot (k);
        bool same = true;
        for (int y = 0; y < atDefault.getHeight() && same; ++y)
            for (int x = 0; x < atDefault.getWidth() && same; ++x)
                same = afterNan.getPixelAt (x, y) == atDefault.getPixelAt (x, y);
        EXPECT_TRUE (same);

        // Dragging starts from the default and hands real values on.
        uitest::dragFrom (k, { 43.0f, 60.0f }, { 43.0f, 38.0f }); // 22 pixels: a tenth of the range
        const auto after = processor->rawParam (id);
        ASSERT_TRUE (std::isfinite (after));
        const auto* range = processor->parameters.getParameter (id);
        // Compared as normalised values, since a tenth of the range is not the same raw step for
        // each knob: tone goes from 0.5 to 0.6, which is 0 to 0.2 raw. jmin covers a default so
        // near the top that the drag reaches the end.
        EXPECT_NEAR (range->convertTo0to1 (after),
                     juce::jmin (1.0f, range->convertTo0to1 (defaultValue) + 0.1f), 1e-4f);
    }
}
} // namespace

TEST_F (Knobs, AKnobPaintedAgainAfterItsValueSizeOrScaleChangedPaintsWhatANewOnePaints)
{
    // The knob keeps its stroked arcs between paints; one made for this
    // moment has nothing kept.
    struct Step
    {
        const char* id;
        float value;
        float scale;
        juce::Rectangle<int> bounds;
    };
    const juce::Rectangle<int> usual (0, 0, 86, 104), larger (0, 0, 120, 140);
    // The order matters, because the kept knob is tested against what the step before left in it:
    // first the value changes, then the scale, then the size. Volume 0 and tone 0 have an arc of
    // no length.
    const std::vector<Step> steps {
        { tv::ParamIds::volume, 0.8f, 1.0f, usual },  { tv::ParamIds::volume, 0.3f, 1.0f, usual },
        { tv::ParamIds::volume, 0.3f, 4.0f, usual },  { tv::ParamIds::volume, 0.3f, 4.0f, larger },
        { tv::ParamIds::volume, 0.0f, 1.5f, larger }, { tv::ParamIds::tone, 0.6f, 1.0f, usual },
        { tv::ParamIds::tone, -0.6f, 1.0f, usual },   { tv::ParamIds::tone, 0.0f, 1.25f, usual },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.id) + " " + juce::String (step.value) + " at " + juce::String (step.scale));
        auto& kept = knob (step.id);
        setParam (step.id, step.value);
        kept.setBounds (step.bounds);
        const auto again = kept.createComponentSnapshot (kept.getLocalBounds(), false, step.scale);

        // Built on the same processor and parameter, so it starts with the value just set. It
        // lives for one step, which keeps it free of anything stored by an earlier paint.
        Knob fresh (processor.get(), kept.palette, step.id, kept.caption);
        fresh.setBounds (step.bounds);
        const auto expected = fresh.createComponentSnapshot (fresh.getLocalBounds(), false, step.scale);

        const auto d = pixelDifference (again, expected);
        EXPECT_EQ (d.count, 0) << d.where.toString();
    }
}

TEST_F (Knobs, ATextureRepaintOfTheValueArcGivesWhatAFullPaintOfTheSameAreaGives)
{
    // As the window repaints it 15 times a second: only the area the
    // texture shows in, over a backdrop that stays put. The knob keeps the
    // layers around the texture after the second such paint.
    for (const float scale : { 1.0f, 0.75f, 1.25f })
    {
        SCOPED_TRACE (scale);
        auto& kept = knob (tv::ParamIds::volume);
        setParam (tv::ParamIds::volume, 0.7f);
        kept.setBounds (0, 0, 86, 104);
        // The clip is in image pixels: the texture area is scaled and then rounded outwards, so
        // that no partly covered pixel at its edge is left out.
        const auto clip = (kept.textureArea().toFloat() * scale).getSmallestIntegerContainer();
        const auto paint = [&] (Knob& k)
        {
            juce::Image image (juce::Image::ARGB, juce::roundToInt (86 * scale), juce::roundToInt (104 * scale), true);
            // The renderer is given the clip before the scale is added, so the clip itself is not
            // scaled a second time.
            juce::LowLevelGraphicsSoftwareRenderer renderer (image, {}, juce::RectangleList<int> (clip));
            juce::Graphics g (renderer);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff20304a), 0.0f, 0.0f, juce::Colour (0xff4a2030),
                                                     86.0f, 104.0f, false));
            g.fillAll();
            k.paint (g);
            return image;
        };

        std::vector<tvui::RepaintMemo::Last> lasts;
        for (int frame = 0; frame < 5; ++frame)
        {
            // Two ticks of 1/30 second make the 1/15 second between two of the window's repaints.
            content().tick (1.0f / 30.0f);
            content().tick (1.0f / 30.0f);
            const auto got = paint (kept);
            lasts.push_back (kept.lastPaint());

            // A new knob in each frame has no kept layers and so serves as the full paint; the
            // palette is shared, so both show the same state of the texture.
            Knob fresh (processor.get(), kept.palette, tv::ParamIds::volume, kept.caption);
            fresh.setBounds (kept.getBounds());
            const auto d = pixelDifference (got, paint (fresh));
            EXPECT_EQ (d.count, 0) << "frame " << frame << " within " << d.where.toString();
        }
        // Equal pictures would not prove that anything was reused. The second paint has to record
        // the layers and the fifth to replay them.
        EXPECT_EQ (lasts[1], tvui::RepaintMemo::Last::recorded);
        EXPECT_EQ (lasts[4], tvui::RepaintMemo::Last::replayed);
    }
}
