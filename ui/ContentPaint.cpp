// The content's animation tick, its theme (accent ramp and texture), the
// cached backdrop images and its paint.

#include "ui/Content.h"

#include "engine/MoodTable.h"
#include "processor/TalverenProcessor.h"
#include "ui/ParamValue.h"
#include "ui/look/LargeImage.h"
#include "ui/look/PaintHelpers.h"
#include "ui/look/TextureDraw.h"

#include <cmath>
#include <thread>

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

std::array<juce::Colour, 3> Content::easedAccents (const std::array<juce::Colour, 3>& accents,
                                                   const std::array<juce::Colour, 3>& targets, float dt)
{
    // The accents ease toward the mood's colours and snap once close.
    std::array<juce::Colour, 3> result;
    const float approach = juce::jmin (2.2f * dt, 1.0f);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto c = accents[i].interpolatedWith (targets[i], approach);
        result[i] = channelDistance (c, targets[i]) <= 6 ? targets[i] : c;
    }
    return result;
}

bool Content::accentsSettled() const
{
    return easedAccents (palette.accent, moodAccents (currentMood()), 1.0f / 30.0f) == palette.accent;
}

void Content::tick (float dt)
{
    palette.time += (double) dt;
    ++frameCount;
    const bool evenFrame = (frameCount % 2) == 0;

    palette.accent = easedAccents (palette.accent, moodAccents (currentMood()), dt);

    if (evenFrame)
        rebuildTheme();

    const bool playing = processor->previewPlaying.load();
    showButtonState (playBtn, playing ? "STOP" : "PLAY", playing ? 3 : 2, playing, playBtn.enabled);
    showButtonState (undoBtn, undoBtn.label, undoBtn.icon, undoBtn.active, ! processor->history.empty());
    showButtonState (scaleBtn, scaleLabel (processor->uiScale), scaleBtn.icon, scaleBtn.active, scaleBtn.enabled);

    moodBand.tick (dt);
    timeline.tick (dt);

    // What shows a parameter or the progression repaints in the tick that
    // sees it change.
    for (auto& watched : watchedStates)
    {
        const auto now = watched.read();
        if (now != watched.shown)
        {
            watched.shown = now;
            watched.component->repaint();
        }
    }

    if (evenFrame)
    {
        // The accent texture moved: the parts that show it, unless the About
        // card hides them. (The band is never hidden whole: the card's
        // header over it shows the texture too. It draws nothing under the
        // card.)
        moodBand.repaint();
        repaintShown (newChordsBtn, newChordsBtn.getLocalBounds());
        for (auto& knob : knobs)
            if (const auto area = knob->textureArea(); ! area.isEmpty())
                repaintShown (*knob, area);
        for (auto* seg : { &lengthSeg, &flowSeg })
            repaintShown (*seg, seg->selectedPillArea());
        if (melodyBtn.active)
            repaintShown (melodyBtn, melodyBtn.getLocalBounds());
        if (playBtn.active)
            repaintShown (playBtn, playBtn.getLocalBounds());
    }

    if (timeline.dragging)
        timeline.repaint();
    else if (timeline.needsRepaint)
    {
        for (const auto& area : timeline.changedArea)
            timeline.repaint (area);
        // The window paints a frame's areas into an image placed at their
        // top-left corner, and a shape's smoothed edges move by a 256th of
        // a pixel with that offset. With the window's first pixel in the
        // frame the offset is the one a full repaint has.
        repaint (0, 0, 1, 1);
    }

    // Of the title only the gem's star twinkles.
    if (titleHasGem)
        repaint (titleGemTwinkleArea (titleGlyphCentre, titleGlyphHalfWidth).getSmallestIntegerContainer().expanded (1));

    if (aboutPanel.isVisible())
        aboutPanel.tick (evenFrame);

    showButtonState (aboutBtn, aboutBtn.label, aboutBtn.icon, processor->updater.state.load() == 3, aboutBtn.enabled);

    auto lines = headerLines();
    if (lines != shownHeaderLines)
    {
        shownHeaderLines = std::move (lines);
        repaint (headerLinesArea());
    }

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

    // While the accents move every colour may change: the whole window
    // with each new backdrop, the children in between. The tick that starts
    // a fade (a mood click's first) paints only what the click changed, at
    // once: the other children follow with the next tick, the first new
    // backdrop with the next third frame.
    const bool accentsMoving = palette.accent != backgroundAccents;
    backdropWaits = accentsMoving && ! accentsWereMoving;
    accentsWereMoving = accentsMoving;
    if (accentsMoving && ! backdropWaits)
    {
        if (frameCount % 3 == 0)
            repaint();
        else
            for (auto* child : getChildren())
                if (child != &moodBand && child != &timeline)
                    child->repaint();
    }

    // The lab shows what its own clicks did; it is refreshed now and then.
    if (frameCount % 15 == 0 && insertLab.isVisible())
        insertLab.repaint();
}

