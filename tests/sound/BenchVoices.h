#pragma once

// The steady state the synthesizer's speed is measured in, shared by the
// sound benchmark and tools/voicecost (which times the Windows build too).

#include "sound/SynthEngine.h"

#include <cmath>

namespace tv::test
{
/** Prepares engine for presetIndex and starts numVoices voices directly on
    notes 36 + 7v (mod 48), each seeded v + 1. Voices are started directly
    (not through the mono legato rule), so the glide presets are measured
    with as many voices as the others: the worst case, not what a lead
    plays. */
inline void startBenchVoices (SynthEngine& engine, int presetIndex, int numVoices, double sampleRate, int blockSize)
{
    engine.prepare (sampleRate, blockSize);
    engine.currentPreset = presetIndex;
    engine.preset = presetTable()[(size_t) presetIndex];
    engine.allNotesOff (true);
    engine.toneEq.selectPreset (presetIndex);

    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = engine.voices[(size_t) v];
        voice.random.setSeed (v + 1);
        voice.drive = presetExtras (presetIndex).drive;
        voice.noteOn (engine.preset, 36 + (v * 7) % 48, 0.8f, (float) sampleRate, false);
    }
}

/** The whole effect chain at the preset's own amounts. */
inline FxParams benchFx (int presetIndex)
{
    const auto& p = presetTable()[(size_t) presetIndex];
    FxParams fx;
    fx.width = p.width;
    fx.delay = p.defaultDelay;
    fx.reverb = p.defaultReverb;
    fx.reverbSize = p.reverbSize;
    fx.pump = 0.5f;
    fx.glue = p.defaultGlue;
    fx.ott = presetExtras (presetIndex).defaultOtt;
    fx.volumeGain = std::pow (0.8f, 1.6f) * 1.4f;
    return fx;
}
} // namespace tv::test
