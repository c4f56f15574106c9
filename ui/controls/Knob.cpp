/*
 * Draws a parameter-bound rotary slider and avoids redoing work while it stands still. paint takes
 * the amount from proportion and the outlines from strokes, which rebuilds them when size, value,
 * angles or pixel scale change. It then gives three layers to memo, with a flag that says whether
 * the inputs of the outer two are unchanged; the middle one moves with the palette's clock.
 * geometry and valueArc serve both the drawing and textureArea, so the reported area follows the
 * drawn arc.
 */
#include "ui/controls/Knob.h"

#include "processor/TalverenProcessor.h"
#include "ui/look/GradientFill.h"
#include "ui/look/PaintHelpers.h"
#include "ui/look/TextureDraw.h"

#include <cmath>

namespace tvui
{
namespace
{
// JUCE measures rotary angles clockwise from the top: the start is 225°, at the lower left, and
// the end is 495°, at the lower right. The middle, 2 pi, points straight up.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.25f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.75f;

juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

juce::Path arc (juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path p;
    p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    return p;
}
} // namespace

Knob::Knob (TalverenProcessor* processor, Palette* paletteToUse, const char* paramId, juce::String captionText)
    : palette (paletteToUse), caption (std::move (captionText))
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The last argument makes a drag stop at the ends instead of wrapping round.
    setRotaryParameters (startAngle, endAngle, true);
    setMouseDragSensitivity (220);
    // The attachment gives the slider the parameter's range, whose minimum later tells whether the
    // knob is bipolar.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor->parameters, paramId, *this);

    // An unknown id gives null here; double-click return then stays off and defaultValue falls
    // back to the minimum. Parameters keep their default normalised, so it is converted to a plain
    // value first.
    if (auto* parameter = processor->parameters.getParameter (paramId))
        setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));

    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

Knob::~Knob()
{
    attachment.reset();
}

// dontSendNotification keeps the correction from calling valueChanged again.
void Knob::valueChanged()
{
    // Runs before the attachment hears of the change, and the attachment
    // ignores changes while it sets the value itself: the parameter keeps
    // what the host sent, the knob holds a value it can draw and drag.
    if (! std::isfinite (getValue()))
        setValue (defaultValue(), juce::dontSendNotification);
}

double Knob::defaultValue() const
{
    return isDoubleClickReturnEnabled() ? getDoubleClickReturnValue() : getMinimum();
}

float Knob::proportion()
{
    const auto value = getValue();
    // Checked here as well as in valueChanged, so drawing does not depend on that call having come
    // first.
    return (float) valueToProportionOfLength (std::isfinite (value) ? value : defaultValue());
}

Knob::Geometry Knob::geometry (juce::Rectangle<float> bounds)
{
    Geometry geo;
    // The caption takes up to 18 pixels at the bottom and the dial gets the rest. Bounds of 80 by
    // 98 give a centre at (40, 40), a radius of 33.6 and a cap radius of 24.1.
    const auto ch = juce::jmin (bounds.getHeight(), 18.0f);
    const auto a = bounds.getHeight() - ch;
    geo.centre = { bounds.getX() + bounds.getWidth() / 2.0f, bounds.getY() + a / 2.0f };
    geo.radius = juce::jmin (a, bounds.getWidth()) * 0.42f;
    geo.capRadius = geo.radius - 9.5f;
    geo.captionArea = { bounds.getX(), bounds.getY() + bounds.getHeight() - ch, bounds.getWidth(), ch };
    return geo;
}

juce::Range<float> Knob::valueArc (float t, bool bipolar)
{
    // The smaller proportion comes first, so the length is not negative: a bipolar 0.3 gives 0.3
    // to 0.5, and 0.8 gives 0.5 to 0.8.
    const auto origin = bipolar ? 0.5f : 0.0f;
    return { juce::jmin (t, origin), juce::jmax (t, origin) };
}

Knob::CaptionText Knob::captionText (const Palette& palette, const juce::String& caption, float t, bool hovered,
                                     bool bipolar)
{
    if (hovered)
    {
        if (bipolar)
        {
            // 0.7 gives 40 and 0.3 gives -40, whose minus sign comes with the number, so only the
            // bright text adds a sign. Amounts from 0.48 to 0.52 read as neutral.
            const auto n = juce::roundToInt ((t - 0.5f) * 200.0f);
            if (t > 0.52f)
                return { "BRIGHT +" + juce::String (n), palette.text };
            if (t < 0.48f)
                return { "DARK " + juce::String (n), palette.text };
            return { "NEUTRAL", palette.text };
        }
        return { juce::String (juce::roundToInt (t * 100.0f)) + "%", palette.text };
    }

    // Below 0.005 the percentage would round to 0. Hovering has returned by now, so a hovered knob
    // shows "0%" instead.
    if (caption == "SIDECHAIN" && t < 0.005f)
        return { "SIDECHAIN OFF", palette.muted.withAlpha (0.7f) };

    return { caption, palette.muted };
}

