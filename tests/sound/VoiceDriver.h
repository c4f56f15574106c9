#pragma once

#include "sound/SynthEngine.h"

#include <vector>

namespace tv::test
{
/** Plays notes on a SynthEngine the way the processor's audio callback does:
    mono legato on voice 0 for glide presets, otherwise polyphonic with
    retrigger, free voice, oldest released, oldest. Lets the sound tests drive
    the engine without the processor. Allocation-free like the real thing. */
struct VoiceDriver
{
    SynthEngine& engine;

    /** Switches the preset as the audio thread does when "preset" changes. */
    void switchPreset (int p)
    {
        engine.currentPreset = p;
        engine.preset = presetTable()[(size_t) p];
        engine.allNotesOff (true);
        engine.toneEq.selectPreset (p);
    }

    /** Gives every voice its own fixed random seed. */
    void seedVoices (juce::int64 base)
    {
        for (size_t i = 0; i < engine.voices.size(); ++i)
            engine.voices[i].random.setSeed (base + (juce::int64) i);
    }

    void startNote (int note, float velocity)
    {
        const float drive = presetExtras (engine.currentPreset).drive;

        if (engine.preset.glide)
        {
            engine.heldNotes.removeFirstMatchingValue (note);
            engine.heldNotes.add (note);
            auto& v = engine.voices[0];
            v.drive = drive;
            const bool legato = v.isActive() && v.held;
            v.noteOn (engine.preset, note, velocity, engine.sampleRate, legato);
            return;
        }

        SynthVoice* chosen = nullptr;

        for (auto& v : engine.voices)
            if (chosen == nullptr && v.isActive() && v.note == note)
                chosen = &v;

        for (auto& v : engine.voices)
            if (chosen == nullptr && ! v.isActive())
                chosen = &v;

        if (chosen == nullptr)
            for (auto& v : engine.voices)
                if (! v.held && (chosen == nullptr || v.age < chosen->age))
                    chosen = &v;

        if (chosen == nullptr)
            for (auto& v : engine.voices)
                if (chosen == nullptr || v.age < chosen->age)
                    chosen = &v;

        ++engine.ageCounter;
        chosen->age = (uint32_t) engine.ageCounter;
        chosen->drive = drive;
        chosen->noteOn (engine.preset, note, velocity, engine.sampleRate, false);
    }

    void stopNote (int note)
    {
        if (engine.preset.glide)
        {
            engine.heldNotes.removeFirstMatchingValue (note);
            auto& v = engine.voices[0];
            if (v.note != note)
                return;

            if (engine.heldNotes.isEmpty())
            {
                v.held = false;
                v.ampEnv.startRelease();
                v.filterEnv.startRelease();
            }
            else
            {
                v.noteOn (engine.preset, engine.heldNotes.getLast(), v.velocity, engine.sampleRate, true);
            }
            return;
        }

        for (auto& v : engine.voices)
        {
            if (v.held && v.note == note)
            {
                v.held = false;
                v.ampEnv.startRelease();
                v.filterEnv.startRelease();
            }
        }
    }

    /** The effect amounts the processor would hand over with the preset's own
        defaults and the given volume (0..1). */
    FxParams presetFx (float volume = 0.8f) const
    {
        const auto& p = engine.preset;
        FxParams fx;
        fx.width = p.width;
        fx.delay = p.defaultDelay;
        fx.reverb = p.defaultReverb;
        fx.reverbSize = p.reverbSize;
        fx.pump = p.defaultPump;
        fx.glue = p.defaultGlue;
        fx.ott = presetExtras (engine.currentPreset).defaultOtt;
        fx.volumeGain = std::pow (volume, 1.6f) * 1.4f;
        return fx;
    }
};

/** Two rendered channels. */
struct Rendered
{
    std::vector<float> left, right;
};

/** Renders numSamples in blocks of blockSize at the given tempo, appending to out. */
inline void renderInto (SynthEngine& engine, Rendered& out, int numSamples, int blockSize, const FxParams& fx,
                        double& ppq, double bpm = 120.0, VoiceControls controls = {})
{
    std::vector<float> l ((size_t) blockSize), r ((size_t) blockSize);
    const double beatsPerSample = bpm / 60.0 / engine.sampleRate;

    for (int done = 0; done < numSamples; done += blockSize)
    {
        const int n = std::min (blockSize, numSamples - done);
        engine.render (l.data(), r.data(), n, controls, fx, ppq, bpm);
        out.left.insert (out.left.end(), l.begin(), l.begin() + n);
        out.right.insert (out.right.end(), r.begin(), r.begin() + n);
        ppq += n * beatsPerSample;
    }
}
} // namespace tv::test
