#pragma once

#include "ui/look/KeptFill.h"
#include "ui/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class TalverenProcessor;

namespace tvui
{
/** The band of the eight moods across the top of the window: the mood
    glyphs in eight equal cells on the accent texture, their names, an orbit
    with a travelling star around the selected mood and a footer with the
    mood's tag line. A release over a mood selects it (the selected mood
    again means new chords). It never repaints on its own: the content calls
    tick every frame and repaints it. Message thread. */
class MoodBand : public juce::Component
{
public:
    /** Height of the mood area at the top of the band, in pixels; the
        footer lies below it. */
    static constexpr float moodAreaHeight = 140.0f;

    /** Radius of the band's rounded corners. Inside them the opaque texture
        is the first thing the band draws, so its parent copies no backdrop
        there. */
    static constexpr int cornerRadius = 18;

    /** processor and palette are not owned and outlive the band. */
    MoodBand (TalverenProcessor* processorToUse, Palette* paletteToUse);
    ~MoodBand() override;

    /** The mood (0..7) whose cell holds point (local pixels), or −1. Only
        0 ≤ y ≤ 140 is the mood area: JUCE hands the release of a press to
        this band wherever the pointer is let go, so a release above the
        band must not select a mood. x is truncated toward zero, so a point
        just left of the band still counts as the first cell. */
    int moodAt (juce::Point<float> point) const;

    /** The unscaled glyph square of mood i (0..7), local pixels. */
    juce::Rectangle<float> glyphRect (int i) const;

    /** One animation step; dt in seconds (the content passes 1/30): the
        glyph sizes ease toward the hover, the selection toward the current
        mood. */
    void tick (float dt);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    TalverenProcessor* processor;
    Palette* palette;
    /** Mood under the pointer, −1 none. */
    int hover = -1;
    /** Eased glyph size factor per mood; 0 (never ticked) reads as 1. */
    std::array<float, 8> scale {};
    /** Eased selection amount per mood, 0..1. */
    std::array<float, 8> selection {};
    /** Where something in front of the band hides it entirely, in the
        band's coordinates, asked at each paint: the band draws nothing
        there. Unset, it hides nothing. */
    std::function<juce::RectangleList<int>()> hiddenArea;

private:
    /** The ring, disc and star around mood i's glyph, e its selection. */
    void paintOrbit (juce::Graphics& g, juce::Point<float> centre, float e) const;
    void paintFooter (juce::Graphics& g, int mood) const;

    /** A glyph that does not turn, as its last paint filled it: the
        outlines and their edge tables, kept while its size, stroke and
        pixel scale stay put. Only the selected and the hovered glyph turn,
        so the others are filled on every frame of the texture from here. */
    struct KeptGlyph
    {
        juce::Rectangle<float> area;
        float strokeWidth = 0.0f, pixelScale = 0.0f;
        std::vector<juce::Path> outlines;
        std::vector<KeptEdgeTable> fills;
    };
    std::array<KeptGlyph, 8> keptGlyphs;

    /** The ring's outlines, back shadow and line then front ones, as the
        last paint filled them. Several rings show while the selection
        moves; then they are made again. */
    struct KeptRing
    {
        juce::Point<float> centre;
        float v = -1.0f, pixelScale = 0.0f;
        std::array<juce::Path, 4> outlines;
        std::array<KeptEdgeTable, 4> fills;
        KeptEdgeTable disc; ///< the disc inside the ring
    };
    mutable KeptRing keptRing;
    /** The edge table of the band's rounded outline, which clips the
        texture, and the outline's stroke. */
    KeptEdgeTable bandClip;
    KeptStroke bandOutline;
    /** The selected mood's underline. */
    KeptEdgeTable underline;
    /** The names' and the footer's lines as their last paint drew them. */
    std::array<KeptText, 8> keptNames;
    mutable std::array<KeptText, 3> keptFooter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoodBand)
};
} // namespace tvui
