#pragma once

#include <cstdint>
#include <vector>

namespace tv
{
/** One sound preset of the built-in synthesizer. Plain record, copied by value
    into SynthEngine when the preset becomes current; read by the voices each
    render call. Times are in seconds, levels are linear gains unless noted. */
struct SynthPreset
{
    const char* name;        ///< preset name, also the "preset" parameter's choice text
    int32_t category;        ///< browser category 0 "CHORDS", 1 "PLUCKS", 2 "LEADS", 3 "KEYS & PADS"
    int32_t osc1Wave;        ///< wave code: 0 saw, 1 square, 2 sine, 3 triangle, 4 FM sine
    int32_t unison;          ///< unison copies of oscillator 1, 1..9
    float unisonDetune;      ///< unison detune spread 0..1, scaled by "detune"
    float stereoSpread;      ///< pan spread of the unison copies 0..1
    float osc1Level;
    int32_t osc1Octave;      ///< octave offset of oscillator 1
    int32_t osc2Wave;        ///< wave code of oscillator 2
    float osc2Level;         ///< 0 switches oscillator 2 off
    int32_t osc2Octave;
    float osc2Detune;        ///< the three copies sit at -20·d, 0, +20·d cents
    float subLevel;          ///< sine one octave down, low notes only
    float noiseLevel;
    float fmFreqRatio;       ///< modulator frequency / note frequency
    float fmDepth;           ///< modulation index, used by wave code 4
    float fmDecay;           ///< time constant of the FM depth envelope
    float cutoff;            ///< base filter cutoff in Hz
    float resonance;         ///< 0..1
    float filterEnvAmount;   ///< cutoff × 2^(amount × envelope × ...)
    float keyTrack;          ///< cutoff key tracking around note 60, 0..1
    float filterAttack, filterDecay, filterSustain, filterRelease;
    float ampAttack, ampDecay, ampSustain, ampRelease;
    bool glide;              ///< true: mono legato with glide
    float glideTime;         ///< glide time constant
    float vibratoRate;       ///< Hz
    float vibratoDepth;      ///< cents
    float pitchEnvSemis;     ///< initial pitch offset in semitones
    float pitchEnvDecay;     ///< time constant of the pitch envelope
    float width;             ///< amount of the width unit 0..1
    float defaultDelay;      ///< "delay" value set when the preset is chosen
    float defaultReverb;     ///< "reverb" value set when the preset is chosen
    float reverbSize;        ///< reverb size 0..1
    float defaultPump;       ///< "pump" value set when the preset is chosen
    float defaultGlue;       ///< "glue" value set when the preset is chosen
    float outputLevel;       ///< the voice sum is scaled by 0.255 × outputLevel
};

/** Per-preset values that live outside SynthPreset. */
struct PresetExtras
{
    float drive;             ///< voice saturation 0..1, copied into each voice at note-on
    float defaultOtt;        ///< "ott" value set when the preset is chosen
    float highShelfDb;       ///< boost of the tone equaliser's 9 kHz shelf, dB
    float lowMidCutDb;       ///< depth of the tone equaliser's 320 Hz cut, dB (stored positive)
};

/** The 15 presets in "preset" parameter order. Built on first call (thread-safe)
    and never changed; safe to read from any thread. Callers clamp indices. */
const std::vector<SynthPreset>& presetTable();

/** Extras of preset index; a negative index gives record 0, one past the
    end or more gives the last record. Any thread. */
const PresetExtras& presetExtras (int32_t index);
} // namespace tv
