// Measures what the editor costs as a producer meets it: in a real window
// (software rendering, as JUCE draws on Linux), with the editor's own timer
// driving it. Run it on a private display, e.g.
//   tests/tools/with-private-xvfb.sh tv_editorcost --cpu idle --scale 1.0
// Every mode prints one line per figure. --snapshots needs no display.

#include "processor/ScratchFolders.h"
#include "processor/Settings.h"
#include "processor/TalverenProcessor.h"
#include "sound/SynthPreset.h"
#include "ui/ParamValue.h"
#include "ui/TalverenEditor.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

void usage()
{
    std::puts ("usage: tv_editorcost MODE [--scale S] [--seconds N]\n"
               "  --cpu idle|playing|about|audio|empty [--open-for T]\n"
               "                                  CPU of the process over N seconds (default 20), % of one core\n"
               "                                  (--open-for: as an editor open for T seconds, its animation\n"
               "                                  clock started there)\n"
               "                                  (audio: the playing loop with no editor open; the message loop\n"
               "                                  sleeps until an event, as a host's does; --polling measures\n"
               "                                  with runDispatchLoopUntil's millisecond wake-ups instead; empty: a window\n"
               "                                  of the editor's size that paints nothing, what the window system and\n"
               "                                  JUCE's blank timer cost by themselves)\n"
               "  --fade                          ms of one tick with its repaint while a mood's colours fade\n"
               "  --latency                       ms from an action to changed pixels in the window, per action\n"
               "  --open                          ms of the first opening in the process and of later ones\n"
               "  --check-playing                 the window while and after the loop plays against a full repaint\n"
               "  --check-idle                    pixels of the idle window and its mood band unlike a full repaint\n"
               "  --check-about                   the same with the About panel open, and its card's, which must match\n"
               "                                  (with --save DIR, each round's window as a PNG in DIR)\n"
               "  --snapshots DIR                 in-process PNGs at several scales and moods (no display)\n"
               "  --compare DIR1 DIR2             pixels that differ between the PNGs of the same name");
}

double cpuSeconds()
{
    rusage u {};
    getrusage (RUSAGE_SELF, &u);
    return (double) u.ru_utime.tv_sec + (double) u.ru_utime.tv_usec * 1e-6 + (double) u.ru_stime.tv_sec
         + (double) u.ru_stime.tv_usec * 1e-6;
}

double msSince (Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - t0).count();
}

double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    const auto n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void dispatchFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
/** Runs the message loop for ms as a host's does: asleep until the next
    event. runDispatchLoopUntil wakes every millisecond to look at the
    clock, which costs this process about a point of a core by itself. */
