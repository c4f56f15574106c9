/*
 * Loads the bundle into one session and runs groups of checks against it in a fixed order:
 * identity, parameters, playback, then block sizes and sample rates. Each group gets the session
 * and the Report by reference, prints its lines as it goes and adds to the shared failure count.
 * The order matters because checkPlayback switches live mode on and shortens the loop to 8 beats,
 * and the block-size sweep runs with those settings. Measured MIDI is compared with a loop worked
 * out from the plug-in's saved state. Three further suites then take the bundle itself and return
 * counts that join the total.
 */
#include "Checks.h"
#include "CheckLine.h"
#include "ExpectedLoop.h"
#include "DamagedStateChecks.h"
#include "HostSession.h"
#include "HostileHostChecks.h"
#include "StateChecks.h"

#include "processor/ParamIds.h"

#include <cmath>
#include <map>

namespace vst3host
{
namespace
{
class Report
{
public:
    void check (bool ok, const juce::String& what) { failures += checkLine (ok, what); }

    int failures = 0;
};

/** The VST3 parameter id the wrapper derives from a JUCE parameter id. */
juce::String vst3IdFor (const char* id)
{
    // hashCode() is a signed 32-bit value. Clearing the top bit keeps the id in the lower half of
    // the range, since VST3 reserves the upper half for the host; a hash of -1 (0xffffffff)
    // becomes 2147483647. The result is decimal text so that it can be compared with
    // getParameterID().
    return juce::String ((juce::uint32) juce::String (id).hashCode() & 0x7fffffffu);
}

// One expected parameter. A choices value of 0 does two jobs in checkParameters: the texts are
// compared as numbers, and the parameter must not be discrete. Otherwise the texts must match
// exactly and the step count must equal choices.
struct ParamRow
{
    const char* id;
    const char* name;
    const char* defaultText; ///< text of the default value (floats: its number)
    const char* lowText;     ///< text at normalised 0
    const char* highText;    ///< text at normalised 1
    int choices;             ///< 0 for continuous parameters
};

// Rows stand in the plug-in's own parameter order, since checkParameters pairs row i with
// params[i]. A parameter added or moved in the plug-in needs the same change here, together with
// the counts 18 and 19 and the Bypass index used below.
const ParamRow paramRows[] = {
    { tv::ParamIds::mood, "Mood", "Melancholic", "Melancholic", "Nostalgic", 8 },
    { tv::ParamIds::key, "Key", "AUTO", "AUTO", "B minor", 25 },
    { tv::ParamIds::bars, "Length", "4 bars", "2 bars", "16 bars", 4 },
    { tv::ParamIds::flow, "Chord flow", "1 BAR", "1 BAR", "PUSHED", 5 },
    { tv::ParamIds::rhythm, "Style", "HOLD", "HOLD", "STRUM", 7 },
    { tv::ParamIds::spice, "Spice", "0.5", "0", "1", 0 },
    { tv::ParamIds::bass, "Bass note", "On", "Off", "On", 2 },
    { tv::ParamIds::live, "Live (play with FL)", "Off", "Off", "On", 2 },
    { tv::ParamIds::melody, "Melody", "Off", "Off", "On", 2 },
    { tv::ParamIds::preset, "Sound", "Platinum Supersaw", "Platinum Supersaw", "Dark Choir Pad", 15 },
    { tv::ParamIds::tone, "Tone", "0", "-1", "1", 0 },
    { tv::ParamIds::detune, "Width", "0.5", "0", "1", 0 },
    { tv::ParamIds::ott, "Multiband", "0.35", "0", "1", 0 },
    { tv::ParamIds::pump, "Pump", "0", "0", "1", 0 },
    { tv::ParamIds::reverb, "Reverb", "0.3", "0", "1", 0 },
    { tv::ParamIds::delay, "Delay", "0.12", "0", "1", 0 },
    { tv::ParamIds::glue, "Glue", "0.45", "0", "1", 0 },
    { tv::ParamIds::volume, "Volume", "0.8", "0", "1", 0 },
};

bool textMatches (const juce::String& text, const char* expected, bool numeric)
{
    if (! numeric)
        return text == expected;

    // Comparing values lets "0.35" match "0.3500", so the number of decimals the plug-in prints
    // does not matter.
    return std::abs (text.getDoubleValue() - juce::String (expected).getDoubleValue()) < 1e-4;
}

void checkIdentity (HostSession& s, Report& r)
{
    const auto& d = s.description();
    r.check (d.name == "TALVEREN", "name is TALVEREN (" + d.name + ")");
    r.check (d.manufacturerName == "Talveren Audio", "vendor is Talveren Audio (" + d.manufacturerName + ")");
    r.check (d.version == "1.1.2", "version is 1.1.2 (" + d.version + ")");
    r.check (d.category == "Instrument|Synth|Generator", "category is Instrument|Synth|Generator (" + d.category + ")");
    r.check (d.isInstrument, "registers as an instrument");
    r.check (s.plugin().getTotalNumInputChannels() == 0 && s.plugin().getTotalNumOutputChannels() == 2,
             "no input, one stereo output");
    r.check (s.plugin().acceptsMidi() && s.plugin().producesMidi(), "MIDI in and MIDI out");
}

void checkParameters (HostSession& s, Report& r)
{
    const auto& params = s.plugin().getParameters();
    r.check (params.size() == 19, "18 parameters plus Bypass (" + juce::String (params.size()) + ")");

    // The loop reads indexes 0 to 17 and the Bypass check reads 18, so with another count the rows
    // would be paired wrongly or a null parameter used.
    if (params.size() != 19)
        return;

    for (int i = 0; i < 18; ++i)
    {
        const auto& row = paramRows[i];
        auto* p = params[i];
        const bool numeric = row.choices == 0;
        // The VST3 id is reached through the hosted parameter class. The cast gives null for
        // another kind, which fails the id check without being dereferenced.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        const juce::String what = juce::String ("parameter ") + juce::String (i + 1) + " \"" + row.id + "\" ";

        r.check (p->getName (100) == row.name, what + "named " + row.name + " (" + p->getName (100) + ")");
        r.check (hosted != nullptr && hosted->getParameterID() == vst3IdFor (row.id), what + "has the id of \"" + row.id + "\"");
        r.check (textMatches (p->getText (p->getDefaultValue(), 100), row.defaultText, numeric),
                 what + "defaults to " + row.defaultText + " (" + p->getText (p->getDefaultValue(), 100) + ")");
        // Normalised 0 and 1 are the ends of the range: for "tone" they must read -1 and 1, for a
        // choice list its first and last entries.
        r.check (textMatches (p->getText (0.0f, 100), row.lowText, numeric) && textMatches (p->getText (1.0f, 100), row.highText, numeric),
                 what + "ranges " + row.lowText + " .. " + row.highText);
        r.check (numeric ? ! p->isDiscrete() : p->getNumSteps() == row.choices,
                 what + (numeric ? "is continuous" : "has " + juce::String (row.choices) + " steps"));
    }

    auto* bypass = s.plugin().getBypassParameter();
    r.check (bypass == params[18] && bypass->getName (100) == "Bypass", "the 19th parameter is the wrapper's Bypass");
}

/** Per pitch, on and off alternate and nothing is left on. */
bool balanced (const std::vector<NoteEvent>& events)
{
    std::map<int, bool> on;

    for (const auto& e : events)
    {
        // A pitch not seen before reads as off, so a leading note-off fails here just like a
        // second note-on. On 60, off 60, on 60 passes this loop but fails the one below, as 60 is
        // still held. Channels are not told apart.
        if (e.on == on[e.note])
            return false;
        on[e.note] = e.on;
    }

    for (const auto& [note, isOn] : on)
        if (isOn)
            return false;

    return true;
}

/** Plays the loop from beat 0 for beats, then stops the transport (one more
    block, which ends every note). */
RunResult playFromZero (HostSession& s, double sampleRate, double beats, bool keepAudio = false)
{
    s.transport.playing = true;
    s.transport.ppq = 0.0;
    // Beats become samples through the tempo: 16 beats at 120 bpm and 48000 Hz are 16 * 60 / 120 *
    // 48000 = 384000. sampleRate has to be the rate the session runs at, or the span covers a
    // different number of beats.
    auto result = s.run ((long long) std::llround (beats * 60.0 / s.transport.bpm * sampleRate), keepAudio);
    s.transport.playing = false;
    auto tail = s.run (1);
    // The stopped block counts its samples from 0 again, so its events are moved behind the first
    // run to keep one time line. Only the events are joined; finite and peak come from the playing
    // part.
    for (auto& e : tail.events)
        e.sample += (long long) std::llround (beats * 60.0 / s.transport.bpm * sampleRate);
    result.events.insert (result.events.end(), tail.events.begin(), tail.events.end());
    return result;
}

void checkPlayback (HostSession& s, Report& r)
{
    // These two settings outlast this method. The block-size sweep relies on them: its 7.9 beats
    // stay short of the wrap only while the loop is 8 beats long.
    s.setIndex ("Live (play with FL)", 1);
    s.setIndex ("Length", 0); // 2 bars: an 8-beat loop keeps the sweeps short
    s.settle();

    // Stopped host, preview off: nothing plays.
    s.transport.playing = false;
    const auto stopped = s.run (48000);
    r.check (stopped.events.empty(), "host stopped: no MIDI output");

    // Sixteen beats are two rounds of the 8-beat loop, so the jump back to the start is part of
    // what is compared.
    const auto result = playFromZero (s, 48000.0, 16.0, true);
    const auto& ev = result.events;
    int ons = 0;
    bool channelOne = true;

    for (const auto& e : ev)
    {
        channelOne = channelOne && e.channel == 1;
        ons += e.on ? 1 : 0;
    }

    if (juce::SystemStats::getEnvironmentVariable ("TV_HOST_DEBUG", {}).isNotEmpty())
        for (const auto& e : ev)
            std::printf ("  %lld %s %d\n", e.sample, e.on ? "on " : "off", e.note);

    r.check (ons > 0 && ! ev.empty() && ev.front().on && ev.front().sample == 0, "live on, host playing from 0: the loop starts at sample 0");

    // The same loop worked out from the plug-in's saved state.
    if (const auto expected = expectedLoop (s.plugin(), 16.0, s.transport.bpm, 48000.0))
        r.check (unmatchedEvents (expected->events, ev, 1) == 0,
                 "note-ons and note-offs at the samples the loop gives ("
                     + juce::String (unmatchedEvents (expected->events, ev, 1)) + " of "
                     + juce::String ((int) expected->events.size()) + " events differ)");
    else
        r.check (false, "the plug-in's state names its loop");
    // Needs the stopped tail that playFromZero appends: notes still sounding at beat 16 get their
    // note-offs there.
    r.check (balanced (ev), "every note-on gets its note-off, none doubled");
    r.check (channelOne, "all loop notes on MIDI channel 1");
    r.check (result.finite, "audio is finite");
    r.check (result.peak > 0.001f && result.peak < 1.0f, "audio is audible and below 1.0 (peak " + juce::String (result.peak, 4) + ")");

    // Host notes are played, never passed on, and silence the loop while the host plays.
    juce::MidiBuffer hostNote;
    // Pitch 127 is the marker for the host's note: seeing it in the output below counts as the
    // note having been passed on.
    hostNote.addEvent (juce::MidiMessage::noteOn (2, 127, 0.9f), 10);
    s.transport.playing = true;
    s.transport.ppq = 0.0;
    auto withHostNote = s.run (512 * 20, false, &hostNote);
    bool hostNoteOut = false, loopNoteOns = false;
    for (const auto& e : withHostNote.events)
    {
        hostNoteOut = hostNoteOut || e.note == 127;
        // Note-ons at the sample of the first event are let through, because the loop's first
        // chord may start at 0 before the host note arrives at 10. A later note-on means the loop
        // went on. With no events the body never runs, so front() is not called on an empty list.
        loopNoteOns = loopNoteOns || (e.on && e.sample > withHostNote.events.front().sample);
    }
    s.transport.playing = false;
    s.run (512);
    r.check (! hostNoteOut, "host notes never reach the MIDI output");
    r.check (! loopNoteOns, "a host note while playing ends the loop until the host stops");
}

void checkBlockSizesAndRates (HostSession& s, Report& r)
{
    const double rates[] = { 44100.0, 48000.0, 96000.0 };

    for (const auto rate : rates)
    {
        std::vector<NoteEvent> reference;
        bool allFinite = true, sameEvents = true, allBalanced = true;

        // 512 has to come first: its events become the reference the other three sizes are
        // measured against.
        for (const auto size : { 512, 1, 17, 4096 })
        {
            s.prepare (rate, size);
            const auto result = playFromZero (s, rate, 7.9); // short of the wrap: float sums differ per block size
            allFinite = allFinite && result.finite && result.peak < 1.0f;
            allBalanced = allBalanced && balanced (result.events);

            // Event counts must agree before events are compared by index. Pitch and on/off must
            // be equal, while the position may differ by one sample: 24000 against 24001 passes,
            // 24002 fails.
            if (size == 512)
                reference = result.events;
            else if (result.events.size() != reference.size())
                sameEvents = false;
            else
                for (size_t i = 0; i < reference.size(); ++i)
                    sameEvents = sameEvents && std::abs (result.events[i].sample - reference[i].sample) <= 1
                                 && result.events[i].note == reference[i].note && result.events[i].on == reference[i].on;
        }

        const juce::String at = " at " + juce::String (rate / 1000.0, 1) + " kHz";
        const auto expected = expectedLoop (s.plugin(), 7.9, s.transport.bpm, rate);
        // The short-circuit keeps expected from being read when no loop could be worked out. This
        // ties the 512-sample run to the computed loop, and the next check ties the other sizes to
        // that run.
        r.check (expected && unmatchedEvents (expected->events, reference, 1) == 0, "the loop's MIDI at its samples" + at);
        r.check (! reference.empty() && sameEvents, "blocks of 1, 17, 512 and 4096 samples give the same MIDI" + at);
        r.check (allBalanced, "every note ends, in every block size" + at);
        r.check (allFinite, "audio finite and below 1.0 in every block size" + at);
    }

    // An empty block: no output, and what follows is unchanged.
    s.prepare (48000.0, 512);
    s.transport.playing = true;
    s.transport.ppq = 3.0;
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 0);
    // The note put in beforehand gives the test something to catch: the buffer must come back
    // without it as well as without loop notes, though the transport says playing at beat 3.
    s.plugin().processBlock (empty, midi);
    r.check (midi.isEmpty(), "a 0-sample block sends nothing");
    s.transport.playing = false;
    s.run (512);
}
} // namespace

int runChecks (const juce::File& bundle)
{
    Report r;
    r.check (messageLoopDelivers(), "the host's message loop delivers messages (under wine it needs a display)");
    HostSession session (bundle);
    r.check (session.loaded(), "loads " + bundle.getFullPathName() + (session.loaded() ? juce::String() : ": " + session.error()));

    // Without an instance the other groups have nothing to work on, so the count so far is
    // returned, and the further suites and the total line are skipped.
    if (! session.loaded())
        return r.failures;

    std::printf ("info instance created through the VST3 factory in %.1f ms\n", session.creationMs());
    checkIdentity (session, r);
    checkParameters (session, r);
    checkPlayback (session, r);
    checkBlockSizesAndRates (session, r);
    // These suites return finished counts, so they are added directly instead of through check(),
    // which would print another line.
    r.failures += runStateChecks (bundle);
    r.failures += runDamagedStateChecks (bundle);
    r.failures += runHostileHostChecks (bundle);

    std::printf ("%d failure(s)\n", r.failures);
    return r.failures;
}
} // namespace vst3host
