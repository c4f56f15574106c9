#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <thread>

namespace tvui
{
/** The dense backdrop layers of a process's first editor, rendered on
    threads of their own from the moment its content starts being built:
    building the children and making the window take about as long as the
    layers, so the first paint finds them ready or nearly so. The glows with
    the cards laid over them, the cards alone and the grain tile, to the
    bits renderBackdropGlows, renderCardsImage, layCardsOver and
    makeGrainTile give on the message thread. Made, taken and destroyed on
    the message thread; the render only reads its own copy of the inputs. */
class BackdropRender
{
public:
    /** What the layers are rendered for. */
    struct Inputs
    {
        juce::Rectangle<int> designSize;
        float renderScale = 0.0f;
        std::array<juce::Colour, 3> accents {};
        juce::Rectangle<float> timelineCard, soundCard, moodRect;

        bool operator== (const Inputs& other) const
        {
            return designSize == other.designSize && renderScale == other.renderScale && accents == other.accents
                && timelineCard == other.timelineCard && soundCard == other.soundCard && moodRect == other.moodRect;
        }
    };

    struct Layers
    {
        juce::Image backdrop, cards, grain;
    };

    /** Starts rendering for inputs; renders nothing when no thread can be had. */
    explicit BackdropRender (const Inputs& inputs);
    /** Waits for a render still running. */
    ~BackdropRender();

    /** Waits for the render and, when it was started for inputs and not
        taken yet, hands its layers over and returns true. Otherwise
        (no thread, other inputs, taken before) false, and the layers are
        let go. */
    bool take (const Inputs& inputs, Layers& layers);

private:
    void wait();

    Inputs inputs;
    Layers layers;
    std::thread thread;
    bool pending = false;

    JUCE_DECLARE_NON_COPYABLE (BackdropRender)
};
} // namespace tvui
