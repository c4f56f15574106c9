/*
 * Shows a choice parameter as a row of pills and sets it from the segment under a mouse release.
 * segmentAt maps a point to an index for both hovering and choosing, while pillBounds places what
 * is drawn. The selection is read from the processor at each paint, so hover is the only
 * interaction state kept here. mouseUp writes the parameter and does not itself ask for a repaint.
 */
#include "ui/controls/Seg.h"

#include "processor/TalverenProcessor.h"
#include "ui/ParamValue.h"
#include "ui/look/PaintHelpers.h"

namespace tvui
{
Seg::Seg (TalverenProcessor* processorToUse, Palette* paletteToUse, const char* paramIdToUse,
          juce::String captionText, juce::StringArray optionLabels)
    : Field (paletteToUse, std::move (captionText)),
      processor (processorToUse),
      paramId (paramIdToUse),
      options (std::move (optionLabels))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Seg::~Seg() = default;

int Seg::segmentAt (juce::Point<float> p) const
{
    const auto n = options.size();
    const auto b = getLocalBounds().toFloat();
    const auto boxHeight = juce::jmax (b.getHeight() - fieldBoxTop, 0.0f);

    // The left and top edges count and the right and bottom ones do not. A field of zero width
    // therefore returns here, before the division by its width.
    if (n <= 0 || ! (b.getX() <= p.x && p.x < b.getRight())
        || ! (b.getY() + fieldBoxTop <= p.y && p.y < b.getY() + fieldBoxTop + boxHeight))
        return -1;

    // With four options over 200 pixels, x = 150 gives 3. The clamp guards against rounding up to
    // n at the right edge.
    const auto index = (int) ((p.x - b.getX()) / b.getWidth() * (float) n);
    return juce::jlimit (0, n - 1, index);
}

juce::Rectangle<float> Seg::pillBounds (int index) const
{
    const auto b = getLocalBounds().toFloat();
    const auto n = juce::jmax (1, options.size());
    // A width of 206 with four options gives steps of 50: pills 48 wide starting at 4, 54, 104 and
    // 154, with 4 pixels free at both ends.
    const auto segmentWidth = juce::jmax (b.getWidth() - 6.0f, 0.0f) / (float) n;
    // The pill starts 3 pixels under the box's top at 18 and ends 3 above its bottom.
    return { b.getX() + 4.0f + (float) index * segmentWidth, b.getY() + 21.0f,
             juce::jmax (segmentWidth - 2.0f, 0.0f), juce::jmax (b.getHeight() - 24.0f, 0.0f) };
}

void Seg::mouseMove (const juce::MouseEvent& e)
{
    hover = segmentAt (e.position);
    repaint();
}

void Seg::mouseExit (const juce::MouseEvent&)
{
    hover = -1;
    repaint();
}

void Seg::mouseUp (const juce::MouseEvent& e)
{
    // The release point decides, so dragging out of the box before letting go chooses nothing.
    const auto index = segmentAt (e.position);
    if (index >= 0)
        processor->setParam (paramId, (float) index);
}

juce::Rectangle<int> Seg::selectedPillArea() const
{
    const auto selected = (int) paramValue (*processor, paramId);
    if (selected < 0 || selected >= options.size())
        return {};
    return pillBounds (selected).expanded (2.0f).getSmallestIntegerContainer().getIntersection (getLocalBounds());
}

void Seg::paint (juce::Graphics& g)
{
    paintField (g, false);

    // Read once, so that the whole row is drawn for the same choice.
    const auto selected = (int) paramValue (*processor, paramId);
    const auto n = options.size();
    if (n <= 0)
        return;

    for (int i = 0; i < n; ++i)
    {
        const auto pill = pillBounds (i);
        juce::Colour labelColour;

        if (i == selected)
        {
            juce::Path path;
            path.addRoundedRectangle (pill, 6.0f);
            // At most one index equals selected, so one kept pill serves the whole row.
            drawAccentPill (g, path, pill, *palette, false, 37.0f * (float) i, &accentPill);
            labelColour = palette->bg;
        }
        else
        {
            if (i == hover)
            {
                g.setColour (palette->text.withAlpha (0.06f));
                g.fillRoundedRectangle (pill, 6.0f);
            }
            labelColour = i == hover ? palette->text : palette->muted;
        }

        g.setColour (labelColour);
        g.setFont (uiFont (10.5f, true));
        // A long label is squeezed to 75% of its width before it is shortened.
        g.drawFittedText (options[i], pill.toNearestInt(), juce::Justification::centred, 1, 0.75f);
    }
}
} // namespace tvui
