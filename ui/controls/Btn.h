#pragma once

#include "ui/look/PaintHelpers.h"
#include "ui/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tvui
{
/** The interface's one push button: outline (kind 0), primary (kind 1) or
    text (kind 2) look, an optional icon and label, drawn as an accent pill
    while active and dimmed while disabled. Reports a click through onClick
    and the start of a drag through onDrag. It keeps no toggle state of its
    own: the owner writes label, icon, active and enabled and repaints.
    Message thread. */
class Btn : public juce::Component
{
public:
    /** palette is not owned and outlives the button; kind 0, 1 or 2. */
    Btn (Palette* paletteToUse, juce::String labelText, int kindToUse);
    ~Btn() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** Called on a click: a press and release inside the button, enabled,
        with no drag handed to onDrag. */
    std::function<void()> onClick;
    /** Called once when a press moves more than 6 pixels from where it began. */
    std::function<void()> onDrag;
    /** Caption; empty for an icon-only button. */
    juce::String label;
    /** Icon id of drawIcon; 0 draws none. */
    int icon = 0;
    /** Drawn as an accent pill (kinds 0 and 2). */
    bool active = false;
    /** When false the button paints at 35 % opacity and never clicks. */
    bool enabled = true;
    Palette* palette;
    /** 0 outline, 1 primary, 2 text. */
    int kind;
    bool hover = false;
    bool pressed = false;
    bool dragStarted = false;

private:
    /** The pills' clips and outlines, and the box's outline, as the last
        paint made them. */
    KeptPill accentPill, texturedPill;
    KeptStroke boxOutline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Btn)
};
} // namespace tvui
