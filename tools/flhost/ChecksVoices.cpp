// Voices and rendering as FL Studio drives them: the 512-slot ring, the
// voice-ended calls, sound, FL's tempo, transport and song position.

#include "Checks.h"

#include <algorithm>
#include <limits>
#include <set>

namespace flhost
{
namespace
{
/** Renders blocks of 512 frames; the peak over all of them. */
float renderBlocks (Instance& in, int blocks, int* lengthMismatches = nullptr)
{
    std::vector<float> out;
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        if (in.render (out, 512) != 512 && lengthMismatches != nullptr)
            ++*lengthMismatches;
        const float p = peakOf (out);
        if (p != p)
            return p;
        peak = std::max (peak, p);
    }
    return peak;
}
} // namespace

void checkVoicesAndRender (Context& c)
{
    auto& r = c.report;
    r.section ("voices and rendering");

    FakeFlHost host;
    Instance in (c.library, host);
    if (! r.check (in.valid(), "instance for the voices"))
        return;

    setTransport (in, 48000, 512, 96, 120.0);

    {
        std::vector<float> untouched (8, 1.0f);
        int32_t length = 0;
        in.table().renderOutput (in.object, untouched.data(), &length);
        r.check (length == 0 && std::all_of (untouched.begin(), untouched.end(), [] (float s) { return s == 1.0f; }),
                 "a render of 0 frames leaves the buffer untouched and the length 0");
    }

    r.check (renderBlocks (in, 20) == 0.0f, "silence before any voice");

    // 24 voices of a chord, each with its own host tag.
    std::vector<intptr_t> handles;
    for (int v = 0; v < 24; ++v)
        handles.push_back (in.startVoice (0.8f, (float) (3600 + (v * 700) % 4800), 100 + v));

    const std::set<intptr_t> distinct (handles.begin(), handles.end());
    r.check (distinct.size() == 24 && distinct.count (0) == 0, "24 voices get 24 distinct handles");

    int mismatches = 0;
    const float sounding = renderBlocks (in, 40, &mismatches);
    r.check (mismatches == 0, "every render reports the frames it rendered");
    r.check (sounding == sounding, "the output is finite");
    r.check (sounding > 0.01f && sounding < 1.0f, "24 voices are audible and stay below 1.0 (peak " + std::to_string (sounding) + ")");

    for (auto h : handles)
        in.releaseVoice (h);
    in.releaseVoice (handles[0]); // twice: still one end
    renderBlocks (in, 1);

    const auto ended = host.endedTags();
    std::vector<intptr_t> expected;
    for (int v = 0; v < 24; ++v)
        expected.push_back (100 + v);
    r.check (ended == expected, "the next render reports each released voice's end once, in slot order, with the constant 1");

    const float tail = renderBlocks (in, 60);
    r.check (host.endedTags().size() == 24, "later renders report no end again");

    for (auto h : handles)
        in.freeVoice (h);
    const float late = renderBlocks (in, 400);
    r.check (tail == tail && late < tail, "the release tail fades (peak " + std::to_string (late) + " after " + std::to_string (tail) + ")");

    // The whole ring: 512 voices, the 513th refused; all ended, then reused.
    host.clear();
    handles.clear();
    for (int i = 0; i < 512; ++i)
        handles.push_back (in.startVoice (0.3f, (float) (2400 + (i % 48) * 100), 10000 + i));
    const std::set<intptr_t> ring (handles.begin(), handles.end());
    r.check (ring.size() == 512 && ring.count (0) == 0 && in.startVoice (0.3f, 6000.0f, 99999) == 0,
             "512 voices get 512 distinct handles; the 513th is refused");
    const float ringPeak = renderBlocks (in, 4);
    r.check (ringPeak == ringPeak, "512 voices render finite");

    for (auto h : handles)
        in.releaseVoice (h);
    renderBlocks (in, 1);
    r.check (host.endedTags().size() == 512, "512 released voices reported ended");

    // All slots ended and none freed: a new voice reuses the first slot in
    // ring order, and the host's late free of that slot's earlier voice must
    // leave the new one sounding.
    const intptr_t reused = in.startVoice (0.8f, 6000.0f, 55555);
    r.check (reused == handles[0], "with every slot ended, a new voice takes the next one in ring order");
    in.freeVoice (handles[0]);
    in.releaseVoice (reused);
    renderBlocks (in, 1);
    const auto afterReuse = host.endedTags();
    r.check (! afterReuse.empty() && afterReuse.back() == 55555,
             "a late free of the reused slot's earlier voice leaves the new voice sounding until its own release");

    for (auto h : handles)
        in.freeVoice (h);
    in.freeVoice (reused);
    renderBlocks (in, 400);

    // Transport: FL's song position requested once per render while playing.
    host.clear();
    in.message (fl::pluginmsg::setPlayingMessage, 1);
    for (int b = 0; b < 10; ++b)
    {
        host.songPosition = b * 0.0213;
        renderBlocks (in, 1);
    }
    r.check (host.count (36) == 10, "playing: one song position request per render");

    for (double odd : { -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e300 })
    {
        host.songPosition = odd;
        renderBlocks (in, 1);
    }
    const float afterOdd = renderBlocks (in, 2);
    r.check (afterOdd == afterOdd && afterOdd < 0.01f, "odd song positions (-1, NaN, inf, 1e300) render finite near-silence (" + std::to_string (afterOdd) + ")");

    in.message (fl::pluginmsg::setPlayingMessage, 0);
    host.clear();
    renderBlocks (in, 10);
    r.check (host.count (36) == 0, "stopped: no song position request");

    // The loop follows FL: "live" on in the state, then transport on and off.
    const auto chunk = in.save();
    const auto live = editChunk (chunk, "id=\"live\" value=\"0.0\"", "id=\"live\" value=\"1.0\"");
    if (r.check (! live.empty(), "the saved state holds \"live\" off"))
    {
        in.load (live);
        c.library.pump (50);
        in.message (fl::pluginmsg::setPlayingMessage, 1);
        float playing = 0.0f;
        for (int b = 0; b < 400; ++b)
        {
            host.songPosition = b * 512 * 2.0 / 48000.0;
            playing = std::max (playing, renderBlocks (in, 1));
        }
        in.message (fl::pluginmsg::setPlayingMessage, 0);
        renderBlocks (in, 600);
        const float stopped = renderBlocks (in, 20);
        r.check (playing > 0.01f && playing < 1.0f && stopped < playing * 0.01f,
                 "\"live\": the loop sounds while FL plays (peak " + std::to_string (playing) + ") and ends when it stops ("
                     + std::to_string (stopped) + ")");
    }

    // Tempo from samples per tick, and a sample-rate change mid-stream.
    setTransport (in, 44100, 1024, 960, 20.0);
    in.message (fl::pluginmsg::setSamplesPerTickMessage, floatMessageValue (1.0e-3f));
    std::vector<float> big;
    const int longRender = in.render (big, 100000);
    const float bigPeak = peakOf (big);
    r.check (longRender == 100000 && bigPeak == bigPeak, "a render of 100000 frames (past the largest prepared block) is rendered whole");
}
} // namespace flhost
