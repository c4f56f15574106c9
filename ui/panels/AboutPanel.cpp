/*
 * Draws the About card over a dimmed background and ties two stores to it, the settings file and
 * the processor's updater. The name field is filled from the setting "name", and edits go straight
 * back to it. The updater's state flows through tick, which compares a fresh snapshot with the
 * last one and asks for a repaint, and paint then reads the updater again to choose the status
 * line. cardBounds is the shared base for layout, painting, hit testing and the opaque area, while
 * the rows inside the card sit at fixed heights.
 */
#include "ui/panels/AboutPanel.h"

#include "processor/Settings.h"
#include "processor/TalverenProcessor.h"
#include "ui/look/PaintHelpers.h"
#include "ui/look/TextureDraw.h"

#include <cmath>

namespace tvui
{
namespace
{
// The rows in resized and paint use written-out y values measured from the panel's top, such as
// 238 for the version line. Changing cardTop therefore moves the card and its header but leaves
// those rows where they are.
constexpr float cardWidth = 540.0f;
constexpr float cardHeight = 500.0f;
constexpr float cardTop = 110.0f;

const char* const makerName = "Talveren Audio";
const char* const makerWebAddress = "talveren-audio.com";
} // namespace

AboutPanel::AboutPanel (TalverenProcessor* processorToUse, Palette* paletteToUse)
    : processor (processorToUse), palette (paletteToUse)
{
    updateButton = std::make_unique<UpdBtn> (processor, palette);
    addAndMakeVisible (*updateButton);

    nameEditor.setFont (uiFont (14.0f, true));
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setTextToShowWhenEmpty ("Your name", palette->muted);
    nameEditor.setColour (juce::TextEditor::backgroundColourId, palette->panel);
    nameEditor.setColour (juce::TextEditor::outlineColourId, palette->text.withAlpha (0.1f));
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, palette->text.withAlpha (0.4f));
    nameEditor.setColour (juce::TextEditor::textColourId, palette->text);
    nameEditor.setColour (juce::CaretComponent::caretColourId, palette->text);
    nameEditor.setIndents (12, 0);
    // The false keeps setText from sending a change message, so loading the stored name does not
    // count as an edit. The listener is also added only after this.
    nameEditor.setText (tv::readSetting ("name"), false);
    nameEditor.addListener (this);
    addAndMakeVisible (nameEditor);
}

AboutPanel::~AboutPanel()
{
    // The editor holds a plain pointer to this panel as its listener, so it is taken off before
    // the members are destroyed.
    nameEditor.removeListener (this);
    updateButton.reset();
}

void AboutPanel::reloadName()
{
    nameEditor.setText (tv::readSetting ("name"), false);
    repaint();
}

void AboutPanel::textEditorTextChanged (juce::TextEditor& editor)
{
    // Runs on each edit, not on Return or focus loss, so there is no separate save step. Only the
    // stored copy is trimmed, which leaves a space typed between two names in the field. Clearing
    // the field stores an empty text.
    tv::writeSetting ("name", editor.getText().trim());
}

juce::Rectangle<float> AboutPanel::cardBounds() const
{
    return { (float) getWidth() * 0.5f - cardWidth / 2.0f, cardTop, cardWidth, cardHeight };
}

juce::RectangleList<int> AboutPanel::opaqueArea() const
{
    // Two pixels in from the edge, past its line and its smoothed pixels,
    // and the corners' squares left out, at whole pixels inside the card.
    const auto card = cardBounds();
    // Rounds inward, so a partly covered pixel is not counted as opaque. At panel width 1101 the
    // card starts at 280.5, the reduced edges are 282.5 and 818.5, and the result runs from 283 to
    // 818.
    const auto inside = [] (juce::Rectangle<float> r)
    {
        const auto x1 = (int) std::ceil (r.getX()), y1 = (int) std::ceil (r.getY());
        return juce::Rectangle<int> (x1, y1, (int) std::floor (r.getRight()) - x1, (int) std::floor (r.getBottom()) - y1);
    };
    constexpr float edge = 2.0f, corner = 18.0f + edge;
    // Two overlapping rectangles form a cross: this one takes the full width between the corners
    // (y 130 to 590), the next the full height between them (y 112 to 608). What neither covers is
    // the four corner squares.
    juce::RectangleList<int> area (inside (card.reduced (edge, corner)));
    area.add (inside (card.reduced (corner, edge)));
    return area;
}

juce::String AboutPanel::versionText()
{
    return juce::String ("VERSION ") + TV_VERSION_STRING;
}

AboutPanel::StatusLine AboutPanel::statusLine (const Palette& palette, int state, const juce::String& statusText)
{
    if (state == tv::UpdateState::idle)
        return { "One click: download, verify and install. Then reopen TALVEREN.", palette.muted };
    if (state == tv::UpdateState::failed)
        return { statusText, juce::Colour (0xffff8a7a) };
    if (state == tv::UpdateState::installerStarted)
        return { statusText, palette.accent[0].interpolatedWith (juce::Colours::white, 0.5f) };
    return { statusText, palette.muted };
}

void AboutPanel::resized()
{
    // The 40 pixel margin on both sides leaves 540 − 80 = 460, the width used for the field, the
    // button and the text rows. At panel width 1100 the card starts at 280 and x is 320.
    const auto x = juce::roundToInt (cardBounds().getX() + 40.0f);
    nameEditor.setBounds (x, 356, 460, 38);
    updateButton->setBounds (x, 446, 460, 42);
}