juce::Rectangle<int> Knob::textureArea()
{
    const auto span = valueArc (proportion(), getMinimum() < 0.0);
    // The same 0.003 limit decides in strokes and paint whether there is an arc, so the three must
    // agree. The negated test also returns an empty area for a length that is NaN.
    if (! (span.getLength() > 0.003f))
        return {};

    const auto geo = geometry (getLocalBounds().toFloat());
    const auto start = getRotaryParameters().startAngleRadians;
    const auto end = getRotaryParameters().endAngleRadians;
    const auto path = arc (geo.centre, geo.radius, start + span.getStart() * (end - start),
                           start + span.getEnd() * (end - start));
    // Half the textured stroke's 6.5 pixels, and antialiasing.
    return path.getBounds().expanded (3.25f + 2.0f).getSmallestIntegerContainer().getIntersection (getLocalBounds());
}

const Knob::Strokes& Knob::strokes (float pixelScale)
{
    const auto bounds = getLocalBounds();
    const auto start = getRotaryParameters().startAngleRadians;
    const auto end = getRotaryParameters().endAngleRadians;
    const auto t = proportion();
    const bool bipolar = getMinimum() < 0.0;

    // Exact comparison is enough, as unchanged inputs give identical floats. kept starts with a
    // proportion of -1, which no real value has, so the first call builds the paths. Any new input
    // to the outlines must be compared here and saved below, or old paths would be returned.
    if (kept.bounds == bounds && kept.proportion == t && kept.start == start && kept.end == end
        && kept.pixelScale == pixelScale && kept.bipolar == bipolar)
        return kept;

    const auto geo = geometry (bounds.toFloat());
    const auto c = geo.centre;
    const auto r = geo.radius;
    const auto angleAt = [start, end] (float p) { return start + p * (end - start); };
    const auto stroke = [pixelScale] (juce::Path& out, const juce::Path& path, float width)
    {
        out.clear();
        roundStroke (width).createStrokedPath (out, path, {}, pixelScale);
    };

    const auto track = arc (c, r, start, end);
    stroke (kept.trackShadow, track, 8.5f);
    stroke (kept.trackLine, track, 3.5f);

    // Emptied first, so that an arc too short to draw does not leave the previous value's outlines
    // behind.
    kept.valueGlow.clear();
    kept.valueOutline.clear();
    const auto span = valueArc (t, bipolar);
    if (span.getLength() > 0.003f)
    {
        const auto valuePath = arc (c, r, angleAt (span.getStart()), angleAt (span.getEnd()));
        stroke (kept.valueGlow, valuePath, 13.5f);
        // The clip for the texture is stroked at plain accuracy whatever the
        // pixels.
        roundStroke (6.5f).createStrokedPath (kept.valueOutline, valuePath, {}, 1.0f);
    }

    const auto q = geo.capRadius;
    const auto alpha = angleAt (t);
    juce::Path pointer;
    // Angles run clockwise from the top and y grows downwards, hence sine for x and minus cosine
    // for y. At 0.5 the pointer runs straight up, from 0.22 to 0.8 of the cap radius.
    pointer.startNewSubPath (c.x + std::sin (alpha) * 0.22f * q, c.y - std::cos (alpha) * 0.22f * q);
    pointer.lineTo (c.x + std::sin (alpha) * 0.8f * q, c.y - std::cos (alpha) * 0.8f * q);
    stroke (kept.pointer, pointer, 2.6f);

    kept.bounds = bounds;
    kept.proportion = t;
    kept.start = start;
    kept.end = end;
    kept.pixelScale = pixelScale;
    kept.bipolar = bipolar;
    return kept;
}

