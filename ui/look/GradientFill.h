#pragma once

#include "ui/look/KeptFill.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tvui
{
/** Fills area with the current fill, as g.fillRect (area) does, to the same
    bits.

    The sheens of the mood band, the knobs, the chrome caps and the accent
    pills are gradients down the page, repainted on every frame of the
    texture. The software renderer blends each of their pixels on its own;
    here a line of a gradient along y, whose colour is one entry of the
    gradient's table for the whole line, is blended several pixels at a
    time, with the renderer's clip, spans, table and per-pixel arithmetic.
    Anything but a linear gradient drawn by the software renderer onto an
    ARGB image goes to JUCE. Message thread. */
void fillRectWithGradient (juce::Graphics& g, juce::Rectangle<float> area);

/** Fills path with the current fill, as g.fillPath (path) does, to the same
    bits; see fillRectWithGradient. With kept, the path's edge table is taken
    from there when it was made for the same place and clip. */
void fillPathWithGradient (juce::Graphics& g, const juce::Path& path, KeptEdgeTable* kept = nullptr);
} // namespace tvui