juce::RectangleList<int> Content::hiddenByAbout (const juce::Component& child) const
{
    juce::RectangleList<int> hidden;
    if (! aboutPanel.isVisible() || aboutPanel.getAlpha() != 1.0f || aboutPanel.isTransformed() || child.isTransformed())
        return hidden;
    hidden = aboutPanel.opaqueArea();
    hidden.offsetAll (aboutPanel.getPosition() - child.getPosition());
    hidden.clipTo (child.getLocalBounds());
    return hidden;
}

void Content::repaintShown (juce::Component& child, juce::Rectangle<int> area)
{
    // An area the card hides in part repaints whole: a stretched image's
    // pixels depend a little on where the runs of the area painted start,
    // and a whole area has them where a full repaint has them.
    juce::RectangleList<int> shown (area);
    if (shown.subtract (hiddenByAbout (child)))
        child.repaint (area);
}

juce::StringArray Content::headerLines() const
{
    return { keyLine (processor->progression.keyName),
             barsTempoLine (processor->progression.totalBeats, processor->hostBpm.load()) };
}

juce::Rectangle<int> Content::headerLinesArea() const
{
    return { 600, (int) timelineCard.getY() + 12, 400, 50 };
}

void Content::rebuildTheme()
{
    colourLut = buildColourLut (palette.accent);

    auto& texture = palette.accentTexture;
    if (texture.isNull())
        return;

    paintAccentTexture (texture, colourLut, sharedImages->dither (texture.getWidth(), texture.getHeight()),
                        palette.seconds());
}

namespace
{
SharedImages::Key imageKey (SharedImages::Key::Kind kind, float scale, float density,
                            const std::array<juce::Colour, 3>& accents)
{
    SharedImages::Key key;
    key.kind = kind;
    key.scale = scale;
    key.density = density;
    for (size_t i = 0; i < 3; ++i)
        key.accents[i] = accents[i].getARGB();
    return key;
}
} // namespace

BackdropRender::Inputs Content::backdropInputsFor (juce::Rectangle<int> designSize, float renderScale,
                                                  const std::array<juce::Colour, 3>& accents, const Frames& frames)
{
    BackdropRender::Inputs inputs;
    inputs.designSize = designSize;
    inputs.renderScale = renderScale;
    inputs.accents = accents;
    inputs.timelineCard = frames.timelineCard;
    inputs.soundCard = frames.soundCard;
    inputs.moodRect = frames.mood;
    return inputs;
}

BackdropRender::Inputs Content::backdropInputs() const
{
    return backdropInputsFor (getLocalBounds(), renderScale, palette.accent, { titleRect, moodRect, timelineCard, soundCard });
}

