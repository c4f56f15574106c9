// The accent texture's cost per frame, as the editor makes it (its sines on
// vector lanes) and with one library sine per value, early in an editor's
// life and after an hour; with --ticks, a tick of the editor with the
// repaint it asks for, painted into a picture laid out as a Windows
// window's (resting, and with the About panel open after a failed check);
// and, with --check, the lane sine's floats over a sweep of inputs against
// glibc's, which a fixed digest of them stands for off Linux.

#include "ui/RepaintRecorder.h"
#include "ui/WindowBitmap.h"

#include "processor/Settings.h"
#include "processor/TalverenProcessor.h"
#include "ui/TalverenEditor.h"
#if ! defined(_WIN32)
#include "processor/ScratchFolders.h"
#endif
#include "ui/look/LaneSine.h"
#include "ui/look/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

/** Finite inputs from 2^-12 up, where the lanes do the work: a prime stride
    through every bit pattern, without the six floats on which glibc's two
    builds disagree. */
std::vector<float> sweep()
{
    constexpr uint32_t buildsDisagree[] = { 0x4255b0a9u, 0x42a35c07u, 0x42a35d44u, 0x42a97360u, 0x42cf5854u, 0x42e87a55u };
    std::vector<float> values;
    for (uint64_t bits = 0; bits < (1ull << 32); bits += 4099)
    {
        const auto b = (uint32_t) bits;
        const auto magnitude = b & 0x7fffffffu;
        if (magnitude < 0x39800000u || magnitude >= 0x7f800000u
            || std::find (std::begin (buildsDisagree), std::end (buildsDisagree), magnitude) != std::end (buildsDisagree))
            continue;
        float f;
        std::memcpy (&f, &b, sizeof f);
        values.push_back (f);
    }
    return values;
}

