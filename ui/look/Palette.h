#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace tvui
{
/** The interface's shared colours and animation state. The content owns the
    one instance and hands every component a non-owning pointer to it.
    Message thread only. */
struct Palette
{
    /** The animated accents (ARGB). They approach the current mood's accent,
        dark and light colours, in that order. */
    std::array<juce::Colour, 3> accent {};

    /** Animation clock in seconds: the sum of the tick steps since the
        content was made. Kept in double: a float sum of 1/30 steps stops
        advancing after about twelve days open. Read it through seconds(). */
    double time = 0.0;

    /** The animated accent texture, RGB, 500 × 90 pixels. */
    juce::Image accentTexture;

    const juce::Colour bg { 0xff0c0b10 };        ///< window background
    const juce::Colour panelDark { 0xff15131b }; ///< card fill, popup menus
    const juce::Colour panel { 0xff1d1b25 };     ///< boxes, toasts
    const juce::Colour text { 0xffeee6d3 };      ///< text; outlines at low alpha
    const juce::Colour muted { 0xff8f899c };     ///< captions, secondary text

    /** The animation clock as the painting code takes it, in seconds. */
    float seconds() const noexcept { return (float) time; }

    /** Size of the accent texture, in pixels. */
    static constexpr int textureWidth = 500;
    static constexpr int textureHeight = 90;
};
} // namespace tvui
