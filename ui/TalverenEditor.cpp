/*
 * Puts the content panel in the plug-in window and drives its animation. Timer and vertical blank
 * callbacks both report the time to one TickClock, which decides whether that call ticks the
 * content; followClock then gives the timer the period the clock wants.
 */
#include "ui/TalverenEditor.h"

TalverenEditor::TalverenEditor (TalverenProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse), processor (processorToUse), content (&processorToUse)
{
    addAndMakeVisible (content);
    content.onScaleChange = [this] (float scale)
    {
        // Stored first, since applyScale reads the scale back from the processor.
        processor.setUiScale (scale, true);
        applyScale();
    };
    applyScale();
    startTimerHz (30);
    vblank = juce::VBlankAttachment (this, [this] { onVBlank(); });
}

TalverenEditor::~TalverenEditor()
{
    // The Timer base outlives the members, content included, so it must be silenced here.
    stopTimer();
}

void TalverenEditor::paint (juce::Graphics&) {}

void TalverenEditor::resized() {}

void TalverenEditor::timerCallback()
{
    if (clockHeld)
    {
        content.tick (1.0f / 30.0f);
        return;
    }
    const bool tick = clock.onTimer (juce::Time::getMillisecondCounterHiRes());
    followClock();
    if (tick)
        content.tick (1.0f / 30.0f);
}

void TalverenEditor::holdClock (bool hold)
{
    clockHeld = hold;
    if (hold)
    {
        stopTimer();
        vblank = {};
        return;
    }
    // A fresh clock forgets earlier blanks, so the timer ticks until two blanks arrive close
    // together.
    clock = {};
    startTimerHz (30);
    vblank = juce::VBlankAttachment (this, [this] { onVBlank(); });
}

void TalverenEditor::onVBlank()
{
    const bool tick = clock.onBlank (juce::Time::getMillisecondCounterHiRes());
    followClock();
    if (tick)
        content.tick (1.0f / 30.0f);
}

void TalverenEditor::followClock()
{
    // startTimer restarts the countdown, so calling it on each blank would keep the watch from
    // ever firing.
    if (getTimerInterval() != clock.timerPeriodMs())
        startTimer (clock.timerPeriodMs());
}

void TalverenEditor::applyScale()
{
    const float s = processor.uiScale;
    content.setTransform (juce::AffineTransform::scale (s));
    content.setRenderScale (tvui::Content::renderScaleFor (s));
    // A scale of 0.5 gives 520 × 360.
    setSize (juce::roundToInt ((float) tvui::Content::designWidth * s),
             juce::roundToInt ((float) tvui::Content::designHeight * s));
}

// Defined here, where the editor is visible, so that processor/ never
// includes ui/.
juce::AudioProcessorEditor* TalverenProcessor::createEditor()
{
    return new TalverenEditor (*this);
}

void TalverenProcessor::rescaleOpenEditor()
{
    // Inside FL Studio the window keeps its size until it is reopened; the
    // restored scale is already stored and applies then.
    if (insideFlWrapper)
        return;

    if (auto* editor = dynamic_cast<TalverenEditor*> (getActiveEditor()))
        editor->applyScale();
}