/** FNV-1a over the floats' bits. */
uint64_t digest (const std::vector<float>& values)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (const float v : values)
    {
        uint32_t b;
        std::memcpy (&b, &v, sizeof b);
        for (int i = 0; i < 4; ++i)
        {
            h ^= (b >> (8 * i)) & 0xffu;
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

/** glibc 2.36's sinf over the sweep (either of its builds). */
constexpr uint64_t glibcDigest = 0x9379fb1d897b21edull;

int runCheck()
{
    const auto in = sweep();
    std::vector<float> out (in.size());
    tvui::laneSine::sines (in.data(), out.data(), in.size());
    const auto lanes = digest (out);
    int failures = 0;
#if defined(__GLIBC__)
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = std::sin (in[i]);
    const auto library = digest (out);
    std::printf ("library sines over %zu values: %016llx\n", in.size(), (unsigned long long) library);
    // Lanes are used only where they give glibc 2.36's floats; on another
    // glibc the lanes are the library's own sines, whatever those are.
    const bool lanesAreLibrary = tvui::laneSine::active() == tvui::laneSine::Variant::library;
    failures += library != glibcDigest && ! lanesAreLibrary ? 1 : 0;
    const auto expected = lanesAreLibrary ? library : glibcDigest;
#else
    const auto expected = glibcDigest;
#endif
    std::printf ("lane sines over %zu values: %016llx (expected: %016llx)\n", in.size(), (unsigned long long) lanes,
                 (unsigned long long) expected);
    failures += lanes != expected ? 1 : 0;

    // The near sines: within their distance of the lanes over the sweep's
    // values they take, and textures worked out with them first the same
    // bytes as those worked out with the lanes alone, from the first
    // second to a day.
    if (tvui::laneSine::nearRuns())
    {
        std::vector<float> taken;
        for (const float v : in)
            if (std::abs (v) <= tvui::laneSine::nearLimit)
                taken.push_back (v);
        std::vector<float> near (taken.size()), exact (taken.size());
        tvui::laneSine::near (taken.data(), near.data(), taken.size());
        tvui::laneSine::sines (taken.data(), exact.data(), taken.size());
        float worst = 0.0f;
        for (size_t i = 0; i < taken.size(); ++i)
            worst = std::max (worst, std::abs (near[i] - exact[i]));
        const bool close = worst <= 0.5f * tvui::laneSine::nearError;
        std::printf ("near sines over %zu values: at most %g from the lanes (%s)\n", taken.size(), (double) worst,
                     close ? "inside their distance" : "TOO FAR");
        failures += close ? 0 : 1;

        const auto lut = tvui::buildColourLut ({ juce::Colour (0xff3a7bff), juce::Colour (0xff7a3cff), juce::Colour (0xff35e0c8) });
        const auto dither = tvui::makeDitherTable (500, 90);
        juce::Image withNear (juce::Image::RGB, 500, 90, true), lanesOnly (juce::Image::RGB, 500, 90, true);
        int differing = 0;
        constexpr int frames = 60;
        for (int frame = 0; frame < frames; ++frame)
        {
            const auto time = (float) std::pow (10.0, -1.0 + 6.0 * frame / (frames - 1.0));
            tvui::paintAccentTextureInLanes (withNear, lut, dither, time, true, true);
            tvui::paintAccentTextureInLanes (lanesOnly, lut, dither, time, true, false);
            const juce::Image::BitmapData a (withNear, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData b (lanesOnly, juce::Image::BitmapData::readOnly);
            for (int y = 0; y < 90; ++y)
                if (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (500 * a.pixelStride)) != 0)
                {
                    ++differing;
                    break;
                }
        }
        std::printf ("textures with near sines first: %d of %d frames differ from the lanes alone\n", differing, frames);
        failures += differing == 0 ? 0 : 1;
    }
    else
        std::printf ("no near sines on this CPU\n");
    return failures == 0 ? 0 : 1;
}

double medianMs (std::vector<double> ms)
{
    std::sort (ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

int runTimes()
{
    juce::Image texture (juce::Image::RGB, 500, 90, true);
    const auto lut = tvui::buildColourLut ({ juce::Colour (0xff3a7bff), juce::Colour (0xff7a3cff), juce::Colour (0xff35e0c8) });
    const auto dither = tvui::makeDitherTable (500, 90);
    const char* variants[] = { "library", "plain", "fused" };
    std::printf ("lane sine: %s\n", variants[(int) tvui::laneSine::active()]);

    for (const double openFor : { 10.0, 3600.0 })
    {
        std::vector<double> lanes, library;
        std::vector<float> in (500 * 90 * 3), out (in.size());
        for (int round = 0; round < 40; ++round)
        {
            const auto time = (float) (openFor + round / 15.0);
            auto t0 = Clock::now();
            tvui::paintAccentTexture (texture, lut, dither, time);
            lanes.push_back (std::chrono::duration<double, std::milli> (Clock::now() - t0).count());

            // As many library sines as a frame has, of arguments as large.
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = 0.6f * 0.32f * time + (float) (i % 977) * 0.01f;
            t0 = Clock::now();
            for (size_t i = 0; i < in.size(); ++i)
                out[i] = std::sin (in[i]);
            library.push_back (std::chrono::duration<double, std::milli> (Clock::now() - t0).count());
        }
        std::printf ("open for %.0f s: a texture frame %.3f ms; its %zu sines one at a time through the library %.3f ms (%g)\n",
                     openFor, medianMs (lanes), in.size(), medianMs (library), (double) out[7]);
    }
    return 0;
}
/** A processor and its editor, opened and closed as a host does it; on
    Linux in a scratch home, so that no settings are written to the user's
    (under wine the prefix is the tool's own). */
struct Host
{
#if ! defined(_WIN32)
    ScratchFolders folders { false };
#endif
    std::unique_ptr<TalverenProcessor> processor = std::make_unique<TalverenProcessor>();
    std::unique_ptr<TalverenEditor> editor;

    TalverenEditor& openEditor()
    {
        editor.reset (dynamic_cast<TalverenEditor*> (processor->createEditorIfNeeded()));
        return *editor;
    }

    ~Host()
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
        processor.reset();
    }
};

int runTicks()
{
    for (const bool about : { false, true })
    {
        Host host;
        host.processor->setUiScale (1.0f, false);
        tv::writeSetting ("lastUpdateCheck", juce::String (juce::Time::currentTimeMillis())); // no update check
        auto& ed = host.openEditor();
        ed.setVisible (true);
        juce::RectangleList<int> asked;
        ed.setCachedComponentImage (new uitest::RepaintRecorder (asked));
        auto canvas = uitest::windowBitmap (ed.getWidth(), ed.getHeight());
        const auto paintAsked = [&]
        {
            asked.clipTo (ed.getLocalBounds());
            if (! asked.isEmpty())
            {
                juce::Graphics g (canvas);
                g.reduceClipRegion (asked);
                ed.paintEntireComponent (g, true);
            }
            asked.clear();
        };
        if (about)
        {
            host.processor->updater.setStatus (tv::UpdateState::failed,
                                               "Update server not reachable. Check your internet connection.");
            ed.getContent().aboutBtn.onClick();
        }
        asked.add (ed.getLocalBounds());
        paintAsked();
        for (int i = 0; i < 200; ++i) // the accents settle
        {
            ed.timerCallback();
            paintAsked();
        }

        std::vector<double> ms;
        for (int i = 0; i < 600; ++i)
        {
            const auto t0 = Clock::now();
            ed.timerCallback();
            paintAsked();
            ms.push_back (std::chrono::duration<double, std::milli> (Clock::now() - t0).count());
        }
        const double mean = std::accumulate (ms.begin(), ms.end(), 0.0) / (double) ms.size();
        // Every second tick moves the texture and repaints what shows it.
        std::printf ("%s, scale 1.00: a tick with its repaint %.3f ms on average: %.2f %% of one core at 30 a second\n",
                     about ? "About panel open" : "resting", mean, mean * 30.0 / 10.0);
        ed.setCachedComponentImage (nullptr);
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    if (argc >= 2 && std::strcmp (argv[1], "--check") == 0)
        return runCheck();
    if (argc >= 2 && std::strcmp (argv[1], "--ticks") == 0)
        return runTicks();
    return runTimes();
}
