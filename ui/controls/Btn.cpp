/*
 * Turns mouse events into either a click or a drag and paints the button to match. The handlers
 * keep hover, pressed and dragStarted and ask for a repaint when the look may change; paint reads
 * the first two together with the fields the owner writes. A press begins in mouseDown, may become
 * a drag in mouseDrag, and is settled in mouseUp, which clicks only if no drag began.
 */
#include "ui/controls/Btn.h"

#include "ui/look/PaintHelpers.h"
#include "ui/look/TextureDraw.h"

#include <cmath>

namespace tvui
{
Btn::Btn (Palette* paletteToUse, juce::String labelText, int kindToUse)
    : label (std::move (labelText)), palette (paletteToUse), kind (kindToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Btn::~Btn() = default;

void Btn::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void Btn::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void Btn::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    // A press whose release never arrived must not swallow this click.
    dragStarted = false;
    repaint();
}

void Btn::mouseDrag (const juce::MouseEvent& e)
{
    // Without an onDrag handler dragStarted stays false, so a press that wanders off and comes
    // back inside still counts as a click.
    if (onDrag && ! dragStarted && e.getDistanceFromDragStart() > 6)
    {
        // Set before the call, so that a move arriving while onDrag runs cannot start a second
        // drag.
        dragStarted = true;
        onDrag();
    }
}

void Btn::mouseUp (const juce::MouseEvent& e)
{
    // Worked out before the flags are cleared, and the flags are cleared before onClick runs, so
    // the handler sees the button at rest.
    const bool click = pressed && ! dragStarted;
    pressed = false;
    dragStarted = false;

    // The button must outlive its onClick, because repaint follows.
    if (click && enabled && onClick && getLocalBounds().contains (e.getPosition()))
        onClick();

    repaint();
}

void Btn::paint (juce::Graphics& g)
{
    // The half-pixel inset puts the one-pixel outline on whole pixels: a width of 80 gives edges
    // at 0.5 and 79.5. The lower limit of zero keeps an unsized button from yielding a negative
    // rectangle.
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax ((float) getWidth() - 1.0f, 0.0f),
                                    juce::jmax ((float) getHeight() - 1.0f, 0.0f));

    // Dimming the whole button through a layer: a plain opacity would be
    // replaced by the first colour set below and dim nothing.
    if (! enabled)
        g.beginTransparencyLayer (0.35f);

    {
        juce::Graphics::ScopedSaveState saved (g);

        if (kind == 1)
        {
            juce::Path pill;
            pill.addRoundedRectangle (r, r.getHeight() / 2.0f);
            {
                // This clip ends before the outline is stroked; otherwise the outer half of the
                // line would be cut away.
                juce::Graphics::ScopedSaveState clipped (g);
                reduceClipRegionKept (g, pill, texturedPill.clip);
                g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                // The texture slides left and wraps at 120 pixels: a time of 25 gives 150, hence a
                // shift of 30.
                const auto shift = (float) std::fmod (palette->time * 6.0, 120.0);
                drawImageStretched (g, palette->accentTexture,
                                    { r.getX() - shift, r.getY() - 40.0f, r.getWidth() * 3.2f, r.getHeight() * 3.4f });
                if (hover)
                {
                    g.setColour (juce::Colours::white.withAlpha (0.14f));
                    g.fillPath (pill);
                }
                if (pressed)
                {
                    g.setColour (juce::Colours::black.withAlpha (0.14f));
                    g.fillPath (pill);
                }
                drawTopSheen (g, r, 0.35f);
            }
            g.setColour (palette->bg.withAlpha (0.45f));
            strokePathKept (g, pill, juce::PathStrokeType (1.0f), texturedPill.outline);

            const auto font = uiFont (13.0f, true);
            const float tw = textWidth (font, label);
            // Centres icon and label as one group, with 16 for the icon and 6 for the gap. With r
            // from 0.5 to 199.5 and a label 60 wide, left is 59 and the text starts at 81.
            const float left = r.getX() + r.getWidth() / 2.0f - (tw + 22.0f) / 2.0f;
            drawIcon (g, iconSparkle, { left, r.getY() + r.getHeight() / 2.0f - 8.0f, 16.0f, 16.0f }, palette->bg);
            g.setColour (palette->bg);
            g.setFont (font);
            // Four pixels beyond the measured width keep rounding from shortening the label to an
            // ellipsis.
            g.drawText (label, juce::Rectangle<float> (left + 22.0f, r.getY(), tw + 4.0f, r.getHeight()),
                        juce::Justification::centredLeft, true);
        }
        else
        {
            juce::Colour content;
            // The active look wins over kind here; kind 1 never reaches this test.
            if (active)
            {
                juce::Path path;
                path.addRoundedRectangle (r, 9.0f);
                drawAccentPill (g, path, r, *palette, hover, r.getX(), &accentPill);
                content = palette->bg;
            }
            else if (kind == 0)
            {
                g.setColour (hover ? palette->panel.brighter (0.08f) : palette->panel);
                g.fillRoundedRectangle (r, 9.0f);
                g.setColour (palette->text.withAlpha (hover ? 0.25f : 0.1f));
                drawRoundedRectangleKept (g, r, 9.0f, 1.0f, boxOutline);
                content = palette->text;
            }
            else
            {
                // With no box behind it, this look shows hover by the content colour alone.
                content = hover ? palette->text : palette->muted;
            }

            const auto font = uiFont (11.0f, true);
            if (label.isEmpty())
            {
                drawIcon (g, icon, { r.getX() + (r.getWidth() - 18.0f) / 2.0f, r.getY() + (r.getHeight() - 18.0f) / 2.0f,
                                     18.0f, 18.0f }, content);
            }
            else
            {
                const float tw = textWidth (font, label);
                float textX = r.getX() + r.getWidth() / 2.0f - tw / 2.0f;
                if (icon != 0)
                {
                    // 18 is the 13-pixel icon plus a gap of 5.
                    const float left = r.getX() + r.getWidth() / 2.0f - (18.0f + tw) / 2.0f;
                    drawIcon (g, icon, { left, r.getY() + r.getHeight() / 2.0f - 7.0f, 13.0f, 14.0f }, content);
                    textX = left + 18.0f;
                }
                g.setColour (content);
                g.setFont (font);
                g.drawText (label, juce::Rectangle<float> (textX, r.getY(), tw + 4.0f, r.getHeight()),
                            juce::Justification::centredLeft, true);
            }
        }
    }

    // Must mirror the test that opened the layer, and come after the saved state above is
    // restored, so that the two nest properly.
    if (! enabled)
        g.endTransparencyLayer();
}
} // namespace tvui
