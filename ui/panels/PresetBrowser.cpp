/*
 * Draws the sound selector and turns mouse releases into preset loads. The static bounds functions
 * serve both paint and mouseUp, so a control is hit where it is drawn. No selection is stored
 * here: paint, mouseUp and buildMenu each read the index afresh through currentPreset, and the
 * last mouse position, which drives the hover colours, is the only state of its own. The name
 * box's menu reports back through applyMenuResult, while tabs and step buttons call loadPreset
 * directly.
 */
#include "ui/panels/PresetBrowser.h"

#include "processor/TalverenProcessor.h"
#include "sound/SynthPreset.h"
#include "ui/ParamValue.h"
#include "ui/controls/MenuShow.h"
#include "ui/look/PaintHelpers.h"

namespace tvui
{
namespace
{
/** The category tabs: the preset table's category names, and each tab's
    width in design pixels. */
struct Tab
{
    const char* name;
    float width;
};

const std::array<Tab, 4>& tabs()
{
    static const std::array<Tab, 4> table { {
        { "CHORDS",      62.0f },
        { "PLUCKS",      58.0f },
        { "LEADS",       52.0f },
        { "KEYS & PADS", 86.0f },
    } };
    return table;
}

constexpr float tabGap = 14.0f;
constexpr int tabCount = 4;

/** The lowest preset index of category, or -1 when none has it. */
int firstPresetOf (int category)
{
    const auto& presets = tv::presetTable();
    for (size_t j = 0; j < presets.size(); ++j)
        if (presets[j].category == category)
            return (int) j;
    return -1;
}

// The outline is inset by half a pixel so that its one-pixel stroke covers whole pixels inside the
// filled area.
void paintStepButton (juce::Graphics& g, const Palette& palette, juce::Rectangle<float> r, bool hovered)
{
    g.setColour (palette.panel.brighter (hovered ? 0.08f : 0.0f));
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (palette.text.withAlpha (0.1f));
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                            juce::jmax (r.getHeight() - 1.0f, 0.0f), 8.0f, 1.0f);
}

void fillTriangle (juce::Graphics& g, float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path p;
    p.addTriangle (x1, y1, x2, y2, x3, y3);
    g.fillPath (p);
}
} // namespace

PresetBrowser::PresetBrowser (TalverenProcessor* processorToUse, Palette* paletteToUse)
    : processor (processorToUse), palette (paletteToUse)
{
}

PresetBrowser::~PresetBrowser() = default;

// Sums the widths and gaps of the tabs before this one: tab 2 starts at 62 + 14 + 58 + 14 = 148
// and ends at 200. The gaps belong to no tab. tab must be 0..3, since it indexes the table.
juce::Rectangle<float> PresetBrowser::tabBounds (int tab)
{
    float left = 0.0f;
    for (int j = 0; j < tab; ++j)
        left += tabs()[(size_t) j].width + tabGap;
    return { left, 20.0f, tabs()[(size_t) tab].width, 22.0f };
}

juce::Rectangle<float> PresetBrowser::previousBounds()
{
    return { 0.0f, 54.0f, 34.0f, 36.0f };
}

juce::Rectangle<float> PresetBrowser::nextBounds (float width)
{
    return { width - 34.0f, 54.0f, 34.0f, 36.0f };
}

// Leaves 6 pixels beside each 34-pixel step button: at width 300 the box spans 40..260 and the
// next button starts at 266.
juce::Rectangle<float> PresetBrowser::nameBoxBounds (float width)
{
    return { 40.0f, 54.0f, width - 80.0f, 36.0f };
}

// The limit keeps the result usable as a table index whatever the parameter holds. The table needs
// at least one preset, or the upper limit would be -1, below the lower one.
int PresetBrowser::currentPreset() const
{
    const auto count = (int) tv::presetTable().size();
    return juce::jlimit (0, count - 1, (int) paramValue (*processor, tv::ParamIds::preset));
}

juce::PopupMenu PresetBrowser::buildMenu() const
{
    const auto& presets = tv::presetTable();
    const auto current = currentPreset();
    juce::PopupMenu menu;

    for (int category = 0; category < tabCount; ++category)
    {
        menu.addSectionHeader (tabs()[(size_t) category].name);
        // Each category scans the whole table, so ids need not run in sequence down the menu, yet
        // each still names its table row. A preset whose category is outside 0..3 gets no item.
        for (size_t j = 0; j < presets.size(); ++j)
            if (presets[j].category == category)
                menu.addItem ((int) j + 1, presets[j].name, true, (int) j == current);
    }
    return menu;
}

