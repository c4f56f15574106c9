/*
 * Draws the update pill and starts an update pass on release. The colours follow whether the
 * updater's thread runs, the label follows the updater's state, and both are read anew at each
 * paint. Nothing in the class calls repaint, so progress shows only when something else repaints
 * the button.
 */
#include "ui/panels/UpdBtn.h"

#include "processor/TalverenProcessor.h"
#include "ui/look/PaintHelpers.h"

namespace tvui
{
UpdBtn::UpdBtn (TalverenProcessor* processorToUse, Palette* paletteToUse)
    : processor (processorToUse), palette (paletteToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

UpdBtn::~UpdBtn() = default;

// Every state without a case of its own falls back to the invitation to check.
juce::String UpdBtn::labelFor (int state, const juce::String& latestVersion)
{
    switch (state)
    {
        case tv::UpdateState::updateAvailable: return "INSTALL UPDATE " + latestVersion;
        case tv::UpdateState::checking:        return "CHECKING...";
        case tv::UpdateState::downloading:     return "DOWNLOADING...";
        case tv::UpdateState::installing:      return "INSTALLING...";
        default:                               return "CHECK FOR UPDATES";
    }
}

void UpdBtn::mouseUp (const juce::MouseEvent&)
{
    auto& updater = processor->updater;
    // A second start is held back here while a pass is still running.
    if (! updater.isThreadRunning())
        updater.start (true);
}

void UpdBtn::paint (juce::Graphics& g)
{
    auto& updater = processor->updater;
    const auto r = getLocalBounds().toFloat().reduced (1.0f); // never below 0 wide or high
    const auto corner = r.getHeight() / 2.0f;
    const bool running = updater.isThreadRunning();
    const auto state = updater.state.load();

    g.setColour (running ? palette->panel : palette->text);
    g.fillRoundedRectangle (r, corner);

    if (running && state == tv::UpdateState::downloading)
    {
        g.setColour (palette->text.withAlpha (0.35f));
        // The bar grows from the left edge: at progress 0.5 a pill 198 pixels wide is filled for
        // 99.
        g.fillRoundedRectangle (r.withWidth (juce::jmax (r.getWidth() * updater.progress.load(), 0.0f)), corner);
    }

    juce::String latest;
    {
        // The lock is held just for the copy of the string, not while the text is drawn.
        const juce::ScopedLock sl (updater.lock);
        latest = updater.latestVersion;
    }

    g.setColour (running ? palette->text : palette->bg);
    g.setFont (uiFont (12.0f, true));
    g.drawText (labelFor (state, latest), r, juce::Justification::centred, true);
}
} // namespace tvui
