// The content's animation tick, its theme (accent ramp and texture), the
// cached backdrop images and its paint.

#include "ui/Content.h"

#include "engine/MoodTable.h"
#include "processor/TalverenProcessor.h"
#include "ui/ParamValue.h"
#include "ui/look/PaintHelpers.h"

#include <cmath>

namespace tvui
{
namespace
{
/** Summed red, green and blue distance; alpha is not compared. */
int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::abs ((int) a.getRed() - (int) b.getRed())
         + std::abs ((int) a.getGreen() - (int) b.getGreen())
         + std::abs ((int) a.getBlue() - (int) b.getBlue());
}

/** Sets what the tick shows on a button and repaints it only when that
    changed, so a new state shows at the next frame instead of waiting for
    the periodic repaint. */
void showButtonState (Btn& b, const juce::String& label, int icon, bool active, bool enabled)
{
    if (b.label == label && b.icon == icon && b.active == active && b.enabled == enabled)
        return;

    b.label = label;
    b.icon = icon;
    b.active = active;
    b.enabled = enabled;
    b.repaint();
}
} // namespace

void Content::tick (float dt)
{
    palette.time += (double) dt;
    ++frameCount;
    const bool evenFrame = (frameCount % 2) == 0;

    // The accents ease toward the mood's colours and snap once close.
    const auto& mood = tv::moodTable()[(size_t) currentMood()];
    const std::array<juce::Colour, 3> targets { juce::Colour (mood.accentColour), juce::Colour (mood.darkColour),
                                                juce::Colour (mood.lightColour) };
    const float approach = juce::jmin (2.2f * dt, 1.0f);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto c = palette.accent[i].interpolatedWith (targets[i], approach);
        palette.accent[i] = channelDistance (c, targets[i]) <= 6 ? targets[i] : c;
    }

    if (evenFrame)
        rebuildTheme();

    const bool playing = processor->previewPlaying.load();
    showButtonState (playBtn, playing ? "STOP" : "PLAY", playing ? 3 : 2, playing, playBtn.enabled);
    showButtonState (undoBtn, undoBtn.label, undoBtn.icon, undoBtn.active, ! processor->history.empty());
    showButtonState (scaleBtn, scaleLabel (processor->uiScale), scaleBtn.icon, scaleBtn.active, scaleBtn.enabled);

    moodBand.tick (dt);
    timeline.tick (dt);

    if (evenFrame)
    {
        moodBand.repaint();
        newChordsBtn.repaint();
        for (auto& knob : knobs)
            knob->repaint();
        lengthSeg.repaint();
        flowSeg.repaint();
        if (melodyBtn.active)
            melodyBtn.repaint();
        if (playBtn.active)
            playBtn.repaint();
    }

    if (timeline.needsRepaint || timeline.dragging || frameCount % 15 == 0)
        timeline.repaint();

    repaint (titleRect.expanded (12.0f).getSmallestIntegerContainer());

    if (aboutPanel.isVisible())
        aboutPanel.tick (evenFrame);

    showButtonState (aboutBtn, aboutBtn.label, aboutBtn.icon, processor->updater.state.load() == 3, aboutBtn.enabled);

    repaint (600, (int) timelineCard.getY() + 12, 400, 50);

    if (pianoRollCallout > 0.0f)
    {
        pianoRollCallout = juce::jmax (0.0f, pianoRollCallout - dt);
        repaint (pianoRollCalloutBox().getSmallestIntegerContainer().expanded (4));
    }

    if (scaleToast > 0.0f)
    {
        scaleToast = juce::jmax (0.0f, scaleToast - dt);
        repaint (scaleBtn.getRight() - 300, scaleBtn.getY(), 300, 90);
    }

    const bool melodyOn = (int) paramValue (*processor, tv::ParamIds::melody) != 0;
    showButtonState (melodyBtn, melodyBtn.label, melodyBtn.icon, melodyOn, melodyBtn.enabled);

    const bool accentsMoving = palette.accent != backgroundAccents;
    if (accentsMoving && frameCount % 3 == 0)
        repaint();

    if (accentsMoving || frameCount % 15 == 0)
        for (auto* child : getChildren())
            if (child != &moodBand && child != &timeline)
                child->repaint();
}

void Content::rebuildTheme()
{
    colourLut = buildColourLut (palette.accent);

    auto& texture = palette.accentTexture;
    if (texture.isNull())
        return;

    const auto cells = (size_t) texture.getWidth() * (size_t) texture.getHeight();
    if (dither.size() != cells)
        dither = makeDitherTable (texture.getWidth(), texture.getHeight());

    paintAccentTexture (texture, colourLut, dither, palette.seconds());
}

void Content::renderBackground()
{
    backgroundAccents = palette.accent;

    if (cardsImage.isNull())
        renderCards();

    backgroundImage = renderBackdropImage (getLocalBounds(), renderScale, palette, cardsImage);

    if (titleImage.isNull())
        renderTitle();
}

void Content::renderCards()
{
    cardsImage = renderCardsImage (getLocalBounds(), renderScale, palette, timelineCard, soundCard, moodRect);
}

void Content::renderTitle()
{
    auto title = renderTitleImage (titleRect, renderScale, titleFont (100.0f));
    titleImage = title.image;
    titleGlyphCentre = title.glyphCentre;
    titleGlyphHalfWidth = title.glyphHalfWidth;
    titleHasGem = title.hasGem;
}

void Content::paint (juce::Graphics& g)
{
    if (backgroundImage.isNull() || (palette.accent != backgroundAccents && frameCount % 3 == 0))
        renderBackground();

    g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    g.drawImage (titleImage, titleRect, juce::RectanglePlacement::stretchToFit);

    if (titleHasGem)
        paintTitleGem (g, titleGlyphCentre, titleGlyphHalfWidth, palette);

    g.setColour (palette.muted);
    g.setFont (uiFont (10.0f, true));
    g.drawText (juce::String (juce::CharPointer_UTF8 ("MOOD  \xe2\x86\x92  CHORDS")),
                juce::Rectangle<float> (titleRect.getRight() + 16.0f, 20.0f, 200.0f, 26.0f),
                juce::Justification::centredLeft, true);

    const float cardY = timelineCard.getY();
    g.setColour (palette.text);
    g.setFont (uiFont (17.0f, true));
    g.drawText (keyLine (processor->progression.keyName), juce::Rectangle<float> (604.0f, cardY + 16.0f, 150.0f, 24.0f),
                juce::Justification::centredLeft, true);

    g.setColour (palette.muted);
    g.setFont (uiFont (10.0f, true));
    g.drawText (barsTempoLine (processor->progression.totalBeats, processor->hostBpm.load()),
                juce::Rectangle<float> (604.0f, cardY + 40.0f, 150.0f, 18.0f), juce::Justification::centredLeft, true);
}
} // namespace tvui
