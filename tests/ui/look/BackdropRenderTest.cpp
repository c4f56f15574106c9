// The first editor's layers rendered on threads of their own are the bytes
// the message thread renders, and are handed over once, for their inputs only.

#include "ui/look/BackdropRender.h"

#include "ui/Content.h"
#include "ui/look/Palette.h"
#include "ui/look/Theme.h"

#include "ui/PixelDifference.h"

#include <gtest/gtest.h>

namespace
{
// The design size, the other two accents and the frames are fixed here, so two calls with the same
// arguments describe the same picture and a test varies only the scale and the first accent.
tvui::BackdropRender::Inputs inputsFor (float renderScale, juce::Colour firstAccent)
{
    return tvui::Content::backdropInputsFor ({ tvui::Content::designWidth, tvui::Content::designHeight }, renderScale,
                                             { firstAccent, juce::Colour (0xff203060), juce::Colour (0xffe0c0ff) },
                                             tvui::Content::frames());
}
} // namespace

TEST (BackdropRender, LayersAreWhatTheMessageThreadRenders)
{
    for (const float renderScale : { 1.0f, 2.5f })
    {
        SCOPED_TRACE (renderScale);
        const auto inputs = inputsFor (renderScale, juce::Colour (0xffff6a3d));
        tvui::BackdropRender render (inputs);

        tvui::Palette palette;
        palette.accent = inputs.accents;
        const auto grain = tvui::makeGrainTile();
        // The grain comes first because the cards are drawn with it, and the cards are then laid
        // over the glows. The backdrop layer is therefore compared with the cards already in it,
        // not as bare glows.
        const auto cards = tvui::renderCardsImage (inputs.designSize, renderScale, palette, inputs.timelineCard,
                                                   inputs.soundCard, inputs.moodRect, grain);
        auto backdrop = tvui::renderBackdropGlows (inputs.designSize, renderScale, palette);
        tvui::layCardsOver (backdrop, cards);

        tvui::BackdropRender::Layers layers;
        ASSERT_TRUE (render.take (inputs, layers));
        EXPECT_TRUE (sameBytes (layers.grain, grain));
        EXPECT_TRUE (sameBytes (layers.cards, cards));
        EXPECT_TRUE (sameBytes (layers.backdrop, backdrop));

        // Once only.
        tvui::BackdropRender::Layers again;
        EXPECT_FALSE (render.take (inputs, again));
        EXPECT_TRUE (again.backdrop.isNull());
    }
}

TEST (BackdropRender, OtherInputsGetNothing)
{
    // Each copy differs from started in one field: the scale (2 to 2.5), the first accent, or the
    // sound card moved down by one. A comparison of inputs that skipped that field would hand over
    // layers made for something else.
    const auto started = inputsFor (2.0f, juce::Colour (0xffff6a3d));
    auto otherScale = started;
    otherScale.renderScale = 2.5f;
    auto otherMood = started;
    otherMood.accents[0] = juce::Colour (0xff3dffa0);
    auto otherCard = started;
    otherCard.soundCard = otherCard.soundCard.translated (0.0f, 1.0f);

    for (const auto& wanted : { otherScale, otherMood, otherCard })
    {
        // A new render for each request, so that a refusal cannot come from an earlier take having
        // emptied it.
        tvui::BackdropRender render (started);
        tvui::BackdropRender::Layers layers;
        EXPECT_FALSE (render.take (wanted, layers));
        EXPECT_TRUE (layers.backdrop.isNull() && layers.cards.isNull() && layers.grain.isNull());
    }

    // Let go unasked: the destructor waits for the render.
    tvui::BackdropRender { started };
}