void PresetBrowser::applyMenuResult (int r)
{
    if (r > 0)
        processor->loadPreset (r - 1);
}

void PresetBrowser::mouseMove (const juce::MouseEvent& e)
{
    mouse = e.position;
    repaint();
}

void PresetBrowser::mouseExit (const juce::MouseEvent&)
{
    // This point lies above every area, so no contains test in paint can succeed and all hover
    // colours go.
    mouse = { -1.0f, -1.0f };
    repaint();
}

void PresetBrowser::mouseUp (const juce::MouseEvent& e)
{
    const auto m = e.position;
    const auto width = (float) getWidth();
    const auto n = (int) tv::presetTable().size();
    const auto p = currentPreset();

    for (int tab = 0; tab < tabCount; ++tab)
    {
        if (tabBounds (tab).contains (m))
        {
            // A tab without presets loads nothing, but the release still ends here.
            if (const auto first = firstPresetOf (tab); first >= 0)
                processor->loadPreset (first);
            return;
        }
    }

    // Adding n before the remainder keeps the value from going negative: with 10 presets, stepping
    // back from 0 gives 9 % 10 = 9, where -1 % 10 would be -1. Stepping on from 9 gives 10 % 10 =
    // 0.
    if (previousBounds().contains (m))
        processor->loadPreset ((p + n - 1) % n);
    else if (nextBounds (width).contains (m))
        processor->loadPreset ((p + 1) % n);
    else if (nameBoxBounds (width).contains (m))
        showMenu (buildMenu(), *this, [this] (int r) { applyMenuResult (r); });
}

void PresetBrowser::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto& preset = tv::presetTable()[(size_t) currentPreset()];

    g.setColour (palette->muted);
    g.setFont (uiFont (10.0f, true));
    g.drawText ("SOUND", juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 14.0f), juce::Justification::centredLeft, true);

    const auto tabFont = uiFont (10.5f, true);
    for (int tab = 0; tab < tabCount; ++tab)
    {
        const auto r = tabBounds (tab);
        const bool active = tab == preset.category;
        g.setColour (active ? palette->text
                            : (r.contains (mouse) ? palette->text.withAlpha (0.8f) : palette->muted));
        g.setFont (tabFont);
        g.drawText (tabs()[(size_t) tab].name, r, juce::Justification::centredLeft, true);

        if (active)
        {
            g.setColour (palette->accent[0]);
            // The underline is as wide as the text, not the tab, and fills the last two pixels of
            // the tab's height, 40..42.
            g.fillRoundedRectangle (r.getX(), 40.0f, textWidth (tabFont, tabs()[(size_t) tab].name), 2.0f, 1.0f);
        }
    }

    const auto previous = previousBounds(), next = nextBounds (width);
    paintStepButton (g, *palette, previous, previous.contains (mouse));
    paintStepButton (g, *palette, next, next.contains (mouse));

    g.setColour (palette->text);
    fillTriangle (g, 20.0f, 67.0f, 20.0f, 77.0f, 13.0f, 72.0f);
    // The middle of the next button, 17 pixels from its edges. The arrow mirrors the previous
    // button's, whose middle is x = 17.
    const auto c = width - 17.0f;
    fillTriangle (g, c - 3.0f, 67.0f, c - 3.0f, 77.0f, c + 4.0f, 72.0f);

    const auto nameBox = nameBoxBounds (width);
    g.setColour (palette->panel.brighter (nameBox.contains (mouse) ? 0.06f : 0.0f));
    g.fillRoundedRectangle (nameBox, 8.0f);
    g.setColour (palette->text.withAlpha (0.1f));
    g.drawRoundedRectangle (40.5f, 54.5f, juce::jmax (width - 81.0f, 0.0f), 35.0f, 8.0f, 1.0f);

    g.setColour (palette->text);
    g.setFont (uiFont (15.0f, true));
    g.drawText (juce::String (preset.name).toUpperCase(),
                juce::Rectangle<float> (52.0f, 54.0f, juce::jmax (width - 104.0f, 0.0f), 36.0f),
                juce::Justification::centred, true);
}
} // namespace tvui
