// The accent ramp and texture, the seeded dither and grain tables, the title
// logo with and without a usable font, and the header texts.

#include "ui/look/LaneSine.h"
#include "ui/look/PaintHelpers.h"
#include "ui/look/Theme.h"

#include "engine/MoodTable.h"

#include "ui/PixelDifference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
int rgbDistance (juce::Colour a, juce::Colour b)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) + std::abs ((int) a.getGreen() - (int) b.getGreen())
         + std::abs ((int) a.getBlue() - (int) b.getBlue());
}

std::array<juce::Colour, 3> accentsOf (int mood)
{
    const auto& m = tv::moodTable()[(size_t) mood];
    return { juce::Colour (m.accentColour), juce::Colour (m.darkColour), juce::Colour (m.lightColour) };
}

/** FNV-1a over bytes: a fingerprint of a table that must never change. */
template <typename Bytes>
uint32_t fingerprint (const Bytes& bytes)
{
    uint32_t h = 2166136261u;
    for (auto b : bytes)
        h = (h ^ (uint8_t) b) * 16777619u;
    return h;
}

TEST (Theme, RampStartsAndEndsOnTheFirstAccentForEveryMood)
{
    for (int mood = 0; mood < 8; ++mood)
    {
        SCOPED_TRACE (mood);
        const auto accent = accentsOf (mood);
        const auto lut = tvui::buildColourLut (accent);

        EXPECT_EQ (lut[0], lut[255]); // no seam where the field wraps
        EXPECT_EQ (lut[0].getAlpha(), 255);

        // Entry 0 is accent 0, lifted toward the light tint only when dark.
        const auto light = accent[2].interpolatedWith (juce::Colours::white, 0.6f);
        auto expected = accent[0];
        if (expected.getPerceivedBrightness() < 0.52f)
            expected = expected.interpolatedWith (light, (0.52f - expected.getPerceivedBrightness()) * 1.3f);
        EXPECT_EQ (lut[0], expected);

        // Neighbouring entries never jump: the ramp is continuous.
        for (size_t i = 1; i < 256; ++i)
            EXPECT_LT (rgbDistance (lut[i - 1], lut[i]), 60) << "entry " << i;
    }
}

TEST (Theme, RampPassesThroughItsStops)
{
    const auto accent = accentsOf (1);
    const auto lut = tvui::buildColourLut (accent);
    // Entry 0.30 × 255 ≈ 76.5: entries 76 and 77 straddle the light tint,
    // which is bright, so no lift applies there.
    const auto light = accent[2].interpolatedWith (juce::Colours::white, 0.6f);
    EXPECT_LT (rgbDistance (lut[76], light), 12);
    EXPECT_LT (rgbDistance (lut[77], light), 12);
}

TEST (Theme, DitherAndGrainAreTheSameOnEveryRun)
{
    const auto dither = tvui::makeDitherTable (500, 90);
    ASSERT_EQ (dither.size(), 45000u);
    EXPECT_EQ (dither, tvui::makeDitherTable (500, 90));
    EXPECT_EQ (*std::min_element (dither.begin(), dither.end()), -24);
    EXPECT_EQ (*std::max_element (dither.begin(), dither.end()), 24);
    EXPECT_EQ (fingerprint (dither), 3013260311u);

    const auto grain = tvui::makeGrainTile();
    ASSERT_EQ (grain.getBounds(), juce::Rectangle<int> (0, 0, 256, 256));
    std::vector<uint32_t> pixels;
    int maxAlpha = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            const auto c = grain.getPixelAt (x, y);
            pixels.push_back (c.getARGB());
            maxAlpha = juce::jmax (maxAlpha, (int) c.getAlpha());
        }
    EXPECT_EQ (maxAlpha, 13);
    std::vector<uint8_t> bytes;
    for (auto p : pixels)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back ((uint8_t) (p >> shift));
    EXPECT_EQ (fingerprint (bytes), 2374890984u);
}