void AboutPanel::mouseUp (const juce::MouseEvent& e)
{
    // The position is that of the release, so a press on the card that is dragged off and let go
    // outside also hides the panel. Clicks on the name field and the button go to those children
    // instead.
    if (! cardBounds().contains (e.position))
        setVisible (false);
}

void AboutPanel::paint (juce::Graphics& g)
{
    const auto card = cardBounds();
    const auto x0 = card.getX();
    const auto left = x0 + 40.0f;

    // As fillAll, fillRoundedRectangle and drawRoundedRectangle draw them.
    g.setColour (palette->bg.withAlpha (0.8f));
    fillRectInRuns (g, g.getClipBounds());

    g.setColour (palette->panelDark);
    juce::Path cardShape;
    cardShape.addRoundedRectangle (card, 18.0f);
    fillPathKept (g, cardShape, cardFill);
    g.setColour (palette->text.withAlpha (0.18f));
    // The half-pixel inset puts the one-pixel line on whole pixels at scale 1: centred at y 110.5,
    // it covers 110 to 111 and stays inside the card.
    drawRoundedRectangleKept (g, { x0 + 0.5f, cardTop + 0.5f, cardWidth - 1.0f, cardHeight - 1.0f }, 18.0f, 1.0f, cardEdge);

    const juce::Rectangle<float> header (x0, cardTop, cardWidth, 110.0f);
    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path band;
        band.addRoundedRectangle (header.getX(), header.getY(), header.getWidth(), header.getHeight(), 18.0f, 18.0f,
                                  true, true, false, false);
        // The band is rounded at its top corners only, so the texture follows the card's outline
        // above and ends in a straight edge below. The saved state drops this clip again before
        // the title is drawn.
        reduceClipRegionKept (g, band, headerClip);
        drawImageStretched (g, palette->accentTexture, header);
    }

    g.setColour (palette->bg);
    g.setFont (titleFont (44.0f));
    drawTextKept (g, "TALVEREN", header, juce::Justification::centred, keptTitle);

    // While the panel is open the texture under it repaints the band and
    // the knobs, and the card's lines mostly lie outside those areas. A line
    // whose box, grown by its own height all round, misses every one of them
    // leaves every pixel as it is, but JUCE would still lay it out and clip
    // each of its glyphs away.
    const auto mayShow = [&g] (juce::Rectangle<float> box)
    { return g.clipRegionIntersects (box.expanded (box.getHeight()).getSmallestIntegerContainer()); };
    const auto line = [&] (const juce::String& text, juce::Rectangle<float> box)
    {
        // When only the header (y 110 to 220) repaints, the version line's box grows from 238–260
        // to 216–282 and is drawn, while the maker line's grows to 238–304 and is skipped.
        if (mayShow (box))
            g.drawText (text, box, juce::Justification::centredLeft, true);
    };

    g.setColour (palette->text);
    g.setFont (uiFont (13.0f, true));
    line (versionText(), { left, 238.0f, 460.0f, 22.0f });

    const juce::String dot = juce::CharPointer_UTF8 ("  \xc2\xb7  ");
    g.setColour (palette->muted);
    g.setFont (uiFont (12.0f, false));
    line (juce::String ("Made by ") + makerName + dot + makerWebAddress, { left, 260.0f, 460.0f, 22.0f });
    line (juce::String ("Support: ") + makerWebAddress + "/contact", { left, 282.0f, 460.0f, 22.0f });

    g.setFont (uiFont (10.0f, true));
    line ("REGISTERED TO", { left, 328.0f, 460.0f, 16.0f });
    line ("UPDATES", { left, 400.0f, 460.0f, 16.0f });

    auto& updater = processor->updater;
    const auto state = updater.state.load();
    juce::String statusText;
    {
        // The text is copied under the updater's lock, and the inner scope releases the lock
        // before any drawing starts.
        const juce::ScopedLock sl (updater.lock);
        statusText = updater.statusText;
    }
    const auto status = statusLine (*palette, state, statusText);
    const juce::Rectangle<int> statusBox (juce::roundToInt (left), 486, 460, 36);
    if (mayShow (statusBox.toFloat()))
    {
        g.setColour (status.colour);
        g.setFont (uiFont (11.5f, false));
        g.drawFittedText (status.text, statusBox, juce::Justification::topLeft, 2);
    }

    g.setColour (palette->muted.withAlpha (0.7f));
    g.setFont (uiFont (10.0f, false));
    g.drawText ("click outside to close", juce::Rectangle<float> (x0 + 20.0f, 124.0f, 500.0f, 472.0f),
                juce::Justification::bottomRight, true);
}

AboutPanel::Shown AboutPanel::currentlyShown() const
{
    auto& updater = processor->updater;
    Shown now;
    now.state = updater.state.load();
    now.progress = updater.progress.load();
    now.running = updater.isThreadRunning();
    const juce::ScopedLock sl (updater.lock);
    now.statusText = updater.statusText;
    now.latestVersion = updater.latestVersion;
    return now;
}

void AboutPanel::tick (bool textureChanged)
{
    // Follow a running pass, and show a finished one once.
    auto now = currentlyShown();
    // The pass that ends flips running to false, which differs from lastSeen, so one more full
    // repaint shows the final text. After that equal snapshots leave only the header to refresh,
    // and its height of 110 must match the one in paint.
    if (now.running || ! (now == lastSeen))
        repaint();
    else if (textureChanged)
        repaint (cardBounds().withHeight (110.0f).getSmallestIntegerContainer());
    lastSeen = std::move (now);
}
} // namespace tvui
