// The field row, the sound card and the About panel as they draw inside the
// real editor, rendered in process at scales 1.0 and 0.5. Checks sizes,
// that each control's area holds a picture, and a few non-text colours; the
// PNGs land in the build folder (ui-snapshots/) for a person to look at.

#include "ui/ControlTestSupport.h"
#include "ui/UiTestSupport.h"

#include <set>

namespace
{
using uitest::EditorFixture;

using uitest::writePng;

/** Distinct colours in a grid of steps over area (image pixels). */
int distinctColours (const juce::Image& image, juce::Rectangle<int> area, int step)
{
    std::set<juce::uint32> seen;
    for (int y = area.getY(); y < area.getBottom(); y += step)
        for (int x = area.getX(); x < area.getRight(); x += step)
            seen.insert (image.getPixelAt (x, y).getARGB());
    return (int) seen.size();
}

class ControlSnapshots : public EditorFixture
{
protected:
    ControlSnapshots() { uitest::skipDailyCheck(); }

    /** An editor at scale with a few non-default settings, after a few frames. */
    TalverenEditor& open (float scale)
    {
        processor->setUiScale (scale, false);
        setParam (tv::ParamIds::key, 2.0f);     // Db major
        setParam (tv::ParamIds::rhythm, 2.0f);  // CHOPS
        setParam (tv::ParamIds::bars, 2.0f);    // 8
        setParam (tv::ParamIds::flow, 3.0f);    // VARIED
        setParam (tv::ParamIds::spice, 0.62f);
        processor->loadPreset (1);
        settle();
        setParam (tv::ParamIds::tone, 0.4f);
        setParam (tv::ParamIds::reverb, 0.3f);
        auto& ed = openEditor();
        for (int i = 0; i < 6; ++i)
            ed.timerCallback();
        return ed;
    }

    juce::Image render (TalverenEditor& ed) { return ed.createComponentSnapshot (ed.getLocalBounds(), true, 1.0f); }
};

TEST_F (ControlSnapshots, FieldRowAndSoundCardAtBothScales)
{
    for (const float scale : { 1.0f, 0.5f })
    {
        SCOPED_TRACE (scale);
        auto& ed = open (scale);
        auto& c = content();
        c.flowSeg.hover = 1;   // hovered segment
        c.keyDrop.hover = true;
        c.presetBrowser.mouse = { 17.0f, 72.0f };
        const auto image = render (ed);
        ASSERT_EQ (image.getWidth(), juce::roundToInt (1040.0f * scale));
        ASSERT_EQ (image.getHeight(), juce::roundToInt (720.0f * scale));

        const auto tag = juce::String (juce::roundToInt (scale * 100));
        writePng (image, "controls-" + tag + ".png");
        const auto toImage = juce::AffineTransform::scale (scale);
        writePng (image.getClippedImage (juce::Rectangle<int> (0, 250, 1040, 70).transformedBy (toImage)),
                  "controls-" + tag + "-fields.png");
        writePng (image.getClippedImage (juce::Rectangle<int> (20, 586, 1000, 120).transformedBy (toImage)),
                  "controls-" + tag + "-sound.png");

        // Each control draws a picture in its own area, not a flat fill.
        std::vector<juce::Component*> controls { &c.keyDrop, &c.lengthSeg, &c.flowSeg, &c.styleDrop, &c.spice,
                                                 &c.presetBrowser };
        for (auto& k : c.knobs)
            controls.push_back (k.get());
        for (auto* control : controls)
        {
            const auto area = control->getBounds().transformedBy (toImage);
            EXPECT_GT (distinctColours (image, area, 2), 12) << control->getBounds().toString();
        }

        // Boxes are the panel colour beside their contents.
        const auto& pal = c.palette;
        for (const auto point : { juce::Point<float> (24.0f, 300.0f),    // key box, left of its text
                                  juce::Point<float> (875.0f, 300.0f),   // spice box, left of the track
                                  juce::Point<float> (95.0f, 684.0f) })  // preset name box, left of the name
            EXPECT_LT (uitest::colourDistance (uitest::pixelAt (image, scale, point.x, point.y), pal.panel), 12)
                << point.toString();

        // The selected length segment ("8") shows the accent texture.
        const auto pill = c.lengthSeg.pillBounds (2) + c.lengthSeg.getPosition().toFloat();
        EXPECT_GT (uitest::colourDistance (uitest::pixelAt (image, scale, pill.getX() + 3.0f, pill.getCentreY()),
                                           pal.panel), 40);
        // The knob caps are chrome: bright at their centre's upper half.
        for (auto& k : c.knobs)
        {
            const auto geo = tvui::Knob::geometry (k->getLocalBounds().toFloat());
            const auto p = geo.centre + k->getPosition().toFloat() + juce::Point<float> (-geo.capRadius * 0.5f, -geo.capRadius * 0.5f);
            EXPECT_GT (uitest::pixelAt (image, scale, p.x, p.y).getPerceivedBrightness(), 0.6f) << k->caption;
        }
    }
}

TEST_F (ControlSnapshots, AboutPanelAtBothScales)
{
    tv::writeSetting ("name", "Ada Lovelace");
    for (const float scale : { 1.0f, 0.5f })
    {
        SCOPED_TRACE (scale);
        auto& ed = open (scale);
        auto& about = content().aboutPanel;
        about.reloadName();
        about.setVisible (true);
        about.toFront (false);

        const auto tag = juce::String (juce::roundToInt (scale * 100));
        const auto idle = render (ed);
        writePng (idle, "about-" + tag + ".png");

        processor->updater.setStatus (tv::UpdateState::failed, "Update server not reachable. Check your internet connection.");
        const auto failed = render (ed);
        writePng (failed, "about-" + tag + "-failed.png");

        const auto toImage = juce::AffineTransform::scale (scale);
        const auto card = about.cardBounds().getSmallestIntegerContainer().transformedBy (toImage);
        EXPECT_GT (distinctColours (idle, card, 3), 40);

        const auto& pal = content().palette;
        // Outside the card the window is dimmed toward the background.
        EXPECT_LT (uitest::colourDistance (uitest::pixelAt (idle, scale, 100.0f, 660.0f), pal.bg), 30);
        // The card's own fill, between the lines.
        EXPECT_LT (uitest::colourDistance (uitest::pixelAt (idle, scale, 270.0f, 316.0f), pal.panelDark), 8);
        // The header band shows the accent texture, not the card colour.
        EXPECT_GT (uitest::colourDistance (uitest::pixelAt (idle, scale, 262.0f, 200.0f), pal.panelDark), 40);
        // The update button is a cream pill; the name field a panel box.
        EXPECT_LT (uitest::colourDistance (uitest::pixelAt (idle, scale, 300.0f, 467.0f), pal.text), 12);
        EXPECT_LT (uitest::colourDistance (uitest::pixelAt (idle, scale, 745.0f, 375.0f), pal.panel), 12);
        processor->updater.setStatus (tv::UpdateState::idle, {});
    }
}
} // namespace
