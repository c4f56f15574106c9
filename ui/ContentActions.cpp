// What the content's buttons do, the scale menu, the two timed notices and
// the daily update check.

#include "ui/Content.h"

#include "processor/Settings.h"
#include "processor/TalverenProcessor.h"
#include "ui/ParamValue.h"
#include "ui/controls/MenuShow.h"
#include "ui/look/GroupOpacity.h"
#include "ui/look/PaintHelpers.h"

#include <cmath>

namespace tvui
{
namespace
{
constexpr juce::int64 oneDayMs = 86400000;
const char* const lastCheckKey = "lastUpdateCheck";

/** The four scales the menu offers, in order. */
constexpr float menuScales[] = { 0.5f, 0.75f, 1.0f, 1.25f };

} // namespace

void Content::installButtonHandlers()
{
    melodyBtn.onClick = [this]
    {
        const bool on = (int) paramValue (*processor, tv::ParamIds::melody) != 0;
        processor->setParam (tv::ParamIds::melody, on ? 0.0f : 1.0f);
    };
    newMelodyBtn.onClick = [this] { processor->newMelody(); };
    newChordsBtn.onClick = [this] { processor->newChords(); };
    undoBtn.onClick = [this] { processor->undo(); };
    playBtn.onClick = [this]
    {
        // The audio thread reads the flag: invert it in one atomic step.
        auto& flag = processor->previewPlaying;
        bool playing = flag.load();
        while (! flag.compare_exchange_weak (playing, ! playing)) {}
    };
    pianoRollBtn.onClick = [this] { pianoRollClicked(); };
    midiBtn.onClick = [this] { seams.revealFile (processor->exportMidiFile (true)); };
    midiBtn.onDrag = [this] { midiDragged(); };
    scaleBtn.onClick = [this] { showMenu (makeScaleMenu(), scaleBtn, [this] (int r) { scaleMenuChosen (r); }); };
}

void Content::installAboutHandler()
{
    aboutBtn.onClick = [this]
    {
        aboutPanel.reloadName();
        aboutPanel.setVisible (true);
        aboutPanel.toFront (true);
    };
}

void Content::pianoRollClicked()
{
    // The files are written whatever happens next.
    processor->writePianoRollScript();

    if (seams.altHeld())
    {
        insertLab.setVisible (true);
        insertLab.toFront (false);
        return;
    }

    lastInsertCount = processor->insertIntoHostPianoRoll();
    pianoRollCallout = lastInsertCount >= 1 ? 0.0f : 6.0f;

    // Also when it goes: the tick repaints the area only while it shows.
    repaint (pianoRollCalloutBox().getSmallestIntegerContainer().expanded (4));
}

void Content::midiDragged()
{
    const auto file = processor->exportMidiFile (false);
    if (file.existsAsFile())
        seams.dragFiles (juce::StringArray (file.getFullPathName()), &midiBtn);
}

juce::PopupMenu Content::makeScaleMenu() const
{
    juce::PopupMenu menu;
    for (const float s : menuScales)
    {
        const int id = (int) (s * 100.0f);
        menu.addItem (id, juce::String (id) + " %", true, std::abs (processor->uiScale - s) < 0.01f);
    }
    return menu;
}

void Content::scaleMenuChosen (int itemId)
{
    // 0: the menu was dismissed.
    if (itemId >= 1)
        setScale ((float) itemId / 100.0f, true);
}

juce::Rectangle<float> Content::pianoRollCalloutBox() const
{
    return { (float) pianoRollBtn.getRight() - 330.0f, (float) pianoRollBtn.getBottom() + 8.0f, 330.0f, 78.0f };
}

void Content::runDailyUpdateCheck()
{
    // A build without an update channel has nothing to ask: no failed check
    // to show, and no check time written that would hold back the check of
    // a build that has one (the settings file is shared).
    if (! processor->updater.hasChannel())
        return;

    const auto now = juce::Time::currentTimeMillis();

    // A time in the future (a clock that was set back, a settings file from
    // another machine) would stop every check until that date: it counts
    // as never, like a value that is not a number.
    auto last = tv::readSetting (lastCheckKey).getLargeIntValue();
    if (last < 0 || last > now)
        last = 0;

    if (now - last <= oneDayMs)
        return;

    // Written first, so a check that fails is not retried within the day.
    tv::writeSetting (lastCheckKey, juce::String (juce::Time::currentTimeMillis()));

    if (! processor->updater.isThreadRunning())
        processor->updater.start (false);
}

void Content::paintOverChildren (juce::Graphics& g)
{
    if (scaleToast > 0.0f)
        paintScaleToast (g);

    if (pianoRollCallout > 0.0f)
        paintPianoRollCallout (g);
}

void Content::paintScaleToast (juce::Graphics& g)
{
    const GroupOpacity fade (g, juce::jmin (scaleToast, 1.0f));

    const float x = (float) scaleBtn.getRight() - 300.0f;
    const float y = (float) scaleBtn.getBottom() + 6.0f;

    g.setColour (palette.panel);
    g.fillRoundedRectangle (x, y, 300.0f, 30.0f, 8.0f);
    g.setColour (palette.text.withAlpha (0.1f));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, 299.0f, 29.0f, 8.0f, 1.0f);

    g.setColour (palette.text);
    g.setFont (uiFont (11.0f, true));
    g.drawText (juce::String ((int) std::lround (processor->uiScale * 100.0f))
                    + "%  -  CLOSE AND REOPEN THE WINDOW TO APPLY",
                juce::Rectangle<float> (x, y, 300.0f, 30.0f), juce::Justification::centred, true);
}

void Content::paintPianoRollCallout (juce::Graphics& g)
{
    const GroupOpacity fade (g, juce::jmin (2.0f * pianoRollCallout, 1.0f));

    const auto box = pianoRollCalloutBox();
    const float x0 = box.getX(), y0 = box.getY();
    const float cx = (float) pianoRollBtn.getBounds().getCentreX();

    // A cream card with an arrow up to the button.
    juce::Path callout;
    callout.addRoundedRectangle (x0, y0, box.getWidth(), box.getHeight(), 12.0f, 12.0f);
    callout.addTriangle (cx - 8.0f, y0 + 0.5f, cx + 8.0f, y0 + 0.5f, cx, y0 - 7.0f);

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillPath (callout, juce::AffineTransform::translation (0.0f, 4.0f));
    g.setColour (palette.text);
    g.fillPath (callout);

    const float tx = x0 + 16.0f;
    g.setColour (palette.bg);
    g.setFont (uiFont (12.5f, true));
    g.drawText ("This is the VST3/AU version", juce::Rectangle<float> (tx, y0 + 12.0f, 298.0f, 20.0f),
                juce::Justification::centredLeft, true);
    g.setFont (uiFont (11.0f, false));
    g.drawText ("In FL Studio load the native TALVEREN", juce::Rectangle<float> (tx, y0 + 32.0f, 298.0f, 18.0f),
                juce::Justification::centredLeft, true);
    g.setColour (palette.bg.withAlpha (0.6f));
    g.setFont (uiFont (10.5f, false));
    g.drawText ("(FL's own plugin list) - or use MIDI to drag", juce::Rectangle<float> (tx, y0 + 50.0f, 298.0f, 16.0f),
                juce::Justification::centredLeft, true);
}
} // namespace tvui