void Content::renderBackground()
{
    backgroundAccents = palette.accent;

    // Only settled accents are worth keeping: a fade passes through colours
    // no later frame shows again.
    const auto key = imageKey (SharedImages::Key::backdrop, renderScale, 0.0f, palette.accent);
    backgroundImage = sharedImages->find (key);
    if (backgroundImage.isNull())
    {
        const auto cardsKey = imageKey (SharedImages::Key::cards, renderScale, 0.0f, {});
        if (cardsImage.isNull())
            cardsImage = sharedImages->find (cardsKey);

        BackdropRender::Layers early;
        const bool tookEarly = cardsImage.isNull() && firstBackdrop != nullptr
                            && firstBackdrop->take (backdropInputs(), early);
        firstBackdrop.reset();

        if (tookEarly)
        {
            // Rendered while the editor was built, cards laid over already.
            backgroundImage = early.backdrop;
            cardsImage = early.cards;
            sharedImages->offerGrainTile (early.grain);
            sharedImages->store (cardsKey, cardsImage);
        }
        else if (cardsImage.isNull())
        {
            // Both layers: the cards on a helper thread while the glows are
            // drawn here (separate images, and nothing else of the editor's
            // runs meanwhile).
            const auto& grain = sharedImages->grainTile();
            juce::Image cards;
            std::thread helper ([&] { cards = renderCardsImage (getLocalBounds(), renderScale, palette, timelineCard,
                                                                 soundCard, moodRect, grain); });
            backgroundImage = renderBackdropGlows (getLocalBounds(), renderScale, palette);
            helper.join();
            cardsImage = cards;
            sharedImages->store (cardsKey, cardsImage);
            layCardsOver (backgroundImage, cardsImage);
        }
        else
        {
            backgroundImage = renderBackdropGlows (getLocalBounds(), renderScale, palette);
            layCardsOver (backgroundImage, cardsImage);
        }

        if (accentsSettled())
            sharedImages->store (key, backgroundImage);
    }
    backgroundDensity = renderScale;

    if (cardsImage.isNull())
        renderCards();

    if (titleImage.isNull())
        renderTitle();
}

void Content::renderDraftBackground (float pixelScale)
{
    backgroundAccents = palette.accent;

    if (cardsImage.isNull())
        renderCards();
    if (titleImage.isNull())
        renderTitle();

    // The dense cards brought down to the window's pixels once per scale;
    // the glows are drawn at those pixels.
    const auto key = imageKey (SharedImages::Key::cards, pixelScale, renderScale, {});
    auto cards = sharedImages->find (key);
    if (cards.isNull())
    {
        cards = juce::Image (juce::Image::ARGB, juce::jmax (1, (int) ((float) getWidth() * pixelScale)),
                             juce::jmax (1, (int) ((float) getHeight() * pixelScale)), true);
        juce::Graphics g (cards);
        g.addTransform (juce::AffineTransform::scale (pixelScale));
        g.drawImage (cardsImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        sharedImages->store (key, cards);
    }

    backgroundImage = renderBackdropImage (getLocalBounds(), pixelScale, palette, cards);
    backgroundDensity = pixelScale;
}

void Content::renderCards()
{
    const auto key = imageKey (SharedImages::Key::cards, renderScale, 0.0f, {});
    cardsImage = sharedImages->find (key);
    if (cardsImage.isNull())
    {
        cardsImage = renderCardsImage (getLocalBounds(), renderScale, palette, timelineCard, soundCard, moodRect,
                                       sharedImages->grainTile());
        sharedImages->store (key, cardsImage);
    }
}

void Content::renderTitle()
{
    TitleRender title;
    if (const auto* shared = sharedImages->findTitle (renderScale))
    {
        title = *shared;
    }
    else
    {
        title = renderTitleImage (titleRect, renderScale, titleFont (100.0f));
        sharedImages->storeTitle (renderScale, title);
    }
    titleImage = title.image;
    titleGlyphCentre = title.glyphCentre;
    titleGlyphHalfWidth = title.glyphHalfWidth;
    titleHasGem = title.hasGem;
}

void Content::paintBackdrop (juce::Graphics& g)
{
    // Drawing the dense layers resampled is most of what a repaint costs, so
    // they are drawn once into an image at the window's pixels, over the
    // whole window, and copied from there: the pixels a direct draw over the
    // whole window gives.
    // A fade's backdrop is at the window's pixels already and lasts three
    // frames: drawn as it is, without an image of its own.
    const float k = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! (k > 0.0f && k <= 8.0f) || backgroundDensity != renderScale)
    {
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        g.drawImage (titleImage, titleRect, juce::RectanglePlacement::stretchToFit);
        return;
    }

    if (windowImage.isNull() || windowImageScale != k || ! (windowImageBackground == backgroundImage))
    {
        const bool keep = backgroundDensity == renderScale && accentsSettled();
        const auto key = imageKey (SharedImages::Key::window, k, backgroundDensity, backgroundAccents);
        windowImage = keep ? sharedImages->find (key) : juce::Image();
        if (windowImage.isNull())
        {
            // ARGB and clear: the backdrop covers the window's edge pixels
            // only in part, as it does when drawn directly.
            windowImage = largeImage (juce::Image::ARGB, (int) std::ceil ((float) getWidth() * k),
                                      (int) std::ceil ((float) getHeight() * k));
            juce::Graphics wg (windowImage);
            wg.addTransform (juce::AffineTransform::scale (k));
            drawImageStretched (wg, backgroundImage, getLocalBounds().toFloat());
            wg.drawImage (titleImage, titleRect, juce::RectanglePlacement::stretchToFit);
            if (keep)
                sharedImages->store (key, windowImage);
        }
        windowImageScale = k;
        windowImageBackground = backgroundImage;
    }

    const juce::Graphics::ScopedSaveState saved (g);

    // The band's texture replaces every pixel well inside its rounded
    // corners, and is the first thing it draws there: the backdrop under
    // that is not copied. (The copy is a plain one, the same pixel for
    // pixel whatever its clip; a band drawn see-through or not at all
    // would show what is under it, so then it is copied.)
    if (moodBand.isVisible() && moodBand.getAlpha() == 1.0f && ! moodBand.isTransformed())
    {
        const auto band = moodBand.getBounds();
        constexpr int edge = 2, corner = MoodBand::cornerRadius + edge;
        g.excludeClipRegion (band.reduced (corner, edge));
        g.excludeClipRegion (band.reduced (edge, corner));
    }

    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality); // a plain copy
    drawImageTransformed (g, windowImage, juce::AffineTransform::scale (1.0f / k));
}