TEST (Theme, TiledBlendIsWhatJucesTiledFillDraws)
{
    juce::Random random (11);
    juce::Image tile (juce::Image::ARGB, 37, 23, true);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            tile.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) random.nextInt (256)));

    const auto background = [&random]
    {
        juce::Image image (juce::Image::ARGB, 300, 200, true);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) (x + y)));
        return image;
    }();

    auto expected = background.createCopy(), actual = background.createCopy();
    {
        juce::Graphics g (expected);
        g.setTiledImageFill (tile, 0, 0, 1.0f);
        g.fillAll();
    }
    tvui::blendTiled (actual, tile);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ (actual.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << "," << y;
}

TEST (Theme, TextureIsOpaqueRampColoursPlusDitherAndFollowsTheClock)
{
    const auto lut = tvui::buildColourLut (accentsOf (2));
    const auto dither = tvui::makeDitherTable (500, 90);
    juce::Image a (juce::Image::RGB, 500, 90, true), b (juce::Image::RGB, 500, 90, true);
    tvui::paintAccentTexture (a, lut, dither, 3.0f);
    tvui::paintAccentTexture (b, lut, dither, 3.0f);

    int differences = 0;
    for (int y = 0; y < 90; y += 3)
        for (int x = 0; x < 500; x += 3)
        {
            EXPECT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y));
            // Some ramp entry within the dither range explains the pixel.
            const auto p = a.getPixelAt (x, y);
            const int d = dither[(size_t) (y * 500 + x)];
            bool explained = false;
            for (const auto& c : lut)
                explained = explained
                         || (p.getRed() == juce::jlimit (0, 255, c.getRed() + d)
                             && p.getGreen() == juce::jlimit (0, 255, c.getGreen() + d)
                             && p.getBlue() == juce::jlimit (0, 255, c.getBlue() + d));
            ASSERT_TRUE (explained) << x << "," << y;
        }

    tvui::paintAccentTexture (b, lut, dither, 4.0f);
    for (int x = 0; x < 500; x += 5)
        differences += a.getPixelAt (x, 40) != b.getPixelAt (x, 40) ? 1 : 0;
    EXPECT_GT (differences, 50);
}

/** The accent texture as it was first written, one pixel at a time with
    three std::sin calls each: what paintAccentTexture must match byte for
    byte, however it gets there. */
void referenceAccentTexture (juce::Image& texture, const tvui::ColourLut& lut, const std::vector<int8_t>& dither, float time)
{
    const int w = texture.getWidth(), h = texture.getHeight();
    const float t = time * 0.32f;
    std::vector<std::array<float, 3>> columns ((size_t) w);
    for (int x = 0; x < w; ++x)
    {
        const float o = 5.5f * (float) x / (float) (w - 1);
        columns[(size_t) x] = { o, 0.35f * std::sin (0.9f * o - 0.7f * t), 0.45f * std::sin (1.4f * o - 0.9f * t) };
    }

    for (int y = 0; y < h; ++y)
    {
        const float fy = (float) y / (float) (h - 1);
        const float gy = 0.55f * std::sin (2.3f * fy + 1.1f * t);
        const float hy = 0.25f * std::cos (3.1f * fy + 0.5f * t);
        for (int x = 0; x < w; ++x)
        {
            const auto& column = columns[(size_t) x];
            const float p = gy + column[0] + column[1];
            const float q = fy + hy + column[2];
            const float v = p + 0.4f * std::sin (3.0f * q + 0.6f * t);
            const float q2 = q + 0.4f * std::sin (1.7f * p - 0.8f * t);
            const float field = 0.42f * (0.35f * std::sin (2.0f * q2 + 1.3f * v) + 0.55f * v + 1.25f * q2) + 0.05f * t;

            auto whole = (float) (int) field;
            if (whole > field)
                whole -= 1.0f;
            const auto colour = lut[(size_t) juce::jlimit (0, 255, (int) ((field - whole) * 255.0f))];
            const int d = dither[(size_t) (y * w + x)];
            texture.setPixelAt (x, y, juce::Colour ((uint8_t) juce::jlimit (0, 255, colour.getRed() + d),
                                                    (uint8_t) juce::jlimit (0, 255, colour.getGreen() + d),
                                                    (uint8_t) juce::jlimit (0, 255, colour.getBlue() + d)));
        }
    }
}

