#pragma once

#include "ui/look/KeptFill.h"
#include "ui/look/Palette.h"
#include "ui/panels/UpdBtn.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class TalverenProcessor;

namespace tvui
{
/** The About overlay over the whole content: a centred card with the title
    on the accent texture, the version, maker and support lines, the
    "REGISTERED TO" name field (kept in the settings file under "name") and
    the update button with the updater's status. Added hidden; a click
    outside the card hides it. Message thread. */
class AboutPanel : public juce::Component,
                   public juce::TextEditor::Listener
{
public:
    /** processor and palette are not owned and outlive the panel. */
    AboutPanel (TalverenProcessor* processorToUse, Palette* paletteToUse);
    ~AboutPanel() override;

    /** Shows the stored name in the name field without writing it back. */
    void reloadName();

    /** Writes the field's text, trimmed at both ends, to the settings file. */
    void textEditorTextChanged (juce::TextEditor& editor) override;

    /** One animation step while the panel shows; the content calls it every
        frame. The whole panel repaints while a pass runs and when the
        updater's state, progress or texts changed since the last step; else
        only the header, and only when the accent texture it shows changed
        (textureChanged). Its paint never asks for another. */
    void tick (bool textureChanged);

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The card, in the panel's coordinates: 540 × 500 at y 110, centred. */
    juce::Rectangle<float> cardBounds() const;

    /** Where the card hides everything under the panel, in the panel's
        coordinates: its fill is opaque there and all the rest of the card
        is drawn over it, so what lies under those pixels is never seen.
        The card less its edge line and rounded corners. */
    juce::RectangleList<int> opaqueArea() const;

    /** "VERSION " and the build's version, the one the updater compares. */
    static juce::String versionText();

    /** The status line for an updater state and status text: the idle
        sentence in muted before any pass, the failure text in red, the
        installer text in the lightened accent, else muted. */
    struct StatusLine
    {
        juce::String text;
        juce::Colour colour;
    };
    static StatusLine statusLine (const Palette& palette, int state, const juce::String& statusText);

    TalverenProcessor* processor;
    Palette* palette;
    juce::TextEditor nameEditor;
    std::unique_ptr<UpdBtn> updateButton;

private:
    /** What the panel and its button show of the updater. */
    struct Shown
    {
        int state = -1;
        float progress = 0.0f;
        bool running = false;
        juce::String statusText, latestVersion;

        bool operator== (const Shown& other) const
        {
            return state == other.state && progress == other.progress && running == other.running
                && statusText == other.statusText && latestVersion == other.latestVersion;
        }
    };
    Shown currentlyShown() const;
    /** What the last tick saw. */
    Shown lastSeen;
    // The card's outlines and its header's clip stand still; their edge
    // tables are kept between the texture's frames.
    KeptEdgeTable cardFill;
    KeptStroke cardEdge;
    KeptEdgeTable headerClip;
    /** The header's title, drawn on each of them. */
    KeptText keptTitle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
} // namespace tvui