void Knob::paint (juce::Graphics& g)
{
    const auto geo = geometry (getLocalBounds().toFloat());
    const auto c = geo.centre;
    const auto r = geo.radius;
    const auto t = proportion();
    const bool hovered = isMouseOverOrDragging (false);
    const bool bipolar = getMinimum() < 0.0;
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto& stroked = strokes (pixelScale);
    const auto span = valueArc (t, bipolar);
    const bool hasArc = span.getLength() > 0.003f;
    const auto label = captionText (*palette, caption, t, hovered, bipolar);

    // Everything the layers around the texture read. While it stays put a
    // repaint of the texture alone replays them.
    PaintInputs inputs;
    inputs.bounds = getLocalBounds();
    inputs.proportion = t;
    inputs.start = getRotaryParameters().startAngleRadians;
    inputs.end = getRotaryParameters().endAngleRadians;
    inputs.pixelScale = pixelScale;
    inputs.hovered = hovered;
    inputs.bipolar = bipolar;
    // A colour the outer layers read belongs here, or a replay could show the old one. The accent
    // texture and the time are left out because the moving layer reads them.
    inputs.colours = { palette->accent[0], palette->text, palette->bg, label.colour };
    inputs.label = label.text;
    // Compared before lastInputs is overwritten, otherwise the two would match every time.
    const bool sameInputs = inputs == lastInputs;
    lastInputs = inputs;

    const auto under = [&] (juce::Graphics& gg)
    {
        // Each fill is what strokePath draws: the same outline, filled.
        gg.setColour (juce::Colours::black.withAlpha (0.55f));
        fillPathKept (gg, stroked.trackShadow, trackShadowFill);
        gg.setColour (palette->text.withAlpha (0.06f));
        fillPathKept (gg, stroked.trackLine, trackLineFill);

        if (hasArc)
        {
            gg.setColour (palette->accent[0].withAlpha (0.22f));
            fillPathKept (gg, stroked.valueGlow, valueGlowFill);
        }
    };

    const auto moving = [&] (juce::Graphics& gg)
    {
        if (! hasArc)
            return;
        juce::Graphics::ScopedSaveState saved (gg);
        reduceClipRegionKept (gg, stroked.valueOutline, valueClip);
        // Comes after the clip is reduced, so that memo sees the arc's clip.
        memo.noteMovingClip (gg);
        // Images are drawn at the current opacity, which a translucent colour set earlier would
        // lower.
        gg.setOpacity (1.0f);
        gg.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        // Drifts 5 pixels a second and starts over at 60, so every 12 seconds; 13 seconds gives 5.
        // At radius 20 the image reaches from 60 + drift left of the centre to 120 - drift right
        // of it, which covers the ring throughout.
        const auto drift = std::fmod (5.0f * palette->seconds(), 60.0f);
        drawImageStretched (gg, palette->accentTexture,
                            juce::Rectangle<float> (c.x - 3.0f * r - drift, c.y - 1.2f * r, 9.0f * r, 2.6f * r));

        gg.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), c.x, c.y - r,
                                                  juce::Colours::white.withAlpha (0.0f), c.x, c.y, false));
        // The sheen has faded out at the centre, so filling the upper half is enough.
        fillRectWithGradient (gg, { c.x - r - 6.5f, c.y - r - 6.5f, 2.0f * (r + 6.5f), r + 6.5f });
    };

    const auto over = [&] (juce::Graphics& gg)
    {
        const auto q = geo.capRadius;
        const juce::Rectangle<float> capSquare (c.x - q, c.y - q, 2.0f * q, 2.0f * q);
        juce::Path cap;
        cap.addEllipse (capSquare);

        // The cap's ellipses are the outlines fillEllipse and drawEllipse
        // fill, with edge tables kept from the last frame.

        gg.setColour (juce::Colours::black.withAlpha (0.45f));
        // The shadow is 1.5 pixels larger than the cap all round, and its centre lies 2.5 pixels
        // lower.
        const auto shadowSide = juce::jmax (2.0f * q + 3.0f, 0.0f);
        fillPathKept (gg, ellipseOutline ({ c.x - q - 1.5f, c.y - q + 1.0f, shadowSide, shadowSide }), capShadowFill);

        drawChrome (gg, cap, capSquare, &capFill);

        const auto left = c.x - q, top = c.y - q;
        gg.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.75f), left + 0.6f * q,
                                                  top + 0.35f * q, juce::Colours::white.withAlpha (0.0f),
                                                  left + 1.4f * q, top + 0.35f * q, true));
        const auto highlightSide = juce::jmax (2.0f * q - 0.24f * q, 0.0f);
        fillPathKept (gg, ellipseOutline ({ left + 0.12f * q, top + 0.12f * q, highlightSide, highlightSide }),
                      capHighlightFill);

        gg.setColour (palette->bg.withAlpha (hovered ? 0.55f : 0.35f));
        fillPathKept (gg, ellipseLineOutline (capSquare, 1.0f, pixelScale), capRimFill);

        gg.setColour (palette->bg);
        fillPathKept (gg, stroked.pointer, pointerFill);

        gg.setColour (label.colour);
        gg.setFont (uiFont (10.0f, true));
        // Squeezed a little before it is shortened with an ellipsis, so that
        // "SIDECHAIN OFF" stays whole where the interface face is not
        // installed and a wider fallback face draws it.
        gg.drawFittedText (label.text, geo.captionArea.toNearestInt(), juce::Justification::centred, 1, 0.8f);
    };

    // The layers capture this call's locals by reference, so they must not be run after paint
    // returns.
    memo.paint (g, sameInputs, under, moving, over);
}
} // namespace tvui
