// The shared painting helpers: the polar convention, the star, the accent
// ramp, icons and mood glyphs (what they paint and where), and the drift of
// the accent pill.

#include "ui/look/PaintHelpers.h"
#include "ui/PixelDifference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

/** Paints into a cleared 60 × 60 ARGB image. */
template <typename Paint>
juce::Image paintImage (Paint&& paint, int size = 60)
{
    // Cleared to transparent, so any alpha found later was put there by the paint callback.
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

/** Bounds of the pixels with any alpha, empty when none. */
juce::Rectangle<int> paintedBounds (const juce::Image& image)
{
    // Starts empty; the first painted pixel replaces it rather than being joined to it, so the
    // origin counts only if it is painted. Pixels (3, 4) and (6, 4) give x 3, y 4, width 4, height
    // 1.
    juce::Rectangle<int> r;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                r = r.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : r.getUnion ({ x, y, 1, 1 });
    return r;
}

TEST (PaintHelpers, PolarPointsStartUpAndTurnClockwise)
{
    const juce::Point<float> c (10, 10);
    struct Row
    {
        float angle;
        juce::Point<float> expected;
    };
    // Angles are in radians and y grows downwards, so angle 0 at radius 4 takes (10, 10) to (10,
    // 6), and a quarter turn takes it to (14, 10).
    for (const auto& row : { Row { 0.0f, { 10, 6 } }, Row { pi / 2, { 14, 10 } }, Row { pi, { 10, 14 } },
                             Row { -pi / 2, { 6, 10 } } })
    {
        const auto p = tvui::polarPoint (c, row.angle, 4.0f);
        EXPECT_NEAR (p.x, row.expected.x, 1e-5) << row.angle;
        EXPECT_NEAR (p.y, row.expected.y, 1e-5) << row.angle;
    }
}

TEST (PaintHelpers, StarReachesItsRadiusOnTheAxes)
{
    const auto star = tvui::starPath ({ 20, 30 }, 10.0f, 0.16f);
    // A path's bounds take in its curve control points too, so neither a tip nor a control point
    // may lie beyond the radius: 20 ± 10 across and 30 ± 10 down.
    const auto b = star.getBounds();
    EXPECT_NEAR (b.getX(), 10.0f, 1e-4);
    EXPECT_NEAR (b.getRight(), 30.0f, 1e-4);
    EXPECT_NEAR (b.getY(), 20.0f, 1e-4);
    EXPECT_NEAR (b.getBottom(), 40.0f, 1e-4);
    // The second point is 6 right and 6 up of the centre, about 8.5 away: a disc of radius 10
    // would hold it, the star must not.
    EXPECT_TRUE (star.contains (20, 30));
    EXPECT_FALSE (star.contains (26, 24)); // slim waist: the diagonal is empty
}

TEST (PaintHelpers, Blend3RunsFromTheLightAccentThroughTheFirstToItsTint)
{
    const std::array<juce::Colour, 3> accent { juce::Colour (0xff3366cc), juce::Colour (0xff112233),
                                               juce::Colour (0xffcc9944) };
    // The upper end of the ramp is not an entry of the array but the first accent taken 35 % of
    // the way to white.
    const auto tint = accent[0].interpolatedWith (juce::Colours::white, 0.35f);
    EXPECT_EQ (tvui::blend3 (accent, 0.0f), accent[2]);
    EXPECT_EQ (tvui::blend3 (accent, 0.5f), accent[0]);
    EXPECT_EQ (tvui::blend3 (accent, 1.0f), tint);
    // Positions outside 0 to 1 are held at the nearest end instead of extrapolating.
    EXPECT_EQ (tvui::blend3 (accent, -1.0f), accent[2]);
    EXPECT_EQ (tvui::blend3 (accent, 2.0f), tint);
    // Each half of the ramp is its own linear blend, so 0.25 is halfway from the third colour to
    // the first. The second entry is expected nowhere.
    EXPECT_EQ (tvui::blend3 (accent, 0.25f), accent[2].interpolatedWith (accent[0], 0.5f));
}

TEST (PaintHelpers, UnknownIconsPaintNothingButSetTheColour)
{
    // 7 is a gap inside the range of known ids; 13 and -1 lie just outside or below it.
    for (const int id : { 0, 7, 13, -1 })
    {
        const auto image = paintImage ([id] (juce::Graphics& g)
        {
            tvui::drawIcon (g, id, { 10, 10, 40, 40 }, juce::Colours::red);
        });
        EXPECT_TRUE (paintedBounds (image).isEmpty()) << id;

        // A context starts out black, so a red corner shows that the colour is set even for an id
        // that draws nothing. Callers may go on painting with it.
        const auto coloured = paintImage ([id] (juce::Graphics& g)
        {
            tvui::drawIcon (g, id, { 10, 10, 40, 40 }, juce::Colours::red);
            g.fillRect (0, 0, 2, 2); // in whatever colour drawIcon left
        });
        EXPECT_EQ (coloured.getPixelAt (0, 0), juce::Colours::red) << id;
    }
}

TEST (PaintHelpers, EveryIconPaintsInsideItsAreaAndDiffersFromTheOthers)
{
    std::vector<juce::Image> icons;
    for (const int id : { 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12 })
    {
        SCOPED_TRACE (id);
        const auto image = paintImage ([id] (juce::Graphics& g)
        {
            tvui::drawIcon (g, id, { 20, 20, 20, 20 }, juce::Colours::white);
        });
        const auto painted = paintedBounds (image);
        EXPECT_FALSE (painted.isEmpty());
        // Strokes may reach a pixel past the area, never further.
        EXPECT_TRUE (juce::Rectangle<int> (18, 18, 24, 24).contains (painted)) << painted.toString();
        // Compared before it is added to the list, so each pair is checked once and no icon meets
        // itself.
        for (const auto& other : icons)
            EXPECT_FALSE (samePixels (image, other));
        icons.push_back (image);
    }
}

TEST (PaintHelpers, OpenLockLiftsItsShackle)
{
    const auto shackleTop = [] (int id)
    {
        const auto image = paintImage ([id] (juce::Graphics& g)
        {
            tvui::drawIcon (g, id, { 0, 0, 60, 60 }, juce::Colours::white);
        });
        return paintedBounds (image).getY();
    };
    // Smaller y is higher up: the open lock, 12, must start above the closed one, 11.
    EXPECT_LT (shackleTop (12), shackleTop (11));
}

TEST (PaintHelpers, MoodsOutsideTheTableDrawTheSmilingFace)
{
    const auto glyph = [] (int mood, float time)
    {
        return paintImage ([=] (juce::Graphics& g)
        {
            tvui::drawMoodGlyph (g, mood, { 5, 5, 50, 50 }, juce::Colours::white, 1.9f, time);
        });
    };

    // 7 is the last mood in the table, and an index past either end must fall back to it. Time
    // stays at 0 so that only the mood varies.
    const auto face = glyph (7, 0.0f);
    EXPECT_TRUE (samePixels (glyph (8, 0.0f), face));
    EXPECT_TRUE (samePixels (glyph (-1, 0.0f), face));

    std::vector<juce::Image> glyphs;
    for (int mood = 0; mood < 8; ++mood)
    {
        const auto image = glyph (mood, 0.0f);
        EXPECT_TRUE (juce::Rectangle<int> (3, 3, 54, 54).contains (paintedBounds (image))) << mood;
        for (const auto& other : glyphs)
            EXPECT_FALSE (samePixels (image, other)) << mood;
        glyphs.push_back (image);
    }

    // Only the sunburst, the spiky star and the globe move with time.
    for (int mood = 0; mood < 8; ++mood)
    {
        const bool animated = mood == 1 || mood == 3 || mood == 4;
        // Checked both ways: the three animated glyphs must change between the two times, and the
        // others must match pixel for pixel.
        EXPECT_EQ (! samePixels (glyph (mood, 0.0f), glyph (mood, 1.3f)), animated) << mood;
    }
}

TEST (PaintHelpers, AnimatedGlyphsPointStraightUpAtTimeZero)
{
    // Area 50 at (5, 5): centre 30, 30, s 50. Ray 0 of the sunburst and
    // arm 0 of the spiky star reach 0.48 s = 24 above the centre.
    for (const int mood : { 1, 3 })
    {
        const auto image = paintImage ([mood] (juce::Graphics& g)
        {
            tvui::drawMoodGlyph (g, mood, { 5, 5, 50, 50 }, juce::Colours::white, 1.9f, 0.0f);
        });
        // x = 30 is the border between columns 29 and 30, so a stroke centred there is shared by
        // both and full alpha is not asked for.
        EXPECT_GT (image.getPixelAt (30, 8).getAlpha(), 100) << mood;
        // The tip is at 30 - 24 = 6, and the stroke's edge may spill into row 5 but no higher.
        EXPECT_EQ (paintedBounds (image).getY(), 5) << mood;
    }
}

TEST (PaintHelpers, AccentPillDriftsSixPixelsASecondWithA120PixelPeriod)
{
    // A texture with a distinct colour in every column shows any shift.
    tvui::Palette palette;
    palette.accentTexture = juce::Image (juce::Image::RGB, 500, 90, true);
    // Red repeats after 256 columns, but green then differs by 128: column 10 is (10, 5, 90) and
    // column 266 is (10, 133, 90). The colour depends on x alone, as the drift is sideways.
    for (int x = 0; x < 500; ++x)
        for (int y = 0; y < 90; ++y)
            palette.accentTexture.setPixelAt (x, y, juce::Colour ((uint8_t) (x % 256), (uint8_t) (x / 2), 90));

    const auto pill = [&palette] (double time, float phase)
    {
        // The palette is shared by all calls, so each one sets its own time first; the order in
        // which two pills are painted inside one check does not matter.
        palette.time = time;
        return paintImage ([&] (juce::Graphics& g)
        {
            juce::Path path;
            path.addRoundedRectangle (4.0f, 10.0f, 52.0f, 40.0f, 9.0f);
            tvui::drawAccentPill (g, path, { 4, 10, 52, 40 }, palette, false, phase);
            g.setColour (juce::Colours::red); // the clip is restored afterwards
            g.fillRect (0, 0, 2, 2);
        });
    };

    const auto atZero = pill (0.0, 0.0f);
    // 20 s at 6 pixels a second is 120 pixels, one whole period, so the picture repeats.
    EXPECT_TRUE (samePixels (pill (20.0, 0.0f), atZero));
    // 21 s is 126 pixels, which wraps to 6 and must equal a phase of 6 at time 0: phase is an
    // offset in pixels added to the drift.
    EXPECT_TRUE (samePixels (pill (21.0, 0.0f), pill (0.0, 6.0f)));
    // Without this, a pill that ignored both time and phase would pass the two checks above.
    EXPECT_FALSE (samePixels (pill (21.0, 0.0f), atZero));
    EXPECT_EQ (atZero.getPixelAt (0, 0), juce::Colours::red);
    EXPECT_EQ (atZero.getPixelAt (30, 55).getAlpha(), 0); // nothing outside the path
}

TEST (PaintHelpers, ChromeStaysInsideItsPath)
{
    const auto image = paintImage ([] (juce::Graphics& g)
    {
        juce::Path p;
        p.addEllipse (10, 10, 40, 40);
        tvui::drawChrome (g, p, { 10, 10, 40, 40 });
    });
    EXPECT_EQ (image.getPixelAt (30, 11).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (30, 11).getRed(), 255); // white at the top
    // This corner is inside the area passed in but outside the circle, about 26 from its centre
    // against a radius of 20, so the path does the clipping and not the area.
    EXPECT_EQ (image.getPixelAt (11, 11).getAlpha(), 0);
    EXPECT_TRUE (juce::Rectangle<int> (9, 9, 42, 42).contains (paintedBounds (image)));
}

TEST (PaintHelpers, FontsUseTheirSizeAndKerning)
{
    const auto ui = tvui::uiFont (14.0f, true);
    EXPECT_FLOAT_EQ (ui.getHeight(), 14.0f);
    EXPECT_TRUE (ui.isBold());
    // The kerning factor is a share of the font height: 0.12 at 14 adds about 1.7 pixels after
    // each character.
    EXPECT_FLOAT_EQ (ui.getExtraKerningFactor(), 0.12f);
    EXPECT_FALSE (tvui::uiFont (11.0f, false).isBold());

    const auto title = tvui::titleFont (100.0f);
    EXPECT_FLOAT_EQ (title.getHeight(), 100.0f);
    EXPECT_TRUE (title.isBold());
    EXPECT_FLOAT_EQ (title.getExtraKerningFactor(), 0.0f);

    EXPECT_FALSE (tvui::logFont (10.5f).isBold());
    EXPECT_FLOAT_EQ (tvui::logFont (10.5f).getHeight(), 10.5f);
}
} // namespace
