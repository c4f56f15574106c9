// Speed of the editor at scale 1.0: opening it (construction and the first
// paint with cold image caches), one animation tick with the repaint it asks
// for, and the accent texture rebuild. Run with
// --benchmark_repetitions=N --benchmark_report_aggregates_only=true for medians.

#include "EditorHost.h"
#include "processor/Settings.h"

#include <benchmark/benchmark.h>


namespace
{
struct Session : uitest::EditorHost
{
    Session()
    {
        processor->setUiScale (1.0f, false);
        tv::writeSetting ("lastUpdateCheck", juce::String (juce::Time::currentTimeMillis())); // no update check
    }

    TalverenEditor& open() { return openEditor(); }

    /** Paints the editor into canvas, limited to region (window pixels). */
    void paint (juce::Rectangle<int> region)
    {
        juce::Graphics g (canvas);
        g.reduceClipRegion (region);
        editor->paintEntireComponent (g, true);
    }

    juce::Image canvas { juce::Image::RGB, 1040, 720, true };
};

/** The areas a tick repaints when the accents rest, on an even frame: the
    animated controls, the title and the card's header texts. */
juce::RectangleList<int> restingEvenFrameRegions (tvui::Content& c)
{
    juce::RectangleList<int> regions;
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &c.moodBand, &c.newChordsBtn, &c.lengthSeg, &c.flowSeg })
        regions.add (child->getBounds());
    for (auto& knob : c.knobs)
        regions.add (knob->getBounds());
    regions.add (c.titleRect.expanded (12.0f).getSmallestIntegerContainer());
    regions.add ({ 600, (int) c.timelineCard.getY() + 12, 400, 50 });
    return regions;
}

void editorOpen (benchmark::State& state)
{
    Session s;
    for (auto _ : state)
    {
        auto& ed = s.open();
        s.paint (ed.getLocalBounds());
    }
}

void editorConstructOnly (benchmark::State& state)
{
    Session s;
    for (auto _ : state)
        s.open();
}

void editorSecondPaint (benchmark::State& state)
{
    Session s;
    auto& ed = s.open();
    s.paint (ed.getLocalBounds());
    for (auto _ : state)
        s.paint (ed.getLocalBounds());
}

void tickWithRestingAccents (benchmark::State& state)
{
    Session s;
    auto& ed = s.open();
    s.paint (ed.getLocalBounds());
    for (int i = 0; i < 200; ++i)
        ed.timerCallback(); // let the accents settle

    for (auto _ : state)
    {
        ed.timerCallback();
        auto& c = ed.getContent();
        if (c.frameCount % 2 == 0)
            for (const auto& r : restingEvenFrameRegions (c))
                s.paint (r);
        else
            s.paint (c.titleRect.expanded (12.0f).getSmallestIntegerContainer());
    }
}

void tickWhileAccentsMove (benchmark::State& state)
{
    Session s;
    auto& ed = s.open();
    s.paint (ed.getLocalBounds());
    int mood = 0;

    for (auto _ : state)
    {
        // Keep the accents moving: every frame repaints the whole window.
        state.PauseTiming();
        s.processor->selectMood (mood = (mood + 3) % 8);
        s.processor->handleUpdateNowIfNeeded();
        state.ResumeTiming();

        ed.timerCallback();
        s.paint (ed.getLocalBounds());
    }
}

/** The parts of a cold first paint: the three cached images at scale 1.0. */
void backdropImages (benchmark::State& state)
{
    Session s;
    auto& c = s.open().getContent();
    const auto part = state.range (0);
    for (auto _ : state)
    {
        if (part == 0)
            c.renderCards();
        else if (part == 1)
            c.renderBackground();
        else
            c.renderTitle();
    }
}

void accentTextureRebuild (benchmark::State& state)
{
    Session s;
    auto& c = s.open().getContent();
    for (auto _ : state)
    {
        c.palette.time += 1.0 / 30.0;
        c.rebuildTheme();
    }
}
} // namespace

BENCHMARK (editorOpen)->Unit (benchmark::kMillisecond);
BENCHMARK (editorConstructOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (editorSecondPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (tickWithRestingAccents)->Unit (benchmark::kMillisecond);
BENCHMARK (tickWhileAccentsMove)->Unit (benchmark::kMillisecond);
BENCHMARK (backdropImages)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
BENCHMARK (accentTextureRebuild)->Unit (benchmark::kMillisecond);
