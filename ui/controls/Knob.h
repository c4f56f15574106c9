#pragma once

#include "ui/look/KeptFill.h"
#include "ui/look/Palette.h"
#include "ui/look/RepaintMemo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class TalverenProcessor;

namespace tvui
{
/** A rotary knob of one sound parameter, bound to it by a parameter
    attachment: a dark track over a 270° sweep, a glowing value arc filled
    with the drifting accent texture, a chrome cap with a pointer, and a
    caption that turns into the value while the mouse is over the knob.
    220 pixels of drag cover the range; a double-click or an Alt-click
    returns to the parameter's default. Message thread. */
class Knob : public juce::Slider
{
public:
    /** paramId is one of tv::ParamIds; processor and palette are not owned
        and outlive the knob. */
    Knob (TalverenProcessor* processor, Palette* paletteToUse, const char* paramId, juce::String captionText);
    /** Detaches from the parameter before the slider goes. */
    ~Knob() override;

    void paint (juce::Graphics& g) override;

    /** The part of the knob the drifting accent texture shows in (local
        pixels): around the value arc, empty while there is no arc. */
    juce::Rectangle<int> textureArea();

    /** Keeps the knob's value finite: a host can push NaN into the
        parameter (JUCE 7's VST3 wrapper lets it through), and the knob
        then shows and drags from the parameter's default instead. */
    void valueChanged() override;

    /** Where the parts of a knob sit inside bounds (design pixels). */
    struct Geometry
    {
        juce::Point<float> centre;
        float radius = 0;      ///< of the track and value arcs
        float capRadius = 0;   ///< of the chrome cap
        juce::Rectangle<float> captionArea;
    };
    static Geometry geometry (juce::Rectangle<float> bounds);

    /** The start and end of the value arc, as proportions 0..1 of the
        sweep, for amount t: from the centre (0.5) for a bipolar knob, from
        the start otherwise. */
    static juce::Range<float> valueArc (float t, bool bipolar);

    /** The text under the knob and its colour: the caption, or the value
        while hovered ("BRIGHT +40", "DARK -40", "NEUTRAL" for the bipolar
        tone; a percentage otherwise); "SIDECHAIN OFF" in dim grey for the
        sidechain at 0. */
    struct CaptionText
    {
        juce::String text;
        juce::Colour colour;
    };
    static CaptionText captionText (const Palette& palette, const juce::String& caption, float t, bool hovered,
                                    bool bipolar);

    /** The current value as a proportion of the length, in float; the
        default's proportion while the value is not finite. */
    float proportion();

    /** How the knob's last paint went (for tests). */
    RepaintMemo::Last lastPaint() const noexcept { return memo.last(); }

    Palette* palette;
    juce::String caption;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    /** The parameter's default as a plain value (the minimum for an id the
        tree does not hold). */
    double defaultValue() const;

    /** The knob's stroked outlines, as strokePath would make them at the
        context's pixel scale. The texture repaints the value arc 15 times a
        second while the value and size stay put, and stroking the arcs
        again each time was most of that repaint. */
    struct Strokes
    {
        juce::Rectangle<int> bounds;
        float proportion = -1.0f, start = 0.0f, end = 0.0f, pixelScale = 0.0f;
        bool bipolar = false;

        juce::Path trackShadow, trackLine, valueGlow, valueOutline, pointer;
    };
    const Strokes& strokes (float pixelScale);

    Strokes kept;

    // Their edge tables as the last fills made them.
    KeptEdgeTable trackShadowFill, trackLineFill, valueGlowFill, pointerFill;
    KeptEdgeTable capShadowFill, capFill, capHighlightFill, capRimFill;
    // And the value arc's, which clips the texture.
    KeptEdgeTable valueClip;

    /** What the layers around the texture read. */
    struct PaintInputs
    {
        juce::Rectangle<int> bounds;
        float proportion = -1.0f, start = 0.0f, end = 0.0f, pixelScale = 0.0f;
        bool hovered = false, bipolar = false;
        std::array<juce::Colour, 4> colours;
        juce::String label;

        bool operator== (const PaintInputs& o) const
        {
            return bounds == o.bounds && proportion == o.proportion && start == o.start && end == o.end
                && pixelScale == o.pixelScale && hovered == o.hovered && bipolar == o.bipolar && colours == o.colours
                && label == o.label;
        }
    };
    PaintInputs lastInputs;
    /** The knob's last paint of its texture area: the texture repaints it 15
        times a second, and the layers under and over the value arc's
        texture stay put while the knob is left alone. */
    RepaintMemo memo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace tvui
