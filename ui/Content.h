#pragma once

#include "ui/ContentSeams.h"
#include "ui/controls/Btn.h"
#include "ui/controls/Drop.h"
#include "ui/controls/Knob.h"
#include "ui/controls/Seg.h"
#include "ui/controls/Spice.h"
#include "ui/look/BackdropRender.h"
#include "ui/look/LnF.h"
#include "ui/look/Palette.h"
#include "ui/look/SharedImages.h"
#include "ui/look/Theme.h"
#include "ui/panels/AboutPanel.h"
#include "ui/panels/InsertLab.h"
#include "ui/panels/MoodBand.h"
#include "ui/panels/PresetBrowser.h"
#include "ui/timeline/Timeline.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TalverenProcessor;

namespace tvui
{
/** The editor's one child: every control, the shared palette, the
    look-and-feel and the cached backdrop images, laid out once in a fixed
    1040 × 720 design space (the editor scales it by a transform). Its tick,
    driven by the editor's timer, animates the accents and throttles the
    repaints. Message thread only. */
class Content : public juce::Component
{
public:
    /** Design size of the content, in design pixels. */
    static constexpr int designWidth = 1040;
    static constexpr int designHeight = 720;

    /** Builds the children, sets the accents to the current mood's colours
        and fills the accent texture. processor is not owned and outlives
        the content. */
    explicit Content (TalverenProcessor* processorToUse);
    ~Content() override;

    /** One animation step, dt in seconds (the editor passes 1/30). */
    void tick (float dt);

    /** Applies a scale (0.5..1.25) chosen in the scale menu: inside the FL
        wrapper it is stored (persist: written to the settings file) and a
        toast asks to reopen the window; elsewhere onScaleChange applies it. */
    void setScale (float scale, bool persist);

    /** Rebuilds the colour ramp and repaints the accent texture. */
    void rebuildTheme();
    /** Renders backgroundImage (and the cards and title when they are null),
        or takes it from the images every editor shares when they hold it. */
    void renderBackground();
    /** What the dense layers are rendered for now. */
    BackdropRender::Inputs backdropInputs() const;
    /** Renders cardsImage, or takes it from the shared images. */
    void renderCards();
    /** Renders titleImage and places the title gem, or takes both from the
        shared images. */
    void renderTitle();

    /** Sets the cached images' density (pixels per design pixel); a change
        drops them so the next paint renders them again. */
    void setRenderScale (float newRenderScale);
    /** The density the editor renders the cached images at for a UI scale. */
    static float renderScaleFor (float uiScale);

    /** Where the title, the mood band and the two cards lie, in design pixels. */
    struct Frames
    {
        juce::Rectangle<float> title, mood, timelineCard, soundCard;
    };
    static Frames frames();
    /** What dense layers of designSize at renderScale, in accents, with the
        cards and band in frames, are rendered for. */
    static BackdropRender::Inputs backdropInputsFor (juce::Rectangle<int> designSize, float renderScale,
                                                     const std::array<juce::Colour, 3>& accents, const Frames& frames);

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** The current mood index (0..7) for the accent colours. */
    int currentMood() const;

    /** Mood i's accent, dark and light colours: where the accents go. */
    static std::array<juce::Colour, 3> moodAccents (int mood);
    /** accents one step of dt seconds further toward targets. */
    static std::array<juce::Colour, 3> easedAccents (const std::array<juce::Colour, 3>& accents,
                                                     const std::array<juce::Colour, 3>& targets, float dt);
    /** True when the next tick leaves the accents where they are. */
    bool accentsSettled() const;
    /** Renders backgroundImage for accents that are still moving, at
        pixelScale pixels per design pixel (the window's) from the cards
        brought down to it: a picture that lasts three frames of a fade. */
    void renderDraftBackground (float pixelScale);

