// Speed of the editor at scale 1.0: opening it (construction and the first
// paint, with the shared images cold and warm), one animation tick with the
// repaint it asks for (at rest and while a mood's colours fade), and the
// renders behind the first paint. Run with
// --benchmark_repetitions=N --benchmark_report_aggregates_only=true for medians.
// The same figures in a real window: tools/editorcost.

#include "EditorHost.h"
#include "RepaintRecorder.h"
#include "WindowBitmap.h"
#include "processor/Settings.h"
#include "ui/look/PaintHelpers.h"

#include <benchmark/benchmark.h>

namespace
{
struct Session : uitest::EditorHost
{
    /** windowsLayout paints into a picture laid out as a Windows window's. */
    explicit Session (bool windowsLayout = false)
        : canvas (windowsLayout ? uitest::windowBitmap (1040, 720) : juce::Image (juce::Image::ARGB, 1040, 720, true))
    {
        processor->setUiScale (1.0f, false);
        tv::writeSetting ("lastUpdateCheck", juce::String (juce::Time::currentTimeMillis())); // no update check
    }

    // The recorder writes into asked until the editor has gone.
    ~Session() { closeEditor(); }

    TalverenEditor& open()
    {
        auto& ed = openEditor();
        ed.setVisible (true); // as a host shows it: an invisible one asks for nothing
        ed.setCachedComponentImage (new uitest::RepaintRecorder (asked));
        asked.clear();
        return ed;
    }

    /** Paints the editor into canvas, limited to region (window pixels). */
    void paint (const juce::RectangleList<int>& region)
    {
        juce::Graphics g (canvas);
        g.reduceClipRegion (region);
        editor->paintEntireComponent (g, true);
    }

    void paintAll() { paint (juce::RectangleList<int> (editor->getLocalBounds())); }

    /** Paints what was asked for since the last call, as the window would. */
    void paintAsked()
    {
        asked.clipTo (editor->getLocalBounds());
        if (! asked.isEmpty())
            paint (asked);
        asked.clear();
    }

