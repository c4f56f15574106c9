// Speed of the controls at scale 1.0: one timeline paint with 32 chords and
// all their notes (the style with the most notes, bass and melody on), and
// a mood click: the release on the band, the regeneration it asks for, the
// next tick and the repaint (of what changed, and of the whole window). Run with
// --benchmark_repetitions=N --benchmark_report_aggregates_only=true for medians.

#include "processor/ScratchFolders.h"
#include "processor/Settings.h"
#include "processor/TalverenProcessor.h"
#include "ui/TalverenEditor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
struct Session
{
    Session() : folders (false)
    {
        // Opening the editor starts no update check.
        tv::writeSetting ("lastUpdateCheck", juce::String (juce::Time::currentTimeMillis()));
        processor = std::make_unique<TalverenProcessor>();
        processor->setUiScale (1.0f, false);
        editor.reset (dynamic_cast<TalverenEditor*> (processor->createEditorIfNeeded()));
    }

    ~Session()
    {
        editor.reset();
        processor.reset();
    }

    void setChoice (const char* id, int value)
    {
        processor->setParam (id, (float) value);
        processor->handleUpdateNowIfNeeded();
    }

    tvui::Content& content() { return editor->getContent(); }

    ScratchFolders folders;
    std::unique_ptr<TalverenProcessor> processor;
    std::unique_ptr<TalverenEditor> editor;
};

/** 16 bars, a chord every half bar, bass and melody on, and the style that
    plays the most notes. */
void makeBusiest (Session& s)
{
    s.setChoice (tv::ParamIds::bars, 3);
    s.setChoice (tv::ParamIds::flow, 1);
    s.setChoice (tv::ParamIds::bass, 1);
    s.setChoice (tv::ParamIds::melody, 1);

    int bestStyle = 0;
    size_t most = 0;
    for (int style = 0; style < 7; ++style)
    {
        s.setChoice (tv::ParamIds::rhythm, style);
        if (s.processor->currentNotes().size() > most)
        {
            most = s.processor->currentNotes().size();
            bestStyle = style;
        }
    }
    s.setChoice (tv::ParamIds::rhythm, bestStyle);
}

void timelinePaint32Chords (benchmark::State& state)
{
    Session s;
    makeBusiest (s);
    auto& timeline = s.content().timeline;
    for (int i = 0; i < 60; ++i)
        s.content().tick (1.0f / 30.0f); // the entrance is over: every block at full opacity
    timeline.hover = 5;                   // one block shows its badges

    juce::Image canvas (juce::Image::ARGB, timeline.getWidth(), timeline.getHeight(), true);
    for (auto _ : state)
    {
        canvas.clear (canvas.getBounds());
        juce::Graphics g (canvas);
        timeline.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }

    state.counters["chords"] = (double) s.processor->progression.chords.size();
    state.counters["notes"] = (double) timeline.noteCache.size();
}

/** One click on another mood: the release on the band, the asynchronous
    update it triggers and the next tick, then either the repaint of the two
    controls the click changes (the band and the timeline, state.range (0)
    = 0) or of the whole window (1), which while the accents move to the new
    mood also renders the backdrop again on every third frame. */
void moodClick (benchmark::State& state)
{
    Session s;
    auto& c = s.content();
    auto& band = c.moodBand;
    const bool wholeWindow = state.range (0) != 0;
    juce::Image window (juce::Image::RGB, 1040, 720, true);
    juce::Image bandCanvas (juce::Image::ARGB, band.getWidth(), band.getHeight(), true);
    juce::Image timelineCanvas (juce::Image::ARGB, c.timeline.getWidth(), c.timeline.getHeight(), true);
    {
        juce::Graphics g (window);
        s.editor->paintEntireComponent (g, true); // the cached backdrop exists, as in an open window
    }

    int mood = 0;
    for (auto _ : state)
    {
        mood = (mood + 3) % 8;
        const juce::Point<float> at (125.0f * (float) mood + 60.0f, 60.0f);
        const auto now = juce::Time::getCurrentTime();
        band.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                        juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &band,
                                        &band, now, at, now, 1, false));
        s.processor->handleUpdateNowIfNeeded();
        c.tick (1.0f / 30.0f);

        if (wholeWindow)
        {
            juce::Graphics g (window);
            s.editor->paintEntireComponent (g, true);
        }
        else
        {
            juce::Graphics bandGraphics (bandCanvas);
            band.paintEntireComponent (bandGraphics, true);
            juce::Graphics timelineGraphics (timelineCanvas);
            c.timeline.paintEntireComponent (timelineGraphics, true);
        }
        benchmark::ClobberMemory();
    }
}

BENCHMARK (moodClick)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (timelinePaint32Chords)->Unit (benchmark::kMillisecond);
} // namespace