TEST (Theme, TextureIsByteForByteThePerPixelOne)
{
    // Times from the start to past the point (t ≈ 470 s) where the sines'
    // arguments leave the short reduction, for the editor's size and odd
    // ones (rows that are no whole number of lanes), two ramps and both
    // pixel formats.
    struct Size
    {
        int w, h;
    };
    for (const auto size : { Size { 500, 90 }, Size { 37, 5 }, Size { 2, 2 }, Size { 131, 17 } })
        for (const float time : { 0.0f, 0.0173f, 3.0f, 61.5f, 1000.0f, 12345.6f, 1.0e5f })
            for (const int mood : { 0, 5 })
                for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
                {
                    const auto lut = tvui::buildColourLut (accentsOf (mood));
                    const auto dither = tvui::makeDitherTable (size.w, size.h);
                    juce::Image expected (format, size.w, size.h, true), actual (format, size.w, size.h, true);
                    referenceAccentTexture (expected, lut, dither, time);
                    tvui::paintAccentTexture (actual, lut, dither, time);
                    EXPECT_TRUE (sameBytes (actual, expected)) << size.w << "x" << size.h << " at " << time << " s, mood " << mood
                                                               << (format == juce::Image::RGB ? " RGB" : " ARGB");
                    // And in the lanes this processor does not pick by itself,
                    // with the near sines first and without.
                    for (const bool eightWide : { false, true })
                        for (const bool nearFirst : { false, true })
                        {
                            juce::Image lanes (format, size.w, size.h, true);
                            tvui::paintAccentTextureInLanes (lanes, lut, dither, time, eightWide, nearFirst);
                            EXPECT_TRUE (sameBytes (lanes, expected))
                                << size.w << "x" << size.h << " at " << time << " s, " << (eightWide ? "eight" : "four")
                                << " wide" << (nearFirst ? ", near sines first" : "");
                        }
                }
}

TEST (Theme, TextureWithNearSinesFirstIsTheLibrarysOverADayOfClock)
{
    // Near sines pick the index on their own wherever the field is not
    // close to a step, and the pixels close to one are redone: a few
    // hundred frames from the first second to a day, the later ones where
    // the field's own rounding widens the margins, each byte for byte the
    // per-pixel one. (The near sines mostly give the library's very float:
    // with no margins at all, one pixel of these frames differs.)
    if (! tvui::laneSine::nearRuns())
        GTEST_SKIP() << "no near sines on this CPU or library";
    const auto lut = tvui::buildColourLut (accentsOf (3));
    const auto dither = tvui::makeDitherTable (500, 90);
    juce::Image expected (juce::Image::RGB, 500, 90, true), actual (juce::Image::RGB, 500, 90, true);
    juce::Random random (11);
    for (int frame = 0; frame < 240; ++frame)
    {
        const float time = frame < 120 ? (float) frame * 4.37f : (float) std::pow (10.0, 2.7 + 2.3 * random.nextDouble());
        referenceAccentTexture (expected, lut, dither, time);
        tvui::paintAccentTextureInLanes (actual, lut, dither, time, true, true);
        ASSERT_TRUE (sameBytes (actual, expected)) << "at " << time << " s";
    }
}

TEST (Theme, TitleFitsItsRectangleAndPlacesTheGemOnTheSecondGlyph)
{
    const juce::Rectangle<float> titleRect (22, 6, 270, 52);
    const auto title = tvui::renderTitleImage (titleRect, 2.0f, tvui::titleFont (100.0f));
    ASSERT_EQ (title.image.getBounds(), juce::Rectangle<int> (0, 0, 540, 104));
    EXPECT_TRUE (title.hasGem);
    EXPECT_GT (title.glyphHalfWidth, 4.0f);
    EXPECT_LT (title.glyphHalfWidth, 40.0f);
    EXPECT_TRUE (titleRect.contains (title.glyphCentre));
    // The second glyph sits right of the first, in the left half.
    EXPECT_LT (title.glyphCentre.x, titleRect.getCentreX());

    int opaque = 0;
    for (int y = 0; y < 104; y += 2)
        for (int x = 0; x < 540; x += 2)
            opaque += title.image.getPixelAt (x, y).getAlpha() > 200 ? 1 : 0;
    EXPECT_GT (opaque, 1000);
    // Left-aligned 2 design pixels from the edge: nothing drawn left of it
    // but the soft shadow.
    for (int y = 0; y < 104; ++y)
        EXPECT_LT (title.image.getPixelAt (0, y).getAlpha(), 100);
}

