#pragma once

#include "sound/Envelope.h"
#include "sound/SynthPreset.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace tv
{
/** The two raw voice-shaping parameters, handed each block to every voice. */
struct VoiceControls
{
    float tone = 0.0f;   ///< "tone" -1..1: filter cutoff × 2^(2.6 × tone)
    float detune = 0.5f; ///< "detune" 0..1: 0.5 keeps the preset's unison detune
};

/** One two-pole state-variable filter stage (trapezoidal integration), run as
    a low-pass. */
struct SvfStage
{
    float s1 = 0.0f, s2 = 0.0f;        ///< integrator states
    float g = 0.1f, k = 1.4f;          ///< tan(pi·fc/sr) and damping
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;

    /** Derives a1..a3 from g and k. */
    void setCoefficients (float newG, float newK) noexcept
    {
        g = newG;
        k = newK;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    /** Takes another stage's coefficients, keeping this stage's state. */
    void copyCoefficientsFrom (const SvfStage& other) noexcept
    {
        g = other.g;
        k = other.k;
        a1 = other.a1;
        a2 = other.a2;
        a3 = other.a3;
    }

    /** Filters one sample and returns the low-pass output. */
    float processLowPass (float x) noexcept
    {
        const float diff = x - s2;
        const float band = a1 * s1 + a2 * diff;
        const float low = s2 + a2 * s1 + a3 * diff;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
        return low;
    }
};

/** Polynomial band-limiting correction of a saw or square discontinuity at
    phase 0, for phase t (0..1) and phase increment dt per sample. */
inline float polyBlep (float t, float dt) noexcept
{
    // Both branches are worked out and one is selected, so that a loop over
    // samples can run several at once.
    const float x1 = t / dt;
    const float x2 = (t - 1.0f) / dt;
    const float afterJump = 2.0f * x1 - x1 * x1 - 1.0f;
    const float beforeJump = x2 * x2 + 2.0f * x2 + 1.0f;
    return t < dt ? afterJump : (t > 1.0f - dt ? beforeJump : 0.0f);
}

/** Pitch ratios and pan gains of oscillator 1's unison copies for one render
    call, with the power sum of the copy weights. */
struct UnisonLayout
{
    int count = 1;               ///< copies in use, 1..9
    float ratio[9] {};           ///< pitch ratio of each copy
    float leftGain[9] {};
    float rightGain[9] {};
    float powerSum = 1.0f;       ///< sum of the squared copy weights (W)

    /** Builds the layout for `copies` (clamped to 1..9) copies spread over
        ±spreadCents, panned by stereoSpread (0..1) times the note's spread
        factor noteSpread (0..1). Neighbouring copies sit on opposite sides and
        mirror copies (j and copies-1-j) always on opposite sides. */
    static UnisonLayout make (int copies, float spreadCents, float stereoSpread, float noteSpread) noexcept;
};

/** One voice of the built-in synthesizer: up to nine unison copies of
    oscillator 1, three copies of oscillator 2, FM, noise, drive, a DC blocker,
    a 24 dB/octave low-pass, a sub oscillator and two envelopes.

    The processor's voice allocation starts notes with noteOn and releases them
    by clearing `held` and putting each envelope that is not idle into release;
    the engine renders voices whose amplitude envelope is not idle. Audio
    thread only; nothing here allocates. */
class SynthVoice
{
public:
    /** Starts a note (or, with legato on a sounding voice, moves it to a new
        note keeping the envelopes and phases). midiNote is a MIDI note
        0..127 (others are limited to it), noteVelocity 0..1, rate the sample
        rate in Hz. The caller writes `age` and `drive` before. Audio thread. */
    void noteOn (const SynthPreset& preset, int32_t midiNote, float noteVelocity, float rate, bool legato) noexcept;

    /** Adds numSamples samples of this voice to left/right. A voice whose
        state is no longer finite afterwards is reset (it stops). Audio thread. */
    void render (const SynthPreset& preset, const VoiceControls& controls, float* left, float* right, int numSamples) noexcept;

    /** True while every phase, filter, DC blocker and envelope value is finite. */
    bool stateIsFinite() const noexcept;

    /** Puts the voice back to its initial state with a newly seeded random
        source: it stops sounding at once. */
    void reset() noexcept;

    /** True while the amplitude envelope is not idle. */
    bool isActive() const noexcept { return ampEnv.state != Envelope::idle; }

    /** Detune of the outermost unison copies in cents: the preset's detune
        (0..1) scaled by 2 × "detune" (0..1, 0.5 keeps it), limited to 0..1,
        times 58 cents. */
    static float unisonSpreadCents (float detune, float unisonDetune) noexcept;

    /** Sub oscillator level for a MIDI note: full at 48 and below, none from 56. */
    static float subAmountForNote (int32_t midiNote, float subLevel) noexcept;

    /** Cutoff factor of the "tone" control (-1..1): 2^(2.6 × tone). */
    static float toneMultiplier (float tone) noexcept;

    /** Limits a cutoff in Hz to 20 .. 0.45 × sampleRate. */
    static float clampCutoff (float cutoffHz, float rate) noexcept;

    int32_t note = -1;              ///< MIDI note played; kept after the voice ends
    float velocity = 1.0f;          ///< 0..1
    bool held = false;              ///< key down; cleared by the processor's note-off
    uint32_t age = 0;               ///< note-on stamp written by the processor
    float sampleRate = 48000.0f;    ///< set at every note-on
    float frequency = 440.0f;       ///< current base frequency in Hz (glides toward the target)
    float targetFrequency = 440.0f; ///< frequency of `note`
    float glideCoef = 0.0f;         ///< per-sample glide factor; 0 = no glide
    float unisonPhase[9] {};        ///< oscillator 1 copy phases 0..1
    float osc2Phase[9] {};          ///< oscillator 2 copy phases 0..1 (first three used)
    float unisonDrift[9] {};        ///< fixed pitch factor per unison copy (±3.5 cents)
    float drive = 0.0f;             ///< saturation 0..1, written by the processor before noteOn
    float subPhase = 0.0f;
    float fmPhase = 0.0f;           ///< FM modulator phase of oscillator 1
    float fm2Phase = 0.0f;          ///< FM modulator phase of oscillator 2
    float vibratoPhase = 0.0f;      ///< 0..1
    float noteTime = 0.0f;          ///< seconds since the last fresh note-on
    float pitchEnvLevel = 0.0f;     ///< 1 at a fresh note-on, decaying
    float fmEnvLevel = 0.0f;        ///< 1 at a fresh note-on, decaying
    Envelope ampEnv;
    Envelope filterEnv;
    SvfStage filterStages[4];       ///< left 1, left 2, right 1, right 2
    float dcOut[2] {};              ///< DC blocker outputs, left and right
    float dcIn[2] {};               ///< DC blocker previous inputs, left and right
    juce::Random random;            ///< phases, drift and noise; seed it for repeatable output
    int32_t sampleCounter = 0;      ///< rendered samples; filter coefficients update every 16

private:
    // render's body, built once for each width of double-precision lanes.
    template <typename Lanes>
    void renderWith (const SynthPreset& preset, const VoiceControls& controls, float* left, float* right,
                     int numSamples) noexcept;
    friend struct VoiceRenderPaths;
};
} // namespace tv
