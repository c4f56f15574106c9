// The fonts the plug-in carries: the painting helpers find them by the faces
// they ask for, an installed named family still wins, the one glyph the
// files lack is drawn, and texts whose layout depends on their width fit.

#include "ui/look/EmbeddedFonts.h"
#include "ui/look/PaintHelpers.h"

#include "engine/MoodTable.h"

#include <gtest/gtest.h>

namespace
{
using tvui::EmbeddedFace;

/** The machine has none of the families the interface names, so every
    helper must fall back to a carried face (true on Debian, where the
    tests run; a machine that has them checks the other branch below). */
bool namedFamiliesMissing()
{
    const auto installed = juce::Font::findAllTypefaceNames();
    return ! installed.contains ("Avenir Next") && ! installed.contains ("Didot") && ! installed.contains ("Menlo");
}

juce::Rectangle<float> outlineBounds (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path.getBounds();
}

TEST (EmbeddedFonts, TheHelpersDrawWithTheCarriedFaceOfEachRole)
{
    if (! namedFamiliesMissing())
        GTEST_SKIP() << "a named family is installed";

    struct Row
    {
        const char* role;
        juce::Font font;
        EmbeddedFace face;
        const char* family;
        const char* style;
    };
    const Row rows[] = {
        { "interface", tvui::uiFont (12.0f, false), EmbeddedFace::sans, "Inter", "Regular" },
        { "interface bold", tvui::uiFont (12.0f, true), EmbeddedFace::sansBold, "Inter", "Bold" },
        { "title", tvui::titleFont (44.0f), EmbeddedFace::title, "GFS Didot", "Bold" },
        { "logs", tvui::logFont (10.5f), EmbeddedFace::mono, "League Mono", "Regular" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.role);
        const auto face = tvui::embeddedTypeface (row.face);
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (row.font.getTypefacePtr(), face);
        // The names come from the font file itself, so they prove which file
        // was compiled in for the role.
        EXPECT_EQ (face->getName(), row.family);
        EXPECT_EQ (face->getStyle(), row.style);
        EXPECT_EQ (row.font.getTypefaceName(), row.family);
        EXPECT_EQ (row.font.isBold(), juce::String (row.style) == "Bold");
        // Real outlines of about the font's cap height.
        const auto capital = outlineBounds (row.font, "H");
        EXPECT_GT (capital.getHeight(), 0.55f * row.font.getHeight());
        EXPECT_LT (capital.getHeight(), 0.9f * row.font.getHeight());
    }

    // Bold is its own file, heavier and wider than the plain one.
    EXPECT_GT (tvui::textWidth (tvui::uiFont (12.0f, true), "MELANCHOLIC"),
               tvui::textWidth (tvui::uiFont (12.0f, false), "MELANCHOLIC"));
    // The logs' face is monospaced.
    EXPECT_FLOAT_EQ (tvui::textWidth (tvui::logFont (10.5f), "iiii"), tvui::textWidth (tvui::logFont (10.5f), "MMMM"));
}

TEST (EmbeddedFonts, AnInstalledNamedFamilyWinsOverTheCarriedFace)
{
    const juce::StringArray withIt { "DejaVu Sans", "Avenir Next" }, without { "DejaVu Sans" };
    for (const bool bold : { false, true })
    {
        const auto face = bold ? EmbeddedFace::sansBold : EmbeddedFace::sans;
        const auto named = tvui::namedOrEmbedded ("Avenir Next", 13.0f, bold, face, withIt);
        EXPECT_EQ (named.getTypefaceName(), "Avenir Next");
        EXPECT_EQ (named.isBold(), bold);
        EXPECT_FLOAT_EQ (named.getHeight(), 13.0f);

        const auto carried = tvui::namedOrEmbedded ("Avenir Next", 13.0f, bold, face, without);
        EXPECT_EQ (carried.getTypefacePtr(), tvui::embeddedTypeface (face));
        EXPECT_EQ (carried.isBold(), bold);
        EXPECT_FLOAT_EQ (carried.getHeight(), 13.0f);
    }
}

TEST (EmbeddedFonts, RegisteringAgainKeepsTheSameFaces)
{
    const auto before = tvui::embeddedTypeface (EmbeddedFace::title);
    tvui::registerEmbeddedFonts();
    tvui::registerEmbeddedFonts();
    EXPECT_EQ (tvui::embeddedTypeface (EmbeddedFace::title), before);
}

TEST (EmbeddedFonts, TheScaleButtonsTriangleIsASmallTriangleNotTheMissingGlyphBox)
{
    const juce::String triangle (juce::CharPointer_UTF8 ("\xe2\x96\xbe"));
    for (const bool bold : { false, true })
    {
        const auto font = tvui::namedOrEmbedded ("no such family", 20.0f, bold,
                                                 bold ? EmbeddedFace::sansBold : EmbeddedFace::sans, {});
        const auto glyph = outlineBounds (font, triangle);
        const auto capital = outlineBounds (font, "H");
        EXPECT_GT (glyph.getWidth(), 5.0f);
        EXPECT_LT (glyph.getWidth(), capital.getWidth() * 1.2f);
        EXPECT_GT (glyph.getY(), capital.getY() + 2.0f); // below the cap height
        EXPECT_LT (glyph.getBottom(), 0.0f);            // above the baseline

        // Around it the face keeps its own spacing: the triangle only adds
        // its advance.
        const float around = tvui::textWidth (font, "100%  " + triangle + "  AV");
        const float without = tvui::textWidth (font, "100%  ") + tvui::textWidth (font, "  AV");
        EXPECT_NEAR (around - without, 0.55f * 20.0f, 0.01f);
    }
}

TEST (EmbeddedFonts, TextsWhoseLayoutDependsOnTheirWidthFit)
{
    if (! namedFamiliesMissing())
        GTEST_SKIP() << "a named family is installed";

    // Each mood's name under its glyph in the mood band (a column of
    // 1000 / 8 design pixels, 11 bold).
    for (const auto& mood : tv::moodTable())
        EXPECT_LT (tvui::textWidth (tvui::uiFont (11.0f, true), mood.name), 1000.0f / 8.0f - 8.0f) << mood.name;

    // Chord names in half-bar blocks of 8 bars (16 blocks over the 960
    // design pixels of the timeline: a name box of 57 - 16 pixels): the
    // common long names fit at the smallest size the shrinking reaches (9),
    // so they are never cut there.
    const float box = 960.0f / 16.0f - 3.0f - 16.0f;
    for (const char* name : { "Cmaj7", "Ebmaj7", "F#m7b5", "Bbadd9", "Gsus4", "C#m7b5", "Abmaj9" })
        EXPECT_LE (tvui::textWidth (tvui::uiFont (9.0f, true), name), box) << name;
}

TEST (EmbeddedFonts, FittedTextsEndWithAnEllipsisAtEveryWidth)
{
    const auto font = tvui::uiFont (9.0f, true);
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    const juce::String name ("B7b9");
    const float full = tvui::textWidth (font, name);

    EXPECT_EQ (tvui::fitWithEllipsis (font, name, full), name);
    EXPECT_EQ (tvui::fitWithEllipsis (font, name, 1000.0f), name);
    for (float width = full - 0.25f; width >= 0.0f; width -= 0.25f)
    {
        const auto shown = tvui::fitWithEllipsis (font, name, width);
        SCOPED_TRACE ("width " + juce::String (width) + ": " + shown);
        EXPECT_TRUE (shown.endsWith (ellipsis));
        EXPECT_TRUE (name.startsWith (shown.dropLastCharacters (1)));
        // Within the width, unless only the ellipsis is left.
        if (shown != ellipsis)
        {
            EXPECT_LE (tvui::textWidth (font, shown), width);
        }
    }
    // A cut never leaves a space before the ellipsis.
    EXPECT_EQ (tvui::fitWithEllipsis (font, "AB CDEFGH", tvui::textWidth (font, "AB" + ellipsis) + 0.1f), "AB" + ellipsis);
}
} // namespace
