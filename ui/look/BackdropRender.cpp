/*
 * Renders the backdrop images on a worker thread and hands them over once. The worker makes the
 * grain first because the cards need it, then draws cards and glows side by side and lays one over
 * the other. No lock guards layers: take() joins the worker before it reads them.
 */
#include "ui/look/BackdropRender.h"

#include "ui/look/Palette.h"
#include "ui/look/Theme.h"

#include <system_error>

namespace tvui
{
BackdropRender::BackdropRender (const Inputs& inputsToUse) : inputs (inputsToUse)
{
    try
    {
        thread = std::thread ([this]
        {
            Palette palette;
            palette.accent = inputs.accents;
            layers.grain = makeGrainTile();

            // The cards beside the glows, as the message thread renders them
            // when it has to (two separate images until they are laid).
            juce::Image cards;
            std::thread cardsThread;
            const auto renderCards = [&]
            {
                cards = renderCardsImage (inputs.designSize, inputs.renderScale, palette, inputs.timelineCard,
                                          inputs.soundCard, inputs.moodRect, layers.grain);
            };
            try
            {
                cardsThread = std::thread (renderCards);
            }
            catch (const std::system_error&)
            {
                // Without a second thread the cards are drawn here, ahead of the glows.
                renderCards();
            }

            auto backdrop = renderBackdropGlows (inputs.designSize, inputs.renderScale, palette);
            if (cardsThread.joinable())
                cardsThread.join();
            layCardsOver (backdrop, cards);
            layers.backdrop = backdrop;
            layers.cards = cards;
        });
        pending = true;
    }
    catch (const std::system_error&)
    {
        // No thread: the first paint renders the layers itself.
    }
}

BackdropRender::~BackdropRender()
{
    // Destroying a std::thread that is still joinable would end the process.
    wait();
}

void BackdropRender::wait()
{
    if (thread.joinable())
        thread.join();
}

bool BackdropRender::take (const Inputs& wanted, Layers& out)
{
    wait();
    const bool usable = pending && wanted == inputs;
    // Cleared even when the inputs differ, so a later call with matching ones also gets false.
    pending = false;
    if (usable)
        out = layers;
    layers = {};
    return usable;
}
} // namespace tvui