    juce::RectangleList<int> asked;
    juce::Image canvas;
};

/** Opening with the shared images released: the first opening in a process
    but for the font lookup, which happens once. */
void editorOpenCold (benchmark::State& state)
{
    Session s;
    for (auto _ : state)
    {
        s.closeEditor();
        tvui::SharedImages::releaseKept();
        s.open();
        s.paintAll();
    }
}

/** Every later opening: the same instance reopened, the images shared. */
void editorOpen (benchmark::State& state)
{
    Session s;
    for (auto _ : state)
    {
        s.open();
        s.paintAll();
    }
}

/** Another instance's editor opening while one is open. */
void editorOpenAnotherInstance (benchmark::State& state)
{
    Session first;
    first.open();
    first.paintAll();
    for (auto _ : state)
    {
        Session other;
        other.open();
        other.paintAll();
        state.PauseTiming();
        other.closeEditor();
        state.ResumeTiming();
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
    s.open();
    s.paintAll();
    for (auto _ : state)
        s.paintAll();
}

void tickWithRestingAccents (benchmark::State& state)
{
    Session s (state.range (0) != 0);
    auto& ed = s.open();
    s.paintAll();
    for (int i = 0; i < 200; ++i)
        ed.timerCallback(); // let the accents settle
    s.asked.clear();

    for (auto _ : state)
    {
        ed.timerCallback();
        s.paintAsked();
    }
}

/** Resting ticks with the About panel open after a failed check: the panel
    over every area the texture repaints. */
void tickWithAboutOpen (benchmark::State& state)
{
    Session s (state.range (0) != 0);
    auto& ed = s.open();
    s.processor->updater.setStatus (tv::UpdateState::failed,
                                    "Update server not reachable. Check your internet connection.");
    ed.getContent().aboutBtn.onClick();
    s.paintAll();
    for (int i = 0; i < 200; ++i)
        ed.timerCallback();
    s.asked.clear();

    for (auto _ : state)
    {
        ed.timerCallback();
        s.paintAsked();
    }
}

/** Ticks of the two seconds after a mood click, a new mood every 60. */
void tickDuringMoodFade (benchmark::State& state)
{
    Session s;
    auto& ed = s.open();
    s.paintAll();
    int mood = 0, frame = 0;

    for (auto _ : state)
    {
        if (frame++ % 60 == 0)
        {
            state.PauseTiming();
            s.processor->selectMood (mood = (mood + 3) % 8);
            s.processor->handleUpdateNowIfNeeded();
            state.ResumeTiming();
        }
        ed.timerCallback();
        s.paintAsked();
    }
}

/** The renders behind a cold first paint at scale 1.0: cards, backdrop, title. */
void backdropImages (benchmark::State& state)
{
    Session s;
    auto& c = s.open().getContent();
    s.paintAll();
    const auto part = state.range (0);
    const auto grain = tvui::makeGrainTile();
    for (auto _ : state)
    {
        if (part == 0)
            benchmark::DoNotOptimize (tvui::renderCardsImage (c.getLocalBounds(), c.renderScale, c.palette, c.timelineCard,
                                                              c.soundCard, c.moodRect, grain));
        else if (part == 1)
            benchmark::DoNotOptimize (tvui::renderBackdropImage (c.getLocalBounds(), c.renderScale, c.palette, c.cardsImage));
        else
            benchmark::DoNotOptimize (tvui::renderTitleImage (c.titleRect, c.renderScale, tvui::titleFont (100.0f)));
    }
}

void accentTextureRebuild (benchmark::State& state)
{
    Session s;
    auto& c = s.open().getContent();
    // The argument is how long the editor has been open, in seconds: the
    // field's sines get larger arguments as its time goes on.
    c.palette.time = (float) state.range (0);
    for (auto _ : state)
    {
        c.palette.time += 1.0f / 30.0f;
        c.rebuildTheme();
    }
}
} // namespace

BENCHMARK (editorOpenCold)->Unit (benchmark::kMillisecond);
BENCHMARK (editorOpen)->Unit (benchmark::kMillisecond);
BENCHMARK (editorOpenAnotherInstance)->Unit (benchmark::kMillisecond);
BENCHMARK (editorConstructOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (editorSecondPaint)->Unit (benchmark::kMillisecond);
// The argument 1 paints into a picture laid out as on Windows.
BENCHMARK (tickWithRestingAccents)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
// Fixed counts of ticks, for instruction counts: under callgrind the
// difference between the two is what 120 ticks with their paints cost.
BENCHMARK (tickWithRestingAccents)->Arg (0)->Arg (1)->Iterations (30)->Unit (benchmark::kMillisecond);
BENCHMARK (tickWithRestingAccents)->Arg (0)->Arg (1)->Iterations (150)->Unit (benchmark::kMillisecond);
BENCHMARK (tickWithAboutOpen)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (tickWithAboutOpen)->Arg (0)->Arg (1)->Iterations (30)->Unit (benchmark::kMillisecond);
BENCHMARK (tickWithAboutOpen)->Arg (0)->Arg (1)->Iterations (150)->Unit (benchmark::kMillisecond);
BENCHMARK (tickDuringMoodFade)->Unit (benchmark::kMillisecond);
BENCHMARK (backdropImages)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
BENCHMARK (accentTextureRebuild)->Arg (10)->Arg (600)->Arg (3600)->Arg (36000)->Unit (benchmark::kMillisecond);
BENCHMARK (accentTextureRebuild)->Arg (10)->Arg (3600)->Iterations (30)->Unit (benchmark::kMillisecond);
BENCHMARK (accentTextureRebuild)->Arg (10)->Arg (3600)->Iterations (150)->Unit (benchmark::kMillisecond);
