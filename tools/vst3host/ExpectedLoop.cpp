/*
 * Regenerates the loop a hosted plug-in should play from its saved state and compares it with the
 * events a run recorded. The state's PARAM values and GEN attributes fill the generator's
 * parameters, the progression is rendered to one pass of notes, and that pass is repeated up to
 * the end of the run as events at absolute samples. The comparison pairs those events one to one
 * with the recorded ones, so missing and surplus events both count.
 */
#include "ExpectedLoop.h"

#include "engine/NoteRenderer.h"
#include "engine/ProgressionGenerator.h"
#include "processor/ParamIds.h"

#include <algorithm>
#include <cmath>

namespace vst3host
{
namespace
{
/** The plug-in's own state: the binary XML block at the start of its
    component state (JUCE's wrapper appends private data after it). */
std::unique_ptr<juce::XmlElement> pluginStateXml (juce::AudioPluginInstance& plugin)
{
    const auto component = componentState (plugin);
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

// An id absent from the state reads as 0, which the caller can't tell from a stored 0.
float paramValue (const juce::XmlElement& state, const char* id)
{
    for (auto* p : state.getChildWithTagNameIterator ("PARAM"))
        if (p->getStringAttribute ("id") == id)
            return (float) p->getDoubleAttribute ("value");
    return 0.0f;
}

// A "-" piece becomes an empty string instead of being dropped, so later pieces keep their
// positions: "a|-|b" gives three entries with the middle one empty.
std::vector<juce::String> overridesFrom (const juce::String& text)
{
    std::vector<juce::String> result;
    if (text.isEmpty())
        return result;

    juce::StringArray pieces;
    pieces.addTokens (text, "|", {});
    for (const auto& piece : pieces)
        result.push_back (piece == "-" ? juce::String() : piece);
    return result;
}
} // namespace

std::optional<ExpectedLoop> expectedLoop (juce::AudioPluginInstance& plugin, double beats, double bpm, double sampleRate)
{
    const auto state = pluginStateXml (plugin);
    const auto* gen = state != nullptr ? state->getChildByName ("GEN") : nullptr;
    if (gen == nullptr)
        return {};

    // The saved value is an index into this table, not a bar count: 2 means 8 bars. The clamp
    // below keeps an out-of-range value inside the table.
    static constexpr int barsByChoice[] = { 2, 4, 8, 16 };
    tv::GenParams params;
    params.mood = (int) paramValue (*state, tv::ParamIds::mood);
    params.key = (int) paramValue (*state, tv::ParamIds::key);
    params.bars = barsByChoice[juce::jlimit (0, 3, (int) paramValue (*state, tv::ParamIds::bars))];
    params.flow = (int) paramValue (*state, tv::ParamIds::flow);
    params.spice = paramValue (*state, tv::ParamIds::spice);
    params.seed = gen->getIntAttribute ("seed", 1);
    params.overrides = overridesFrom (gen->getStringAttribute ("overrides"));
    params.lockTonic = gen->getIntAttribute ("lockTonic", -1);
    params.lockMinor = gen->getBoolAttribute ("lockMinor");
    params.rhythmSeed = gen->getIntAttribute ("rhythmSeed", 0);

    const auto progression = tv::generateProgression (params);
    const auto notes = tv::renderNotes (progression, (int) paramValue (*state, tv::ParamIds::rhythm),
                                        (int) paramValue (*state, tv::ParamIds::bass) != 0,
                                        (int) paramValue (*state, tv::ParamIds::melody) != 0,
                                        gen->getIntAttribute ("melSeed", 1));

    ExpectedLoop loop;
    loop.lengthBeats = progression.totalBeats;
    // At 120 bpm and 48000 Hz a sample lasts 1/24000 beat, so a 16-beat run ends at sample 384000.
    const auto beatsPerSample = bpm / 60.0 / sampleRate;
    const auto end = (long long) std::llround (beats / beatsPerSample);
    auto sampleOf = [&] (double beat) { return (long long) std::floor (beat / beatsPerSample); };

    for (double passStart = 0.0; passStart < beats; passStart += loop.lengthBeats)
    {
        for (const auto& n : notes)
        {
            const auto on = passStart + n.start;
            if (on >= beats)
                continue;

            // A note that rings past the end of the run is switched off at the end sample.
            const auto offSample = juce::jmin (end, sampleOf (on + n.length));
            loop.events.push_back ({ sampleOf (on), 1, n.note, 1, true });
            loop.events.push_back ({ offSample, 1, n.note, 0, false });
        }
    }

    return loop;
}

int unmatchedEvents (const std::vector<NoteEvent>& expected, const std::vector<NoteEvent>& actual, int toleranceSamples)
{
    std::vector<bool> used (actual.size(), false);
    int unmatched = 0;

    for (const auto& e : expected)
    {
        // Takes the first unused partner within tolerance. Channel and velocity are not compared,
        // so the fixed 1s in the expected events don't matter.
        bool found = false;

        for (size_t i = 0; i < actual.size() && ! found; ++i)
        {
            const auto& a = actual[i];
            if (! used[i] && a.note == e.note && a.on == e.on && std::abs (a.sample - e.sample) <= toleranceSamples)
                used[i] = found = true;
        }

        unmatched += found ? 0 : 1;
    }

    // An event that arrives too late counts twice: once as expected without a partner, once as
    // left over.
    return unmatched + (int) std::count (used.begin(), used.end(), false);
}
} // namespace vst3host
