// The content panel: its tree of children (creation, z-order and
// destruction order), the fixed design-space layout and the scale choice.
// Painting and the animation tick are in ContentPaint.cpp, the button
// handlers and notices in ContentActions.cpp.

#include "ui/Content.h"

#include "engine/MoodTable.h"
#include "processor/TalverenProcessor.h"
#include "ui/ParamValue.h"

#include <cstring>

namespace tvui
{
namespace
{
/** The knob row, in order: parameter id and caption. */
struct KnobSpec
{
    const char* paramId;
    const char* caption;
};

// The constructor makes one Knob per entry in this order and resized() lays them out left to
// right, so the order here is the order on screen. The array size is part of the type and has to
// change with the entries.
const std::array<KnobSpec, 7>& knobSpecs()
{
    static const std::array<KnobSpec, 7> specs { {
        { tv::ParamIds::tone,   "TONE" },
        { tv::ParamIds::detune, "WIDTH" },
        { tv::ParamIds::ott,    "MULTIBAND" },
        { tv::ParamIds::pump,   "SIDECHAIN" },
        { tv::ParamIds::reverb, "REVERB" },
        { tv::ParamIds::delay,  "DELAY" },
        { tv::ParamIds::volume, "VOLUME" },
    } };
    return specs;
}
} // namespace

namespace
{
/** The dense layers of the process's first editor, started as its content
    is built; none when the shared images exist, which hold them or will. */
std::unique_ptr<BackdropRender> startFirstBackdrop (TalverenProcessor& processor, int mood)
{
    // firstBackdrop is declared before sharedImages, so this content does not hold the shared
    // images yet when the count is read.
    if (SharedImages::liveCount() > 0)
        return nullptr;

    // These inputs must equal what backdropInputs() gives at the first render, because
    // renderBackground() passes that to take(). When take() yields nothing, the layers are
    // rendered there instead.
    return std::make_unique<BackdropRender> (
        Content::backdropInputsFor ({ Content::designWidth, Content::designHeight },
                                    Content::renderScaleFor (processor.uiScale), Content::moodAccents (mood),
                                    Content::frames()));
}
} // namespace

// Members are built in the order the header declares them, not the order of this list: palette and
// processor come first, since the controls take their addresses or values. processorToUse is
// dereferenced at once and must not be null.
Content::Content (TalverenProcessor* processorToUse)
    : processor (processorToUse),
      firstBackdrop (startFirstBackdrop (*processorToUse, moodIndex (*processorToUse))),
      moodBand (processorToUse, &palette),
      keyDrop (processorToUse, &palette, tv::ParamIds::key, "KEY"),
      styleDrop (processorToUse, &palette, tv::ParamIds::rhythm, "STYLE"),
      lengthSeg (processorToUse, &palette, tv::ParamIds::bars, "LENGTH (BARS)", { "2", "4", "8", "16" }),
      flowSeg (processorToUse, &palette, tv::ParamIds::flow, "CHORD CHANGES",
               { "1 BAR", "1/2 BAR", "2 BARS", "VARIED", "PUSHED" }),
      spice (processorToUse, &palette),
      undoBtn (&palette, {}, 0),
      newChordsBtn (&palette, "NEW CHORDS", 1),
      playBtn (&palette, "PLAY", 0),
      midiBtn (&palette, "MIDI", 0),
      pianoRollBtn (&palette, "PIANO ROLL", 0),
      scaleBtn (&palette, "100%", 2),
      melodyBtn (&palette, "MELODY", 0),
      newMelodyBtn (&palette, {}, 0),
      aboutBtn (&palette, {}, 0),
      timeline (processorToUse, &palette),
      presetBrowser (processorToUse, &palette),
      aboutPanel (processorToUse, &palette),
      insertLab (processorToUse, &palette)
{
    setLookAndFeel (&lnf);

    // The first frame already shows the mood: no fade in from black.
    palette.accent = moodAccents (currentMood());
    // Has to exist before rebuildTheme() below, which returns without painting when the texture is
    // null.
    palette.accentTexture = juce::Image (juce::Image::RGB, Palette::textureWidth, Palette::textureHeight, true);

    // Children 1-16, back to front.
    for (auto* child : std::initializer_list<juce::Component*> {
             &moodBand, &keyDrop, &lengthSeg, &flowSeg, &styleDrop, &spice,
             &undoBtn, &newChordsBtn, &playBtn, &melodyBtn, &newMelodyBtn, &midiBtn, &pianoRollBtn, &scaleBtn,
             &timeline, &presetBrowser })
        addAndMakeVisible (child);

    presetBrowser.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    undoBtn.icon = 1;
    playBtn.icon = 2;
    midiBtn.icon = 6;
    pianoRollBtn.icon = 5;
    melodyBtn.icon = 9;
    newMelodyBtn.icon = 8;

    installButtonHandlers();

    for (const auto& spec : knobSpecs())
    {
        // Each knob has its own allocation, so the pointer the parent component keeps stays valid
        // when the vector grows.
        knobs.push_back (std::make_unique<Knob> (processor, &palette, spec.paramId, spec.caption));
        addAndMakeVisible (*knobs.back());
    }

    // Both overlays start hidden and lie above the controls and knobs added so far. aboutBtn is
    // added after them, so the handlers call toFront() when they open one.
    addChildComponent (aboutPanel);
    addChildComponent (insertLab);

    addAndMakeVisible (aboutBtn);
    aboutBtn.icon = 10;
    installAboutHandler();

    runDailyUpdateCheck();
    watchStates();
    moodBand.hiddenArea = [this] { return hiddenByAbout (moodBand); };

    // Calls resized() at once, which divides by knobs.size(): the knobs must have been created by
    // now.
    setSize (designWidth, designHeight);
    rebuildTheme();
}

// The body runs while every member still exists, so keepAfterClose() is called before sharedImages
// gives up its reference.
Content::~Content()
{
    // No child may reach lnf while the members are destroyed.
    setLookAndFeel (nullptr);
    // A window opened again soon finds the images.
    SharedImages::keepAfterClose();
}

int Content::currentMood() const
{
    return moodIndex (*processor);
}

std::array<juce::Colour, 3> Content::moodAccents (int mood)
{
    // The index is not range-checked: mood must be a valid row of the table, and a negative one
    // would turn into a huge index.
    const auto& m = tv::moodTable()[(size_t) mood];
    return { juce::Colour (m.accentColour), juce::Colour (m.darkColour), juce::Colour (m.lightColour) };
}

void Content::watchStates()
{
    // A parameter's exact value, automation and restores included.
    const auto param = [this] (const char* id)
    {
        // Captures the id's pointer, not its text, so the string must live as long as
        // watchedStates; the ParamIds constants do.
        return [this, id]
        {
            const float v = paramValue (*processor, id);
            juce::uint32 bits = 0;
            std::memcpy (&bits, &v, sizeof (bits));
            // The bit pattern as text tells apart values that decimal rounding would merge: 1.0f
            // reads "3f800000".
            return juce::String::toHexString ((int) bits);
        };
    };
    const auto locks = [this]
    {
        juce::String text;
        for (const bool locked : processor->locks)
            text << (locked ? '1' : '0');
        return text;
    };

    // The first read is stored right after this list is filled, so the first tick repaints only
    // what has changed since then.
    watchedStates = {
        { &moodBand, param (tv::ParamIds::mood), {} },
        { &keyDrop, param (tv::ParamIds::key), {} },
        { &lengthSeg, param (tv::ParamIds::bars), {} },
        { &flowSeg, param (tv::ParamIds::flow), {} },
        { &styleDrop, param (tv::ParamIds::rhythm), {} },
        { &spice, param (tv::ParamIds::spice), {} },
        { &presetBrowser, param (tv::ParamIds::preset), {} },
        { &timeline, locks, {} },
    };
    for (auto& watched : watchedStates)
        watched.shown = watched.read();
}

Content::Frames Content::frames()
{
    // In the order of the struct's fields. Both cards span x 20 to 1020, leaving 20 on each side
    // of the 1040 width; the timeline card ends at y 574, 12 above the sound card.
    return { { 22.0f, 6.0f, 270.0f, 52.0f },
             { 20.0f, 64.0f, 1000.0f, 180.0f },
             { 20.0f, 322.0f, 1000.0f, 252.0f },
             { 20.0f, 586.0f, 1000.0f, 120.0f } };
}

void Content::resized()
{
    const auto f = frames();
    titleRect = f.title;
    moodRect = f.mood;
    timelineCard = f.timelineCard;
    soundCard = f.soundCard;

    // Null images make the next paint find or render them again for the new bounds.
    backgroundImage = {};
    titleImage = {};
    cardsImage = {};
    windowImage = {};

    scaleBtn.setBounds (934, 16, 86, 30);
    aboutBtn.setBounds (894, 16, 30, 30);
    aboutPanel.setBounds (getLocalBounds());
    insertLab.setBounds (getLocalBounds());

    moodBand.setBounds (moodRect.toNearestInt());

    keyDrop.setBounds (20, 258, 150, 50);
    lengthSeg.setBounds (180, 258, 160, 50);
    flowSeg.setBounds (350, 258, 340, 50);
    styleDrop.setBounds (700, 258, 160, 50);
    spice.setBounds (870, 258, 150, 50);

    const int rowY = (int) timelineCard.getY() + 16;
    const int right = (int) timelineCard.getRight();
    undoBtn.setBounds (40, rowY, 42, 42);
    newChordsBtn.setBounds (90, rowY, 220, 42);
    playBtn.setBounds (318, rowY, 96, 42);
    melodyBtn.setBounds (422, rowY, 116, 42);
    newMelodyBtn.setBounds (544, rowY, 42, 42);
    // With the card's right edge at 1020 this button spans 860 to 1000, and midiBtn 760 to 852, a
    // gap of 8.
    pianoRollBtn.setBounds (right - 160, rowY, 140, 42);
    midiBtn.setBounds (right - 260, rowY, 92, 42);

    timeline.setBounds (40, (int) timelineCard.getY() + 74, (int) timelineCard.getWidth() - 40, 160);
    presetBrowser.setBounds ((int) soundCard.getX() + 20, (int) soundCard.getY() + 14, 330, 92);

    // The knobs share what the preset browser leaves of the lower card.
    int available = (int) soundCard.getWidth() - 396;
    // Integer division: 1000 - 396 = 604, shared by seven knobs gives 86 each. They run from x 400
    // to 1002, and the 2 left over stay unused.
    const int step = available / (int) knobs.size();
    int x = (int) soundCard.getX() + 380;
    const int y = (int) soundCard.getY() + 8;
    for (auto& knob : knobs)
    {
        const int w = juce::jmin (available, step);
        knob->setBounds (x, y, w, 106);
        x += w;
        available -= w;
    }
}

void Content::setScale (float scale, bool persist)
{
    if (processor->insideFlWrapper)
    {
        // FL Studio keeps the window's size: the scale applies when the
        // window is opened next.
        processor->setUiScale (scale, persist);
        // Seconds, counted down by tick(); the toast fades out over the last one.
        scaleToast = 5.0f;
        repaint();
        return;
    }

    // Calling an empty std::function would throw, so without a handler the choice has no effect.
    if (onScaleChange)
        onScaleChange (scale);
}

float Content::renderScaleFor (float uiScale)
{
    // Never below 2: a UI scale of 0.5 or 1.0 gives 2, and 1.25 gives 2.5.
    return 2.0f * juce::jmax (uiScale, 1.0f);
}

void Content::setRenderScale (float newRenderScale)
{
    // An exact comparison, so setting the same density again keeps the cached images.
    if (newRenderScale == renderScale)
        return;

    renderScale = newRenderScale;
    backgroundImage = {};
    titleImage = {};
    cardsImage = {};
    windowImage = {};
}
} // namespace tvui