/** What a machine without fonts gives: glyphs that advance but have no
    outline. */
class OutlineFreeTypeface : public juce::Typeface
{
public:
    OutlineFreeTypeface() : juce::Typeface ("none", "Regular") {}
    float getAscent() const override { return 0.8f; }
    float getDescent() const override { return 0.2f; }
    float getHeightToPointsFactor() const override { return 1.0f; }
    float getStringWidth (const juce::String& text) override { return 0.5f * (float) text.length(); }
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        xOffsets.add (0.0f);
        for (int i = 0; i < text.length(); ++i)
        {
            glyphs.add ((int) text[i]);
            xOffsets.add (0.5f * (float) (i + 1));
        }
    }
    bool getOutlineForGlyph (int, juce::Path&) override { return false; }
    juce::EdgeTable* getEdgeTableForGlyph (int, const juce::AffineTransform&, float) override { return nullptr; }
};

TEST (Theme, TitleWithoutUsableOutlinesIsEmptyWithoutGem)
{
    const juce::Font font (juce::Typeface::Ptr (new OutlineFreeTypeface()));

    for (const float scale : { 2.0f, 2.5f })
    {
        const auto title = tvui::renderTitleImage ({ 22, 6, 270, 52 }, scale, font.withHeight (100.0f));
        EXPECT_EQ (title.image.getWidth(), (int) (270 * scale));
        EXPECT_FALSE (title.hasGem);
        EXPECT_FLOAT_EQ (title.glyphHalfWidth, 8.0f);
        for (int y = 0; y < title.image.getHeight(); y += 4)
            for (int x = 0; x < title.image.getWidth(); x += 4)
                ASSERT_EQ (title.image.getPixelAt (x, y).getAlpha(), 0);
    }
}

TEST (Theme, HeaderTextsRoundHalfAwayFromZero)
{
    struct KeyRow
    {
        const char* keyName;
        const char* shown;
    };
    for (const auto& row : { KeyRow { "C minor", "C MINOR" }, KeyRow { "Db major", "Db MAJOR" },
                             KeyRow { "F# minor", "F# MINOR" }, KeyRow { "C", "C " }, KeyRow { "", " " } })
        EXPECT_EQ (tvui::keyLine (row.keyName), juce::String (row.shown)) << row.keyName;

    const juce::String dot (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
    struct BarsRow
    {
        double beats, bpm;
        const char* bars;
        const char* tempo;
    };
    for (const auto& row : { BarsRow { 64.0, 127.5, "16", "128" }, BarsRow { 16.0, 126.5, "4", "127" },
                             BarsRow { 8.0, 120.0, "2", "120" }, BarsRow { 32.0, 299.4, "8", "299" },
                             BarsRow { 16.0, std::nan (""), "4", "120" } })
        EXPECT_EQ (tvui::barsTempoLine (row.beats, row.bpm),
                   juce::String (row.bars) + " BARS" + dot + row.tempo + " BPM");

    const juce::String tail (juce::CharPointer_UTF8 ("%  \xe2\x96\xbe"));
    EXPECT_EQ (tvui::scaleLabel (0.75f), "75" + tail);
    EXPECT_EQ (tvui::scaleLabel (0.5f), "50" + tail);
    EXPECT_EQ (tvui::scaleLabel (1.25f), "125" + tail);
    EXPECT_EQ (tvui::scaleLabel (1.0f), "100" + tail);
}
} // namespace