    //==============================================================================
    /** Set by the editor: applies a new UI scale to the window. */
    std::function<void (float)> onScaleChange;
    Palette palette;
    TalverenProcessor* processor;
    /** The first editor's dense layers, started before the children are
        built; null when other editors' images are about, or once taken. */
    std::unique_ptr<BackdropRender> firstBackdrop;
    LnF lnf;
    MoodBand moodBand;
    Drop keyDrop;
    Drop styleDrop;
    Seg lengthSeg;
    Seg flowSeg;
    Spice spice;
    Btn undoBtn, newChordsBtn, playBtn, midiBtn, pianoRollBtn, scaleBtn, melodyBtn, newMelodyBtn, aboutBtn;
    /** Remaining display time of the piano-roll callout, seconds. */
    float pianoRollCallout = 0.0f;
    /** Remaining display time of the scale toast, seconds. */
    float scaleToast = 0.0f;
    /** Last result of the piano-roll insert. */
    int lastInsertCount = 0;
    Timeline timeline;
    PresetBrowser presetBrowser;
    /** The seven effect knobs, in row order. */
    std::vector<std::unique_ptr<Knob>> knobs;
    AboutPanel aboutPanel;
    InsertLab insertLab;
    /** The images and tables every open editor shares; released with the
        last content. */
    juce::SharedResourcePointer<SharedImages> sharedImages;
    /** Cached renderings at renderScale; null until first painted. */
    juce::Image backgroundImage, titleImage, cardsImage;
    /** The accents backgroundImage was rendered with. */
    std::array<juce::Colour, 3> backgroundAccents {};
    /** Whether the accents differed from backgroundAccents in the last
        tick, and whether this tick started their fade (it repaints only
        what the click changed, and its paint keeps the backdrop it has). */
    bool accentsWereMoving = false, backdropWaits = false;
    /** backgroundImage and titleImage as they land in the window, at its
        pixels (windowImageScale per design pixel); null until painted. */
    juce::Image windowImage;
    float windowImageScale = 0.0f;
    /** The backgroundImage windowImage was drawn from. */
    juce::Image windowImageBackground;
    /** Pixels per design pixel of backgroundImage: renderScale, or the
        window's own while a fade draws it (renderDraftBackground). */
    float backgroundDensity = 0.0f;

    /** A child that shows processor state nothing announces, and that
        state as the tick last saw it: the tick repaints the child when it
        changes. */
    struct WatchedState
    {
        juce::Component* component;
        std::function<juce::String()> read;
        juce::String shown;
    };
    std::vector<WatchedState> watchedStates;
    /** Where the open About panel's card hides child (one behind the
        panel) entirely, in child's coordinates; empty while it is closed. */
    juce::RectangleList<int> hiddenByAbout (const juce::Component& child) const;
    /** Repaints area of child (child's coordinates) unless the About card
        hides all of it. */
    void repaintShown (juce::Component& child, juce::Rectangle<int> area);
    /** The key line and the bars-and-tempo line over the timeline. */
    juce::StringArray headerLines() const;
    juce::Rectangle<int> headerLinesArea() const;
    /** What the tick last saw of headerLines. */
    juce::StringArray shownHeaderLines;
    /** Centre of the title's second glyph, content coordinates. */
    juce::Point<float> titleGlyphCentre;
    /** Half that glyph's width; 8 until the title is first rendered. */
    float titleGlyphHalfWidth = 8.0f;
    /** False while the title has no usable glyph outline to put the gem on. */
    bool titleHasGem = false;
    ColourLut colourLut {};
    /** Pixels per design pixel of the cached images: 2 × max(scale, 1). */
    float renderScale = 2.0f;
    /** Ticks since construction. */
    int frameCount = 0;
    juce::Rectangle<float> titleRect, moodRect, timelineCard, soundCard;

    //==============================================================================
    // The handlers' pieces (ContentActions.cpp).

    /** The scale menu: items 50, 75, 100 and 125 (" %" texts), the current
        scale ticked. */
    juce::PopupMenu makeScaleMenu() const;
    /** Applies a scale menu result: an item id (scale × 100) applies that
        scale and stores it; 0 (dismissed) does nothing. */
    void scaleMenuChosen (int itemId);
    /** The piano-roll callout's card below the PIANO ROLL button, design pixels. */
    juce::Rectangle<float> pianoRollCalloutBox() const;
    /** Drags, file reveal and Alt through these; tests replace them. */
    ContentSeams seams;

private:
    /** The button handlers, installed once by the constructor. */
    void installButtonHandlers();
    /** Fills watchedStates. */
    void watchStates();
    /** The About button's handler, installed once the button is added. */
    void installAboutHandler();
    /** Starts the updater's check when the build has an update channel and
        the last check is more than a day old. */
    void runDailyUpdateCheck();
    void pianoRollClicked();
    void midiDragged();
    /** Draws the backdrop and the title from windowImage, made first when
        it is not there for these layers and the window's pixel scale. */
    void paintBackdrop (juce::Graphics& g);
    void paintScaleToast (juce::Graphics& g);
    void paintPianoRollCallout (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};
} // namespace tvui
