// The content's tree, its design-space layout and the editor's scaling:
// window sizes and image density per scale, the scale choice in and out of
// FL Studio, and the restore that rescales an open editor.

#include "UiTestSupport.h"

#include "engine/MoodTable.h"
#include "processor/Settings.h"

namespace
{
class ContentLayout : public uitest::FrameFixture {};

TEST_F (ContentLayout, ChildrenInZOrderWithTheirBoundsAndVisibility)
{
    openEditor();
    auto& c = content();

    struct Expected
    {
        juce::Component* child;
        juce::Rectangle<int> bounds;
        bool visible;
    };
    // The rows run from back to front, the order in which JUCE paints children, so a change of
    // z-order fails here even if no bounds change.
    std::vector<Expected> expected {
        { &c.moodBand,     { 20, 64, 1000, 180 }, true },
        { &c.keyDrop,      { 20, 258, 150, 50 },  true },
        { &c.lengthSeg,    { 180, 258, 160, 50 }, true },
        { &c.flowSeg,      { 350, 258, 340, 50 }, true },
        { &c.styleDrop,    { 700, 258, 160, 50 }, true },
        { &c.spice,        { 870, 258, 150, 50 }, true },
        { &c.undoBtn,      { 40, 338, 42, 42 },   true },
        { &c.newChordsBtn, { 90, 338, 220, 42 },  true },
        { &c.playBtn,      { 318, 338, 96, 42 },  true },
        { &c.melodyBtn,    { 422, 338, 116, 42 }, true },
        { &c.newMelodyBtn, { 544, 338, 42, 42 },  true },
        { &c.midiBtn,      { 760, 338, 92, 42 },  true },
        { &c.pianoRollBtn, { 860, 338, 140, 42 }, true },
        { &c.scaleBtn,     { 934, 16, 86, 30 },   true },
        { &c.timeline,     { 40, 396, 960, 160 }, true },
        { &c.presetBrowser, { 40, 600, 330, 92 }, true },
    };
    for (int i = 0; i < 7; ++i)
        expected.push_back ({ c.knobs[(size_t) i].get(), { 400 + 86 * i, 594, 86, 106 }, true });
    expected.push_back ({ &c.aboutPanel, { 0, 0, 1040, 720 }, false });
    expected.push_back ({ &c.insertLab, { 0, 0, 1040, 720 }, false });
    expected.push_back ({ &c.aboutBtn, { 894, 16, 30, 30 }, true });

    ASSERT_EQ (c.getNumChildComponents(), (int) expected.size());
    for (int i = 0; i < (int) expected.size(); ++i)
    {
        SCOPED_TRACE ("child " + juce::String (i + 1));
        const auto& e = expected[(size_t) i];
        EXPECT_EQ (c.getChildComponent (i), e.child);
        // Bounds are in design pixels: the editor opens at half size, but that is a transform on
        // the content and leaves them untouched.
        EXPECT_EQ (e.child->getBounds(), e.bounds);
        EXPECT_EQ (e.child->isVisible(), e.visible);
    }

    // moodRect repeats moodBand's bounds; timelineCard encloses the button row at y = 338 and the
    // timeline, soundCard the preset browser and the knobs. Moving a child may therefore mean
    // moving its card too.
    EXPECT_EQ (c.titleRect, juce::Rectangle<float> (22, 6, 270, 52));
    EXPECT_EQ (c.moodRect, juce::Rectangle<float> (20, 64, 1000, 180));
    EXPECT_EQ (c.timelineCard, juce::Rectangle<float> (20, 322, 1000, 252));
    EXPECT_EQ (c.soundCard, juce::Rectangle<float> (20, 586, 1000, 120));
}

TEST_F (ContentLayout, ButtonsKnobsAndFieldsAreMadeAsTheTableSays)
{
    openEditor();
    auto& c = content();

    struct ButtonRow
    {
        tvui::Btn* button;
        const char* label;
        int kind, icon;
    };
    // These are the values before the first tick, which explains two rows: the scale button says
    // 100% though the editor opened at half size, and undo is enabled though there is nothing to
    // undo. The tick sets both from the processor's state.
    const ButtonRow buttons[] = {
        { &c.undoBtn, "", 0, 1 },           { &c.newChordsBtn, "NEW CHORDS", 1, 0 },
        { &c.playBtn, "PLAY", 0, 2 },       { &c.midiBtn, "MIDI", 0, 6 },
        { &c.pianoRollBtn, "PIANO ROLL", 0, 5 }, { &c.scaleBtn, "100%", 2, 0 },
        { &c.melodyBtn, "MELODY", 0, 9 },   { &c.newMelodyBtn, "", 0, 8 },
        { &c.aboutBtn, "", 0, 10 },
    };
    for (const auto& b : buttons)
    {
        SCOPED_TRACE (b.label);
        EXPECT_EQ (b.button->label, juce::String (b.label));
        EXPECT_EQ (b.button->kind, b.kind);
        EXPECT_EQ (b.button->icon, b.icon);
        EXPECT_TRUE (b.button->enabled);
        EXPECT_FALSE (b.button->active);
        // Compares addresses: the buttons point at the content's own palette, so its colour
        // changes reach them without a copy.
        EXPECT_EQ (b.button->palette, &c.palette);
    }

    // Runs parallel to captions and to the order of the knobs. Some captions differ from the
    // parameter behind them: "detune" is shown as WIDTH, "ott" as MULTIBAND and "pump" as
    // SIDECHAIN.
    const char* knobIds[] = { "tone", "detune", "ott", "pump", "reverb", "delay", "volume" };
    const char* captions[] = { "TONE", "WIDTH", "MULTIBAND", "SIDECHAIN", "REVERB", "DELAY", "VOLUME" };
    ASSERT_EQ (c.knobs.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
    {
        SCOPED_TRACE (captions[i]);
        EXPECT_EQ (c.knobs[i]->caption, juce::String (captions[i]));
        // The attachment bound the knob to its parameter's range and value.
        auto* param = processor->parameters.getParameter (knobIds[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_NEAR (c.knobs[i]->getValue(), processor->rawParam (knobIds[i]), 1e-6);
        EXPECT_NEAR (c.knobs[i]->getMinimum(), param->getNormalisableRange().start, 1e-6);
    }

    EXPECT_STREQ (c.keyDrop.paramId, "key");
    EXPECT_STREQ (c.styleDrop.paramId, "rhythm");
    EXPECT_EQ (c.lengthSeg.options, juce::StringArray ({ "2", "4", "8", "16" }));
    EXPECT_EQ (c.flowSeg.options, juce::StringArray ({ "1 BAR", "1/2 BAR", "2 BARS", "VARIED", "PUSHED" }));
    EXPECT_EQ (c.lengthSeg.caption, "LENGTH (BARS)");
    EXPECT_EQ (c.flowSeg.caption, "CHORD CHANGES");

    // Every descendant finds the content's look-and-feel.
    EXPECT_EQ (&c.keyDrop.getLookAndFeel(), &c.lnf);
    EXPECT_EQ (&c.knobs.back()->getLookAndFeel(), &c.lnf);
}

TEST_F (ContentLayout, WindowSizeAndImageDensityFollowTheScale)
{
    struct Row
    {
        float scale;
        int width, height;
        float renderScale;
    };
    // In these rows renderScale, the image pixels per design pixel, is twice the scale but not
    // below 2: at 0.75 it is 2 and not 1.5, at 1.25 it is 2.5.
    const Row rows[] = { { 0.5f, 520, 360, 2.0f }, { 0.75f, 780, 540, 2.0f },
                         { 1.0f, 1040, 720, 2.0f }, { 1.25f, 1300, 900, 2.5f } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.scale);
        processor->setUiScale (row.scale, false);
        auto& ed = openEditor();
        EXPECT_EQ (ed.getWidth(), row.width);
        EXPECT_EQ (ed.getHeight(), row.height);
        // The content keeps its design size at each scale; the transform alone makes it fit the
        // window, as in 1040 × 0.75 = 780.
        EXPECT_EQ (content().getBounds(), juce::Rectangle<int> (0, 0, 1040, 720));
        EXPECT_EQ (content().getTransform(), juce::AffineTransform::scale (row.scale));
        EXPECT_FLOAT_EQ (content().renderScale, row.renderScale);
    }
}

TEST_F (ContentLayout, FirstOpeningWithoutAStoredScaleIsHalfSize)
{
    auto& ed = openEditor();
    EXPECT_EQ (ed.getWidth(), 520);
    EXPECT_EQ (ed.getHeight(), 360);
    EXPECT_FLOAT_EQ (content().renderScale, 2.0f);
}

TEST_F (ContentLayout, CachedImagesSurviveScalesThatKeepTheirDensity)
{
    auto& ed = openEditor();
    auto& c = content();
    ed.createComponentSnapshot (ed.getLocalBounds()); // renders the cached images
    ASSERT_TRUE (c.backgroundImage.isValid());
    // A copied juce::Image shares its pixels, and == compares that shared data, so equality below
    // means the very same image and not one that looks alike. Holding the copy also keeps the data
    // alive, so a newly rendered image can't be mistaken for it.
    const auto background = c.backgroundImage;

    // These scales all have a density of 2, as has the opening scale of 0.5, so nothing needs
    // rendering again.
    for (const float scale : { 0.75f, 1.0f, 0.5f })
    {
        c.setScale (scale, true);
        EXPECT_TRUE (c.backgroundImage == background) << scale;
        EXPECT_TRUE (c.cardsImage.isValid());
        EXPECT_TRUE (c.titleImage.isValid());
    }

    c.setScale (1.25f, true);
    // The density goes from 2 to 2.5, so the images are dropped at once; the next paint renders
    // them anew, 1040 × 2.5 = 2600 pixels wide.
    EXPECT_TRUE (c.backgroundImage.isNull());
    EXPECT_TRUE (c.cardsImage.isNull());
    EXPECT_TRUE (c.titleImage.isNull());

    ed.createComponentSnapshot (ed.getLocalBounds());
    EXPECT_EQ (c.backgroundImage.getWidth(), 2600);
    c.setScale (1.0f, true);
    EXPECT_TRUE (c.backgroundImage.isNull());
}

TEST_F (ContentLayout, ScaleChoiceResizesAtOnceOutsideFlStudio)
{
    auto& ed = openEditor();
    content().setScale (0.75f, true);
    // The reference still names the editor opened at 520 × 360, so the new size shows that it was
    // resized and not reopened.
    EXPECT_EQ (ed.getWidth(), 780);
    EXPECT_EQ (ed.getHeight(), 540);
    EXPECT_FLOAT_EQ (processor->uiScale, 0.75f);
    EXPECT_EQ (tv::readSetting ("scale"), "0.75");
    EXPECT_FLOAT_EQ (content().scaleToast, 0.0f);

    ed.timerCallback();
    EXPECT_EQ (content().scaleBtn.label, juce::String (juce::CharPointer_UTF8 ("75%  \xe2\x96\xbe")));
}

TEST_F (ContentLayout, ScaleChoiceInsideFlStudioIsStoredForTheNextOpening)
{
    processor->insideFlWrapper = true;
    auto& ed = openEditor();
    content().setScale (0.75f, true);
    EXPECT_EQ (ed.getWidth(), 520);
    EXPECT_FLOAT_EQ (processor->uiScale, 0.75f);
    EXPECT_EQ (tv::readSetting ("scale"), "0.75");
    EXPECT_FLOAT_EQ (content().scaleToast, 5.0f);

    EXPECT_EQ (openEditor().getWidth(), 780);
}

TEST_F (ContentLayout, ContentWithoutScaleHandlerIgnoresAChoice)
{
    // Made without an editor, so nothing has installed a handler to carry out a scale choice; it
    // must change neither the processor's scale nor the density.
    tvui::Content c (processor.get());
    c.setScale (1.25f, true);
    EXPECT_FLOAT_EQ (processor->uiScale, 0.5f);
    EXPECT_FLOAT_EQ (c.renderScale, 2.0f);
}

TEST_F (ContentLayout, RestoreRescalesAnOpenEditorButOnlyStoresInsideFlStudio)
{
    processor->setUiScale (1.25f, false);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    // Back to 0.5, so that the restore has a difference to carry over; otherwise the size checks
    // could pass with nothing restored.
    processor->setUiScale (0.5f, false);

    auto& ed = openEditor();
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (ed.getWidth(), 1300);
    EXPECT_EQ (ed.getHeight(), 900);
    EXPECT_FLOAT_EQ (content().renderScale, 2.5f);

    // The first restore has left the processor at 1.25, so the second half sets 0.5 again and
    // opens a new editor with the FL Studio flag already on.
    processor->setUiScale (0.5f, false);
    processor->insideFlWrapper = true;
    auto& flEditor = openEditor();
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (flEditor.getWidth(), 520);
    // The restored scale is kept in the processor and shapes the next opening, 1040 × 1.25 = 1300,
    // while the open window is left alone.
    EXPECT_FLOAT_EQ (processor->uiScale, 1.25f);
    EXPECT_EQ (openEditor().getWidth(), 1300);
}

TEST_F (ContentLayout, ReopeningShowsTheMoodsColoursAtOnce)
{
    // The mood is chosen before the editor opens and no tick is run afterwards: the accents must
    // start at their targets instead of approaching them frame by frame, as they do when the mood
    // changes in an open editor.
    processor->selectMood (5);
    settle();
    openEditor();
    const auto& mood = tv::moodTable()[5];
    const auto& accent = content().palette.accent;
    EXPECT_EQ (accent[0], juce::Colour (mood.accentColour));
    EXPECT_EQ (accent[1], juce::Colour (mood.darkColour));
    EXPECT_EQ (accent[2], juce::Colour (mood.lightColour));
    EXPECT_FLOAT_EQ (content().titleGlyphHalfWidth, 8.0f);
    EXPECT_EQ (content().palette.accentTexture.getFormat(), juce::Image::RGB);
    EXPECT_EQ (content().palette.accentTexture.getBounds(), juce::Rectangle<int> (0, 0, 500, 90));
}
} // namespace
