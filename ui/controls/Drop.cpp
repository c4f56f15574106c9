/*
 * Turns one choice parameter into a box with its current text and a popup menu, for either the
 * keys or the rhythm styles. The choice is not stored here: paint and buildMenu read it from the
 * processor through currentValue. A release builds the menu, showMenu later hands the picked id to
 * applyMenuResult, and that writes to the processor without asking for a repaint. isKey decides
 * which of the two lists displayText and buildMenu use.
 */
#include "ui/controls/Drop.h"

#include "engine/ChordTokens.h"
#include "processor/TalverenProcessor.h"
#include "ui/ParamValue.h"
#include "ui/controls/MenuShow.h"
#include "ui/look/PaintHelpers.h"

#include <cstring>

namespace tvui
{
namespace
{
/** The rhythm styles as the drop-down names and describes them, by style index. */
struct StyleText
{
    const char* name;
    const char* description;
};

const std::array<StyleText, 7>& styleTexts()
{
    static const std::array<StyleText, 7> styles { {
        { "HOLD",    "sustained chords" },
        { "PULSE",   "straight 8ths" },
        { "CHOPS",   "future bass 3-3-2 chops" },
        { "STABS",   "halftime riddim stabs" },
        { "OFFBEAT", "offbeat skank" },
        { "ARP",     "16th arpeggio" },
        { "STRUM",   "soft strum" },
    } };
    return styles;
}
} // namespace

Drop::Drop (TalverenProcessor* processorToUse, Palette* paletteToUse, const char* paramIdToUse, juce::String captionText)
    : Field (paletteToUse, std::move (captionText)), processor (processorToUse), paramId (paramIdToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Drop::~Drop() = default;

bool Drop::isKey() const
{
    // Compares the characters, because the same id text may sit at different addresses.
    return std::strcmp (paramId, tv::ParamIds::key) == 0;
}

int Drop::currentValue() const
{
    return (int) paramValue (*processor, paramId);
}

juce::String Drop::displayText (int v) const
{
    if (isKey())
    {
        const auto names = tv::keyChoiceNames();
        // Tested before the clamp below, whose lower limit of 1 would turn 0 into the first key.
        if (v == 0)
            return "RANDOM";
        return names[juce::jlimit (1, names.size() - 1, v)].toUpperCase();
    }

    // The upper limit 6 is the last index of the seven styles, so it must move with the table.
    return styleTexts()[(size_t) juce::jlimit (0, 6, v)].name;
}

juce::PopupMenu Drop::buildMenu() const
{
    const auto v = currentValue();
    juce::PopupMenu menu;

    if (isKey())
    {
        const auto names = tv::keyChoiceNames();
        menu.addItem (1, "Random", true, v == 0);

        juce::PopupMenu major, minor;
        // The choice value is also the index into names: entry 13, the first minor key, gets id
        // 14, which applyMenuResult turns back into 13.
        for (int entry = 1; entry <= 12; ++entry)
            major.addItem (entry + 1, names[entry], true, v == entry);
        for (int entry = 13; entry <= 24; ++entry)
            minor.addItem (entry + 1, names[entry], true, v == entry);

        menu.addSubMenu ("Major", major);
        menu.addSubMenu ("Minor", minor);
        return menu;
    }

    // The escaped bytes are UTF-8, and juce::String expects ASCII from a plain char pointer, hence
    // the wrapper.
    const juce::String separator = juce::CharPointer_UTF8 ("   \xe2\x80\x94  ");
    for (int i = 0; i < (int) styleTexts().size(); ++i)
    {
        const auto& style = styleTexts()[(size_t) i];
        menu.addItem (i + 1, juce::String (style.name) + separator + style.description, true, v == i);
    }
    return menu;
}

void Drop::applyMenuResult (int r)
{
    if (r > 0)
        processor->setParam (paramId, (float) (r - 1));
}

void Drop::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void Drop::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void Drop::mouseUp (const juce::MouseEvent&)
{
    // The lambda holds a bare this. showMenu drops the result once its target is deleted, so the
    // target has to be this same field.
    showMenu (buildMenu(), *this, [this] (int r) { applyMenuResult (r); });
}

void Drop::paint (juce::Graphics& g)
{
    paintField (g, hover);

    const auto box = boxBounds();
    const auto textWidth = juce::jmax (box.getWidth() - 24.0f, 0.0f);

    g.setColour (palette->text);
    g.setFont (uiFont (12.0f, true));
    g.drawText (displayText (currentValue()), juce::Rectangle<float> (box.getX() + 12.0f, box.getY(), textWidth, box.getHeight()),
                juce::Justification::centredLeft, true);

    // A box 100 wide has text from 12 to 88 and m at 84, so the chevron spans 80 to 88 and ends at
    // the right padding.
    const auto m = box.getX() + 12.0f + textWidth - 4.0f;
    const auto c = box.getY() + box.getHeight() / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (m - 4.0f, c - 2.0f);
    chevron.lineTo (m, c + 2.0f);
    chevron.lineTo (m + 4.0f, c - 2.0f);
    g.setColour (palette->muted);
    g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace tvui
