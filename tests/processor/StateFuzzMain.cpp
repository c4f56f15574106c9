// Seeded fuzz of saved-state reading, built with AddressSanitizer: thousands
// of damaged blocks through the pre-parse checks, JUCE's XML parser, the
// reader, and then generation with whatever tokens and seeds the reader let
// through. Reports how many blocks were refused and how many restored; fails
// on a sanitizer report, a broken invariant, or a read that takes too long.
//
// Usage: processor_state_fuzz [blocks] [seed]

#include "StateMutator.h"

#include "engine/NoteRenderer.h"
#include "engine/ProgressionGenerator.h"
#include "processor/ParamIds.h"
#include "processor/SavedStateReader.h"
#include "processor/StateBlockGuard.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

namespace
{
struct Range
{
    const char* id;
    float low, high, defaultValue;
};

// The parameters' ranges and defaults (the processor tests pin the real layout).
namespace ids = tv::ParamIds;
const Range ranges[] = {
    { ids::mood, 0, 7, 0 },     { ids::key, 0, 24, 0 },     { ids::bars, 0, 3, 1 },      { ids::flow, 0, 4, 0 },
    { ids::rhythm, 0, 6, 0 },   { ids::spice, 0, 1, 0.5f }, { ids::bass, 0, 1, 1 },      { ids::live, 0, 1, 0 },
    { ids::melody, 0, 1, 0 },   { ids::preset, 0, 14, 0 },  { ids::tone, -1, 1, 0 },     { ids::detune, 0, 1, 0.5f },
    { ids::ott, 0, 1, 0.35f },  { ids::pump, 0, 1, 0 },     { ids::reverb, 0, 1, 0.3f }, { ids::delay, 0, 1, 0.12f },
    { ids::glue, 0, 1, 0.45f }, { ids::volume, 0, 1, 0.8f },
};

std::vector<tv::SavedParameterSpec> specs()
{
    std::vector<tv::SavedParameterSpec> result;
    for (const auto& r : ranges)
        result.push_back ({ r.id, r.defaultValue, [r] (float v) { return juce::jlimit (r.low, r.high, v); } });
    return result;
}

/** A saved state as the plug-in writes it, with locks and tokens. */
std::string baseText()
{
    juce::XmlElement root ("TALVEREN");
    for (const auto& r : ranges)
    {
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", r.id);
        param->setAttribute ("value", (double) r.defaultValue);
    }

    auto* gen = root.createNewChildElement ("GEN");
    gen->setAttribute ("seed", 123456);
    gen->setAttribute ("melSeed", 654321);
    gen->setAttribute ("rhythmSeed", 0);
    gen->setAttribute ("lockTonic", -1);
    gen->setAttribute ("lockMinor", 0);
    gen->setAttribute ("locks", "1010");
    gen->setAttribute ("uiScale", 0.5);
    gen->setAttribute ("overrides", "#3:7:-1:1:IV7|-|bVII|-");
    return root.toString (juce::XmlElement::TextFormat().singleLine()).toStdString();
}

int failures = 0;

void fail (int block, const char* what)
{
    if (++failures <= 20)
        std::printf ("FAIL block %d: %s\n", block, what);
}

/** Generation from what a restore would hand it. */
void generate (const tv::SavedState& state, int block)
{
    auto value = [&state] (const char* id)
    {
        for (const auto& [name, v] : state.parameters)
            if (name == id)
                return v;
        return 0.0f;
    };

    static constexpr int barsByChoice[] = { 2, 4, 8, 16 };
    tv::GenParams params;
    params.mood = (int) value (ids::mood);
    params.key = (int) value (ids::key);
    params.bars = barsByChoice[juce::jlimit (0, 3, (int) value (ids::bars))];
    params.flow = (int) value (ids::flow);
    params.spice = value (ids::spice);

    int melSeed = 1;
    if (state.gen)
    {
        params.seed = state.gen->seed;
        params.overrides = state.gen->overrides;
        params.lockTonic = state.gen->lockTonic;
        params.lockMinor = state.gen->lockMinor;
        params.rhythmSeed = state.gen->rhythmSeed;
        melSeed = state.gen->melSeed;
    }

    const auto progression = tv::generateProgression (params);
    const auto notes = tv::renderNotes (progression, (int) value (ids::rhythm), value (ids::bass) != 0.0f,
                                        value (ids::melody) != 0.0f, melSeed);

    if (progression.chords.size() > tv::maxSavedListEntries)
        fail (block, "more chords than a progression has");

    for (const auto& n : notes)
        if (n.note < 0 || n.note > 127 || ! std::isfinite (n.start) || ! std::isfinite (n.length))
            fail (block, "a note outside MIDI or not finite");
}

void checkInvariants (const tv::SavedState& state, int block)
{
    if (state.parameters.size() != std::size (ranges))
        fail (block, "not one value per parameter");

    for (size_t i = 0; i < state.parameters.size() && i < std::size (ranges); ++i)
    {
        const auto v = state.parameters[i].second;
        if (! std::isfinite (v) || v < ranges[i].low || v > ranges[i].high)
            fail (block, "a parameter value not finite or out of range");
    }

    if (! state.gen)
        return;

    if (state.gen->locks.size() > tv::maxSavedListEntries || state.gen->overrides.size() > tv::maxSavedListEntries)
        fail (block, "a list longer than a progression");

    for (const auto& token : state.gen->overrides)
    {
        const auto* raw = token.toRawUTF8();
        const auto size = std::strlen (raw);
        if (size > tv::maxSavedTokenBytes || ! tv::stateguard::isValidUtf8 (raw, size))
            fail (block, "a token too long or not UTF-8");
    }

    if (state.gen->uiScale && ! (*state.gen->uiScale >= 0.5f && *state.gen->uiScale <= 1.25f))
        fail (block, "a scale out of range");
}
} // namespace

int main (int argc, char** argv)
{
    const int blocks = argc > 1 ? std::atoi (argv[1]) : 3000;
    const juce::int64 seed = argc > 2 ? std::atoll (argv[2]) : 20260801;

    // Processor time, not wall time, so a loaded machine does not count; and
    // generous for a sanitized, unoptimised build: a read of a real state
    // takes well under a millisecond, the largest damaged ones tens, a hang
    // or quadratic time far more.
    constexpr double slowMs = 1000.0;

    tvtest::StateMutator mutator (seed);
    const auto base = baseText();
    const auto parameterSpecs = specs();
    int refused = 0, restored = 0;
    double slowest = 0.0;

    for (int block = 0; block < blocks; ++block)
    {
        const auto text = mutator.mutate (base);
        const auto bytes = mutator.blockFor (text);

        const auto began = std::clock();
        const auto state = tv::readSavedState (bytes.getData(), bytes.getSize(), parameterSpecs);
        const auto ms = 1000.0 * (double) (std::clock() - began) / CLOCKS_PER_SEC;
        slowest = juce::jmax (slowest, ms);

        if (ms > slowMs)
            fail (block, "the read took too long");

        if (! state)
        {
            ++refused;
            continue;
        }

        ++restored;
        checkInvariants (*state, block);
        generate (*state, block);
    }

    std::printf ("%d damaged blocks (seed %lld): %d refused, %d restored; slowest read %.1f ms of processor time\n",
                 blocks, (long long) seed, refused, restored, slowest);
    return failures == 0 ? 0 : 1;
}