void Content::paint (juce::Graphics& g)
{
    if (backgroundImage.isNull() || (palette.accent != backgroundAccents && frameCount % 3 == 0 && ! backdropWaits))
    {
        // While a mood's colours fade, a backdrop lasts three frames: it is
        // drawn at the window's own pixels, and densely again once the
        // colours have settled (the next render, as they stop moving).
        const float k = g.getInternalContext().getPhysicalPixelScaleFactor();
        if (backgroundImage.isNull() || accentsSettled() || ! (k > 0.0f && k < renderScale))
            renderBackground();
        else
            renderDraftBackground (k);
    }

    paintBackdrop (g);

    if (titleHasGem)
        paintTitleGem (g, titleGlyphCentre, titleGlyphHalfWidth, palette);

    g.setColour (palette.muted);
    g.setFont (uiFont (10.0f, true));
    g.drawText (juce::String (juce::CharPointer_UTF8 ("MOOD  \xe2\x86\x92  CHORDS")),
                juce::Rectangle<float> (titleRect.getRight() + 16.0f, 20.0f, 200.0f, 26.0f),
                juce::Justification::centredLeft, true);

    const float cardY = timelineCard.getY();
    const auto lines = headerLines();
    g.setColour (palette.text);
    g.setFont (uiFont (17.0f, true));
    g.drawText (lines[0], juce::Rectangle<float> (604.0f, cardY + 16.0f, 150.0f, 24.0f),
                juce::Justification::centredLeft, true);

    g.setColour (palette.muted);
    g.setFont (uiFont (10.0f, true));
    g.drawText (lines[1], juce::Rectangle<float> (604.0f, cardY + 40.0f, 150.0f, 18.0f),
                juce::Justification::centredLeft, true);
}
} // namespace tvui