void dispatchBlockingFor (int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds (ms);
    while (Clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

int ignoreXError (Display*, XErrorEvent*) { return 0; }

/** A processor as a host has it: scratch home, no update check due. */
struct Instance
{
    explicit Instance (float scale)
    {
        tv::writeSetting ("lastUpdateCheck", juce::String (juce::Time::currentTimeMillis()));
        processor.setUiScale (scale, false);
    }

    ~Instance() { close(); }

    TalverenEditor& open()
    {
        close();
        editor.reset (dynamic_cast<TalverenEditor*> (processor.createEditorIfNeeded()));
        return *editor;
    }

    /** Opens the editor in a window of its own and waits until it is shown;
        constructionMs is what the editor's construction took of it. */
    TalverenEditor& openWindow (double* constructionMs = nullptr)
    {
        const auto t0 = Clock::now();
        auto& ed = open();
        if (constructionMs != nullptr)
            *constructionMs = msSince (t0);
        ed.setTopLeftPosition (10, 10);
        ed.addToDesktop (0);
        ed.setVisible (true);
        if (auto* peer = ed.getPeer())
            peer->performAnyPendingRepaintsNow();
        return ed;
    }

    void close()
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    TalverenProcessor processor;
    std::unique_ptr<TalverenEditor> editor;
};

/** Plays the processor's loop in real time on a thread of its own, in
    512-sample blocks at 48 kHz, as a host's audio thread would. */
struct AudioDriver
{
    explicit AudioDriver (TalverenProcessor& p) : processor (p)
    {
        processor.prepareToPlay (48000.0, 512);
        processor.previewPlaying = true;
        thread = std::thread ([this] { run(); });
    }

    ~AudioDriver()
    {
        running = false;
        thread.join();
        processor.previewPlaying = false;
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        const auto period = std::chrono::microseconds (512 * 1000000 / 48000);
        auto next = Clock::now();
        while (running)
        {
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    TalverenProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};

int runCpu (const juce::String& what, float scale, int seconds, bool polling, double openFor)
{
    Instance inst (scale);
    std::unique_ptr<AudioDriver> audio;
    struct Blank : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };
    std::unique_ptr<Blank> blank;
    if (what == "empty")
    {
        blank = std::make_unique<Blank>();
        blank->setOpaque (true);
        blank->setBounds (10, 10, juce::roundToInt ((float) tvui::Content::designWidth * scale),
                          juce::roundToInt ((float) tvui::Content::designHeight * scale));
        blank->addToDesktop (0);
        blank->setVisible (true);
    }
    if (what == "playing" || what == "audio")
        audio = std::make_unique<AudioDriver> (inst.processor);

    if (what != "audio" && what != "empty")
    {
        auto& ed = inst.openWindow();
        ed.getContent().palette.time = openFor;
        if (what == "about")
        {
            inst.processor.updater.setStatus (tv::UpdateState::failed,
                                              "Update server not reachable. Check your internet connection.");
            ed.getContent().aboutBtn.onClick();
        }
    }

    dispatchFor (2000); // the entrance and any fade are over
    const double c0 = cpuSeconds();
    const auto t0 = Clock::now();
    const auto frames0 = inst.editor != nullptr ? inst.editor->getContent().frameCount : 0;
    if (polling)
        dispatchFor (seconds * 1000);
    else
        dispatchBlockingFor (seconds * 1000);
    const double elapsed = msSince (t0) / 1000.0;
    const double percent = 100.0 * (cpuSeconds() - c0) / elapsed;
    std::printf ("cpu %s scale %.2f%s%s: %.2f %% of one core over %d s\n", what.toRawUTF8(), scale,
                 polling ? " (polling loop)" : "", openFor > 0.0 ? (" open for " + juce::String (openFor) + " s").toRawUTF8() : "",
                 percent, seconds);
    if (inst.editor != nullptr)
        std::printf ("ticks: %.1f a second\n", (inst.editor->getContent().frameCount - frames0) / elapsed);
    return 0;
}

/** One tick and the repaint it asks for, painted at once, as the editor's
    timer and the window's repaint would do them within a frame. */
double timedTick (TalverenEditor& ed)
{
    const auto t0 = Clock::now();
    ed.timerCallback();
    if (auto* peer = ed.getPeer())
        peer->performAnyPendingRepaintsNow();
    return msSince (t0);
}

int runFade (float scale)
{
    Instance inst (scale);
    auto& ed = inst.openWindow();
    ed.holdClock (true); // ticks are driven here, one every 1/30 s
    dispatchFor (300);

    std::vector<double> fading, resting;
    const int moods[] = { 3, 6, 1, 4, 7, 2, 5, 0 };
    for (int round = 0; round < 8; ++round)
    {
        inst.processor.selectMood (moods[round]);
        inst.processor.handleUpdateNowIfNeeded();
        for (int frame = 0; frame < 90; ++frame)
        {
            const auto slot = Clock::now() + std::chrono::microseconds (33333);
            const double ms = timedTick (ed);
            // About 2 s of fade follow a click; the last second rests.
            (frame < 60 ? fading : resting).push_back (ms);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (slot - Clock::now()).count();
            if (left > 0)
                dispatchFor ((int) left);
        }
    }
    const auto report = [scale] (const char* what, std::vector<double> ms)
    {
        std::sort (ms.begin(), ms.end());
        std::printf ("tick %s, scale %.2f: median %.2f ms, 90th percentile %.2f ms, mean %.2f ms (%zu ticks)\n", what,
                     scale, median (ms), ms[ms.size() * 9 / 10], std::accumulate (ms.begin(), ms.end(), 0.0) / (double) ms.size(),
                     ms.size());
    };
    report ("during a mood fade", fading);
    report ("at rest", resting);
    return 0;
}

/** Reads a window area (window pixels) as the X server shows it. */
struct Capture
{
    Capture() : display (XOpenDisplay (nullptr)) {}
    ~Capture()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    std::vector<unsigned long> read (void* window, juce::Rectangle<int> area)
    {
        std::vector<unsigned long> pixels;
        XSync (display, False);
        auto* image = XGetImage (display, (Drawable) (juce::pointer_sized_int) window, area.getX(), area.getY(),
                                 (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
        if (image == nullptr)
            return pixels;
        pixels.reserve ((size_t) area.getWidth() * (size_t) area.getHeight());
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                pixels.push_back (XGetPixel (image, x, y));
        XDestroyImage (image);
        return pixels;
    }

    Display* display;
};

/** ms from action to the first changed pixel of the component's area, with
    the editor's own timer running; 1000 when nothing changed within 1 s. */
double clickToPixels (Instance& inst, juce::Component& target, const std::function<void()>& action)
{
    auto& ed = *inst.editor;
    Capture capture;
    const float s = inst.processor.uiScale;
    const auto area = ed.getLocalArea (&target, target.getLocalBounds().toFloat()).getSmallestIntegerContainer()
                          .getIntersection (ed.getLocalBounds());
    auto* window = ed.getPeer()->getNativeHandle();
    juce::ignoreUnused (s);

    const auto before = capture.read (window, area);
    const auto t0 = Clock::now();
    action();
    while (msSince (t0) < 1000.0)
    {
        dispatchFor (1);
        if (capture.read (window, area) != before)
            return msSince (t0);
    }
    return 1000.0;
}

/** What a drop leaves in the timeline: the flight set up for every slot,
    then the move, as a release over another chord does. */
void dropChord (Instance& inst)
{
    auto& tl = inst.editor->getContent().timeline;
    const int n = inst.processor.progression.chords.size() > 1 ? (int) inst.processor.progression.chords.size() : 0;
    if (n < 2)
        return;
    tl.settleFrom.assign ((size_t) n, {});
    tl.settle = 0.0f;
    inst.processor.moveChord (0, 1, false);
}

/** New chords whose first two differ: a drop of one onto an equal
    neighbour, and its undo, change nothing on screen. */
void newChordsWithADropToSee (Instance& inst)
{
    auto& c = inst.editor->getContent();
    const auto& chords = inst.processor.progression.chords;
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        c.newChordsBtn.onClick();
        if (chords.size() < 2 || chords[0].name != chords[1].name || chords[0].length != chords[1].length
            || chords[0].romanLabel != chords[1].romanLabel)
            return;
    }
}

int runLatency (float scale)
{
    Instance inst (scale);
    auto& ed = inst.openWindow();
    auto& c = ed.getContent();
    auto& p = inst.processor;
    dispatchFor (1500);

    struct Case
    {
        const char* name;
        juce::Component* target;
        std::function<void()> prepare, action;
    };
    int presetStep = 0;
    const int presets = (int) tv::presetTable().size();
    const std::vector<Case> cases {
        { "new chords", &c.timeline, [] {}, [&] { c.newChordsBtn.onClick(); } },
        { "new chords after a drop", &c.timeline, [&] { dropChord (inst); }, [&] { c.newChordsBtn.onClick(); } },
        { "undo after a drop", &c.timeline, [&] { newChordsWithADropToSee (inst); dispatchFor (1500); dropChord (inst); },
          [&] { c.undoBtn.onClick(); } },
        { "preset next", &c.presetBrowser, [] {},
          [&] { p.loadPreset ((tvui::paramValue (p, tv::ParamIds::preset) > 0.5f ? 0 : 1 + (presetStep++ % (presets - 1)))); } },
        { "key field", &c.keyDrop, [] {},
          [&] { p.setParam (tv::ParamIds::key, (float) (((int) tvui::paramValue (p, tv::ParamIds::key) + 1) % 12)); } },
        { "knob value", c.knobs[0].get(), [] {},
          [&] { p.setParam (tv::ParamIds::tone, tvui::paramValue (p, tv::ParamIds::tone) > 0.0f ? -40.0f : 40.0f); } },
        { "mood", &c.moodBand, [] {}, [&] { p.selectMood ((tvui::moodIndex (p) + 3) % 8); } },
    };

    for (const auto& k : cases)
    {
        std::vector<double> ms;
        for (int round = 0; round < 5; ++round)
        {
            k.prepare();
            dispatchFor (1500);
            ms.push_back (clickToPixels (inst, *k.target, k.action));
            dispatchFor (300);
        }
        std::printf ("click to pixels, %s, scale %.2f: median %.0f ms (max %.0f)\n", k.name, scale, median (ms),
                     *std::max_element (ms.begin(), ms.end()));
    }
    return 0;
}

/** The window as its partial repaints left it and the same window
    repainted whole, with the timer stopped so that nothing moves between
    the two pictures. */
struct Repainted
{
    std::vector<unsigned long> partial, full;
};

Repainted repaintedWhole (TalverenEditor& ed, Capture& capture)
{
    auto* window = ed.getPeer()->getNativeHandle();
    Repainted r;
    r.partial = capture.read (window, ed.getLocalBounds());
    ed.repaint();
    dispatchFor (100);
    r.full = capture.read (window, ed.getLocalBounds());
    return r;
}

/** The window while and after the loop plays, against the same window
    repainted whole: what the partial repaints leave must be what a full
    paint draws (no play head left behind, no glow out of date). */
int runPlayingCheck (float scale)
{
    Instance inst (scale);
    auto& ed = inst.openWindow();
    Capture capture;
    int failures = 0;

    const auto compareWithFullRepaint = [&] (const char* when)
    {
        ed.holdClock (true);
        dispatchFor (100);
        const auto [partial, full] = repaintedWhole (ed, capture);
        // Only the timeline's: where other parts draw a texture resampled,
        // JUCE's spans start where the repainted area does, so their last
        // bits depend on the area even when nothing changed.
        const auto area = ed.getLocalArea (&ed.getContent().timeline,
                                           ed.getContent().timeline.getLocalBounds().toFloat()).getSmallestIntegerContainer();
        size_t differing = 0;
        juce::Rectangle<int> where;
        const int w = ed.getWidth();
        for (size_t i = 0; i < partial.size() && i < full.size(); ++i)
        {
            const juce::Point<int> p ((int) i % w, (int) i / w);
            if (partial[i] != full[i] && area.contains (p))
            {
                where = differing++ == 0 ? juce::Rectangle<int> (p.x, p.y, 1, 1) : where.getUnion ({ p.x, p.y, 1, 1 });
            }
        }
        std::printf ("%s: %zu pixels of the timeline differ from a full repaint (within %s)\n", when, differing,
                     where.toString().toRawUTF8());
        failures += differing > 0 ? 1 : 0;
        ed.holdClock (false);
    };

    for (int round = 0; round < 3; ++round)
    {
        {
            AudioDriver audio (inst.processor);
            dispatchFor (1500 + 370 * round);
            audio.running = false; // the position stays where it is
            audio.thread.join();
            audio.thread = std::thread ([] {});
            dispatchFor (100);
            compareWithFullRepaint ("paused while playing");
        }
        inst.processor.playPositionBeats = -1.0f;
        inst.processor.currentChordIndex = -1;
        dispatchFor (1500);
        compareWithFullRepaint ("stopped");
    }
    return failures == 0 ? 0 : 1;
}

/** The idle window, painted a texture frame at a time, against a full
    repaint of the same moment: pixels that differ within the mood band
    (whose backdrop is not copied under its inside) and over the whole
    window. Figures to compare between builds, not a verdict: where a
    texture is drawn in part of a component, JUCE's spans start where the
    repainted area does and the last bits there may differ, and the band's
    selection eases on frames that do not repaint it. */
bool writePng (const juce::Image& image, const juce::File& file);

/** The window's pixels as the X server holds them (0xRRGGBB each), as an
    image of width w. */
juce::Image windowImage (const std::vector<unsigned long>& pixels, int w)
{
    const int h = w > 0 ? (int) (pixels.size() / (size_t) w) : 0;
    juce::Image image (juce::Image::RGB, juce::jmax (1, w), juce::jmax (1, h), true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | (pixels[(size_t) (y * w + x)] & 0xffffffu))));
    return image;
}

int runIdleCheck (float scale, bool about, const juce::File& saveTo)
{
    Instance inst (scale);
    auto& ed = inst.openWindow();
    Capture capture;
    int failures = 0;
    const auto band = ed.getLocalArea (&ed.getContent().moodBand, ed.getContent().moodBand.getLocalBounds().toFloat())
                          .getSmallestIntegerContainer();

    // With the About panel open: its card below the header, where only text
    // and plain fills are drawn, must be what a full repaint draws.
    juce::Rectangle<int> card, nameField;
    if (about)
    {
        inst.processor.updater.setStatus (tv::UpdateState::failed,
                                          "Update server not reachable. Check your internet connection.");
        ed.getContent().aboutBtn.onClick();
        auto& panel = ed.getContent().aboutPanel;
        const auto below = panel.cardBounds().withTrimmedTop (110.0f).reduced (2.0f);
        card = ed.getLocalArea (&panel, below).getSmallestIntegerContainer();
        // Except the name field, whose caret blinks.
        for (auto* child : panel.getChildren())
            if (dynamic_cast<juce::TextEditor*> (child) != nullptr)
                nameField = ed.getLocalArea (&panel, child->getBounds().toFloat()).getSmallestIntegerContainer();
    }

    for (int round = 0; round < 3; ++round)
    {
        dispatchFor (1500 + 370 * round);
        ed.holdClock (true);
        // The window shows the last texture frame; after an odd tick the
        // clock has moved on since. A tick that takes no time makes a
        // texture frame of the clock as it is.
        if (ed.getContent().frameCount % 2 != 0)
            ed.getContent().tick (0.0f);
        dispatchFor (100);
        const auto [partial, full] = repaintedWhole (ed, capture);
        ed.holdClock (false);

        size_t inBand = 0, anywhere = 0, inCard = 0;
        int largest = 0; // the largest difference in any channel
        juce::Rectangle<int> where, whereInCard;
        const int w = ed.getWidth();
        for (size_t i = 0; i < partial.size() && i < full.size(); ++i)
        {
            if (partial[i] == full[i])
                continue;
            ++anywhere;
            for (int shift = 0; shift < 32; shift += 8)
                largest = juce::jmax (largest, std::abs ((int) ((partial[i] >> shift) & 0xff) - (int) ((full[i] >> shift) & 0xff)));
            const juce::Point<int> p ((int) i % w, (int) i / w);
            if (band.contains (p))
                where = inBand++ == 0 ? juce::Rectangle<int> (p.x, p.y, 1, 1) : where.getUnion ({ p.x, p.y, 1, 1 });
            if (card.contains (p) && ! nameField.contains (p))
                whereInCard = inCard++ == 0 ? juce::Rectangle<int> (p.x, p.y, 1, 1) : whereInCard.getUnion ({ p.x, p.y, 1, 1 });
        }
        if (saveTo != juce::File())
        {
            saveTo.createDirectory();
            writePng (windowImage (partial, w),
                      saveTo.getChildFile (juce::String (about ? "about" : "idle") + "-scale" + juce::String (juce::roundToInt (scale * 100))
                                           + "-round" + juce::String (round) + ".png"));
        }
        std::printf ("idle: %zu pixels of the mood band (within %s) and %zu of the window differ from a full repaint,"
                     " by at most %d in a channel\n",
                     inBand, where.toString().toRawUTF8(), anywhere, largest);
        if (about)
            std::printf ("about: %zu pixels of the card below its header (within %s) differ from a full repaint\n", inCard,
                         whereInCard.toString().toRawUTF8());
        failures += partial.empty() || inCard > 0 ? 1 : 0;
    }
    return failures == 0 ? 0 : 1;
}

int runOpen (float scale)
{
    // The display is there before the clock starts: a host has it already.
    juce::ignoreUnused (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());

    std::vector<double> later;
    Instance first (scale), second (scale);
    auto t0 = Clock::now();
    double construction = 0.0;
    first.openWindow (&construction);
    std::printf ("first opening, scale %.2f: %.1f ms (construction %.1f ms)\n", scale, msSince (t0), construction);
    dispatchFor (200);

    for (int round = 0; round < 5; ++round)
    {
        auto& inst = round % 2 == 0 ? first : second;
        first.close();
        second.close();
        dispatchFor (100);
        t0 = Clock::now();
        inst.openWindow();
        later.push_back (msSince (t0));
        dispatchFor (200);
    }
    std::printf ("later opening, scale %.2f: median %.1f ms\n", scale, median (later));
    return 0;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

/** The same progression on every run. */
void fixSeeds (TalverenProcessor& p, int seed)
{
    p.seed = seed;
    p.melSeed = seed + 1;
    p.rhythmSeed = 0;
    p.regenerate();
}

/** The settled editor at several scales and moods, the About panel after a
    failed check and the timeline after a drop, painted in process. Two
    editors are open at once for part of it, and editors close between. */
int runSnapshots (const juce::File& dir)
{
    dir.createDirectory();
    int failures = 0;
    const auto shoot = [&] (TalverenEditor& ed, const juce::String& name)
    {
        for (int frame = 0; frame < 90; ++frame)
            ed.timerCallback();
        if (! writePng (ed.createComponentSnapshot (ed.getLocalBounds(), true, 1.0f), dir.getChildFile (name + ".png")))
            ++failures;
    };

    for (const float scale : { 0.5f, 0.75f, 1.0f, 1.25f })
    {
        for (int mood = 0; mood < 8; ++mood)
        {
            Instance inst (scale);
            inst.processor.selectMood (mood);
            inst.processor.handleUpdateNowIfNeeded();
            fixSeeds (inst.processor, 1000 + mood);
            shoot (inst.open(), "scale" + juce::String (juce::roundToInt (scale * 100)) + "-mood" + juce::String (mood));
        }
    }

    Instance a (1.0f), b (0.5f);
    fixSeeds (a.processor, 77);
    fixSeeds (b.processor, 78);
    auto& edA = a.open();
    auto& edB = b.open();
    shoot (edB, "two-open-scale50");
    a.processor.updater.setStatus (tv::UpdateState::failed, "Update server not reachable. Check your internet connection.");
    edA.getContent().aboutBtn.onClick();
    shoot (edA, "about-failed");
    b.close();
    edA.getContent().aboutPanel.setVisible (false);
    dropChord (a);
    shoot (edA, "after-drop");
    fixSeeds (a.processor, 79); // a new generation, as NEW CHORDS makes one
    shoot (edA, "after-drop-new-chords");

    std::printf ("snapshots in %s (%d failed)\n", dir.getFullPathName().toRawUTF8(), failures);
    return failures == 0 ? 0 : 1;
}
/** Per PNG of dir1, how many pixels differ from the same file in dir2 and
    where. */
int runCompare (const juce::File& dir1, const juce::File& dir2)
{
    int differing = 0;
    for (const auto& f : dir1.findChildFiles (juce::File::findFiles, false, "*.png"))
    {
        const auto a = juce::ImageFileFormat::loadFrom (f);
        const auto b = juce::ImageFileFormat::loadFrom (dir2.getChildFile (f.getFileName()));
        if (a.isNull() || b.isNull() || a.getBounds() != b.getBounds())
        {
            std::printf ("%s: missing or another size\n", f.getFileName().toRawUTF8());
            ++differing;
            continue;
        }
        int count = 0;
        juce::Rectangle<int> where;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                {
                    where = count++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : where.getUnion ({ x, y, 1, 1 });
                }
        if (count > 0)
        {
            ++differing;
            std::printf ("%s: %d pixels differ, within %s\n", f.getFileName().toRawUTF8(), count,
                         where.toString().toRawUTF8());
        }
    }
    std::printf ("%d of the pictures differ\n", differing);
    return differing == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String (juce::CharPointer_UTF8 (argv[i])));

    const auto option = [&] (const char* name, const juce::String& fallback)
    {
        const int i = args.indexOf (name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    const float scale = option ("--scale", "1.0").getFloatValue();
    const int seconds = option ("--seconds", "20").getIntValue();

    const bool inProcess = args.contains ("--snapshots") || args.contains ("--compare");
    if (! inProcess && std::getenv ("DISPLAY") == nullptr)
    {
        std::fputs ("no DISPLAY: run it on a private Xvfb (tests/tools/with-private-xvfb.sh)\n", stderr);
        return 2;
    }
    if (! inProcess)
    {
        XInitThreads();
        XSetErrorHandler (ignoreXError);
    }

    const juce::ScopedJuceInitialiser_GUI juceInit;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    if (const int i = args.indexOf ("--compare"); i >= 0 && i + 2 < args.size())
        return runCompare (cwd.getChildFile (args[i + 1]), cwd.getChildFile (args[i + 2]));
    const ScratchFolders folders (false);

    if (args.contains ("--cpu"))
        return runCpu (option ("--cpu", "idle"), scale, seconds, args.contains ("--polling"),
                       option ("--open-for", "0").getDoubleValue());
    if (args.contains ("--fade"))
        return runFade (scale);
    if (args.contains ("--latency"))
        return runLatency (scale);
    if (args.contains ("--open"))
        return runOpen (scale);
    if (args.contains ("--check-playing"))
        return runPlayingCheck (scale);
    const auto saveTo = args.contains ("--save") ? cwd.getChildFile (option ("--save", "window")) : juce::File();
    if (args.contains ("--check-idle"))
        return runIdleCheck (scale, false, saveTo);
    if (args.contains ("--check-about"))
        return runIdleCheck (scale, true, saveTo);
    if (args.contains ("--snapshots"))
        return runSnapshots (cwd.getChildFile (option ("--snapshots", "snapshots")));

    usage();
    return 2;
}
