#pragma once

#include "ui/look/Palette.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tvui
{
/** The 256-entry accent colour ramp the accent texture is looked up in. */
using ColourLut = std::array<juce::Colour, 256>;

/** The accent ramp for the given accents: eight stops from accent 0 back to
    accent 0, dark entries lifted toward a light tint. Entry 0 is accent 0
    (lifted like the others), so entries 0 and 255 are equal. */
ColourLut buildColourLut (const std::array<juce::Colour, 3>& accent);

/** The accent texture's dither table: width × height values in −24..24 from
    juce::Random seeded with 5, the same on every run. */
std::vector<int8_t> makeDitherTable (int width, int height);

/** Paints the flowing accent field into texture (RGB) at animation time
    `time` (seconds): per pixel one ramp look-up plus the dither value.
    dither must hold width × height entries. */
void paintAccentTexture (juce::Image& texture, const ColourLut& lut, const std::vector<int8_t>& dither, float time);
/** paintAccentTexture with the field's lanes chosen: eight floats wide
    (only where the processor has AVX2) or four, and with near sines first
    (only where laneSine::nearRuns()) or the library's throughout. All give
    the same bytes; tests compare each with the per-pixel form. */
void paintAccentTextureInLanes (juce::Image& texture, const ColourLut& lut, const std::vector<int8_t>& dither, float time,
                                bool eightWide, bool nearFirst = false);

/** The 256 × 256 film-grain tile laid over the cards (juce::Random seeded
    with 7, the same on every run). */
juce::Image makeGrainTile();

/** Blends tile (ARGB), repeated from (0, 0), over all of image (ARGB):
    exactly what a tiled image fill at full opacity draws, without its
    per-pixel bookkeeping. */
void blendTiled (juce::Image& image, const juce::Image& tile);

/** The cards layer: drop shadows, card fills, outlines and sheens of the two
    cards, the mood band's shadow and the grain (grainTile: makeGrainTile's
    tile), at renderScale pixels per design pixel over a design area of
    designSize. */
juce::Image renderCardsImage (juce::Rectangle<int> designSize, float renderScale, const Palette& palette,
                              juce::Rectangle<float> timelineCard, juce::Rectangle<float> soundCard,
                              juce::Rectangle<float> moodRect, const juce::Image& grainTile);

/** The backdrop: background fill, the three accent glows and the cards
    layer stretched over it, at renderScale pixels per design pixel. */
juce::Image renderBackdropImage (juce::Rectangle<int> designSize, float renderScale, const Palette& palette,
                                 const juce::Image& cards);

/** renderBackdropImage in its two steps: the fill and the glows (RGB),
    then the cards layer laid over them. */
juce::Image renderBackdropGlows (juce::Rectangle<int> designSize, float renderScale, const Palette& palette);
void layCardsOver (juce::Image& backdrop, const juce::Image& cards);

/** The title logo and where its gem sits. */
struct TitleRender
{
    juce::Image image;                 ///< ARGB, titleRect × renderScale; transparent when nothing could be drawn
    juce::Point<float> glyphCentre;    ///< centre of the second glyph, content coordinates
    float glyphHalfWidth = 8.0f;       ///< half that glyph's width
    bool hasGem = false;               ///< false when the font gave no usable outline
};

/** Renders "TALVEREN" in chrome into titleRect at renderScale with the given
    font (titleFont at 100 in the editor). A font without usable outlines
    (empty or non-finite bounds) gives a transparent image, half width 8 and
    no gem instead of degenerate geometry. */
TitleRender renderTitleImage (juce::Rectangle<float> titleRect, float renderScale, const juce::Font& font);

/** Paints the title gem over the second glyph: a jewel, its highlight and a
    star that twinkles with a period of π seconds. */
void paintTitleGem (juce::Graphics& g, juce::Point<float> glyphCentre, float glyphHalfWidth, const Palette& palette);

/** Where the gem's twinkling star can reach (content coordinates): the only
    part of the title that changes while the accents rest. */
juce::Rectangle<float> titleGemTwinkleArea (juce::Point<float> glyphCentre, float glyphHalfWidth);

/** The key line: the key name up to its first space, a space, and the rest
    upper-cased ("C minor" → "C MINOR", "Db major" → "Db MAJOR"). */
juce::String keyLine (const juce::String& keyName);

/** The bars and tempo line: totalBeats / 4 and bpm, each rounded half away
    from zero, as "16 BARS  ·  128 BPM". A non-finite tempo shows as 120. */
juce::String barsTempoLine (double totalBeats, double bpm);

/** The scale button's label for a UI scale: e.g. "75%  ▾". */
juce::String scaleLabel (float uiScale);
} // namespace tvui
