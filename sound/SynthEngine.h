#pragma once

#include "sound/ChainRest.h"
#include "sound/MultibandComp.h"
#include "sound/PingPongDelay.h"
#include "sound/ReverbUnit.h"
#include "sound/SynthPreset.h"
#include "sound/SynthVoice.h"
#include "sound/TailSnap.h"
#include "sound/ToneEq.h"
#include "sound/WidthChorus.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <limits>

namespace tv
{
/** The effect amounts for one render call; the processor fills them each block. */
struct FxParams
{
    float width = 0.0f;      ///< width unit amount 0..1 (the preset's width)
    float delay = 0.0f;      ///< "delay" 0..1; the delay mix is 0.7 × delay
    float reverb = 0.0f;     ///< "reverb" mix 0..1
    float reverbSize = 0.5f; ///< reverb size 0..1 (the preset's reverbSize)
    float pump = 0.0f;       ///< "pump" depth 0..1
    float glue = 0.0f;       ///< "glue" amount 0..1
    float ott = 0.0f;        ///< "ott" multiband amount 0..1
    float volumeGain = 1.0f; ///< "volume"^1.6 × 1.4, 0..1.4, applied before the limiter
};

/** Stack of held note numbers for mono legato. Room for every MIDI note is
    reserved at construction, and the minimum allocation (above what that
    reservation rounds up to) stops removals from shrinking it, so adding and
    removing held notes on the audio thread never reallocates. */
using HeldNoteStack = juce::Array<int, juce::DummyCriticalSection, 256>;

/** The built-in synthesizer: 24 voices summed to stereo, then tone EQ,
    multiband compression, width, ping-pong delay, reverb, tempo-synced pump,
    glue compression, volume, a peak limiter and a soft clipper.

    A plain class held by value in the processor, which prepares it, switches
    its preset and allocates its voices by writing their fields directly.
    render and allNotesOff run on the audio thread and never allocate, lock or
    block; prepare runs from prepareToPlay, never during a render. */
class SynthEngine
{
public:
    static constexpr int numVoices = 24;

    /** Copies preset 0 and reserves the held-note stack. Any thread. */
    SynthEngine();

    /** Sizes every line and filter for the sample rate (Hz; a rate that is not
        above 0 is taken as 48000) and block size, re-applies the current
        preset's tone EQ and silences every voice. Allocates; never concurrent
        with render. */
    void prepare (double newSampleRate, int maximumBlockSize);

    /** Overwrites numSamples samples of left and right with the voices through
        the whole chain. ppq is the position of the first sample in beats (it
        drives the pump), bpm the tempo. Any stretch length works, and
        consecutive stretches sound like one call. Before the first prepare it
        renders silence. While no voice sounds, once every tail has died
        away far below -200 dBFS they are all set to exact zero (see
        TailSnap); once the whole chain has come to rest (see ChainRest),
        stretches write zeros without running it, until a note or other
        effect amounts, and the output is the same bit for bit. Audio thread,
        no allocation. */
    void render (float* left, float* right, int numSamples, const VoiceControls& controls, const FxParams& fx,
                 double ppq, double bpm) noexcept;

    /** Empties the held-note stack (keeping its storage). hard: every voice
        goes back to its initial state and stops at once. Soft: every voice is
        released and fades with its preset's release. Audio thread. */
    void allNotesOff (bool hard) noexcept;

    /** True while any voice's amplitude envelope is not idle. */
    bool anyVoiceSounds() const noexcept;

    /** True when the glue compressor runs at this amount (above 0.01). */
    static bool glueRunsAt (float amount) noexcept { return amount > 0.01f; }

    /** The echo time for a tempo: a dotted eighth (45 / bpm seconds), with the
        tempo floored at 40 BPM so the echo fits the delay line. */
    static double delayTimeForTempo (double bpm) noexcept;

    /** Gain of the pump (depth 0..1) at position f (0..1) inside the beat:
        1 - depth × 0.92 at the beat, back to 1 from 0.62 of a beat. */
    static float pumpGain (float positionInBeat, float depth) noexcept;

    /** The output clipper: linear up to 0.8 in magnitude, then bends toward 1. */
    static float softClip (float y) noexcept;

    /** Render stage: ducks left/right in place along the beat. The pump follows
        the tempo it is given (not the delay's 40 BPM floor), so stretches
        starting at the real position join without a jump. Audio thread. */
    void applyPump (float* left, float* right, int numSamples, float depth, double ppq, double bpm) noexcept;

    /** Render stage: glue compression with make-up for amount 0..1 (skipped
        by render at 0.01 or less); a compressor state that is no longer
        finite starts afresh. Audio thread. */
    void applyGlue (float* left, float* right, int numSamples, float amount) noexcept;

    /** Render stage: volume gain, peak limiter (instant attack, 120 ms
        release, ceiling 0.95) and soft clip, in place; a limiter envelope
        that is no longer finite starts afresh. Audio thread. */
    void applyOutputStage (float* left, float* right, int numSamples, float volumeGain) noexcept;

    float sampleRate = 48000.0f;                 ///< rate given to prepare, Hz
    std::array<SynthVoice, numVoices> voices;    ///< voice 0 is the mono legato voice
    SynthPreset preset;                          ///< copy of the current preset
    int32_t currentPreset = 0;                   ///< index of the preset held in `preset`
    int32_t ageCounter = 0;                      ///< counts polyphonic note-ons; source of voice ages
    HeldNoteStack heldNotes;                     ///< held notes for mono legato, oldest first
    WidthChorus widthChorus;
    PingPongDelay pingPongDelay;
    ReverbUnit reverbUnit;
    MultibandComp multiband;
    ToneEq toneEq;
    juce::dsp::Compressor<float> glueCompressor;
    float limiterEnvelope = 0.0f;                ///< peak envelope of the output limiter
    float limiterReleaseCoef = 0.0f;             ///< per-sample release factor of the limiter (120 ms) at sampleRate
    float glueAmountSet = std::numeric_limits<float>::quiet_NaN(); ///< glue amount the compressor is set for; NaN: none yet
    bool prepared = false;                       ///< false until the first prepare
    /** False: the chain runs in full even at rest (benchmarks and tests
        compare the two). */
    bool skipAtRest = true;
    /** False: tails decay only as far as the arithmetic takes them (tests
        compare the two). */
    bool snapTails = true;
    TailSnap tails;                              ///< zeroes dying tails; used by render
    ChainRest rest;                              ///< whether the chain is at rest; used by render
};
} // namespace tv
