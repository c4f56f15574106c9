// A frozen copy of the synth voice's render as it was before the voice was
// vectorised (the scalar, double-precision path), kept only as the reference
// the faster voice is held to. It is deliberately not shared with the product
// code and must not be changed to follow it.

#include "sound/ReferenceVoice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tv::test::referencevoice
{
namespace
{
/** One sample of an envelope, as Envelope::advance was. */
void advanceOnce (Envelope& e) noexcept
{
    switch (e.state)
    {
        case Envelope::attacking:
            e.level += e.attackInc;
            if (e.level >= 1.0f)
            {
                e.level = 1.0f;
                e.state = Envelope::decaying;
            }
            break;

        case Envelope::decaying:
            e.level = (e.level - e.sustain) * e.decayCoef + e.sustain;
            if (std::fabs (e.level - e.sustain) < 0.0001f)
            {
                e.level = e.sustain;
                e.state = Envelope::sustaining;
            }
            break;

        case Envelope::sustaining:
            e.level = e.sustain;
            break;

        case Envelope::releasing:
            e.level *= e.releaseCoef;
            if (e.level < 0.00001f)
            {
                e.state = Envelope::idle;
                e.level = 0.0f;
            }
            break;

        default:
            break;
    }
}

/** Polynomial band-limiting correction of a saw or square discontinuity at
    phase 0, for phase t (0..1) and phase increment dt per sample. */
float polyBlep (float t, float dt) noexcept
{
    // Both branches are worked out and one is selected, so that a loop over
    // samples can run several at once.
    const float x1 = t / dt;
    const float x2 = (t - 1.0f) / dt;
    const float afterJump = 2.0f * x1 - x1 * x1 - 1.0f;
    const float beforeJump = x2 * x2 + 2.0f * x2 + 1.0f;
    return t < dt ? afterJump : (t > 1.0f - dt ? beforeJump : 0.0f);
}

constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

/** Longest stretch a voice renders stage by stage; one filter-coefficient period. */
constexpr int chunkLength = 16;

/** Keeps a phase in 0..1 after an increment. Taking the fractional part (not
    subtracting 1 once) keeps the phase bounded even when the increment reaches
    a whole cycle per sample, as a very high note with its pitch envelope up
    can; below one cycle per sample it is the same single subtraction. */
float wrapPhase (float phase) noexcept
{
    return phase >= 1.0f ? phase - std::floor (phase) : phase;
}

/** Nearest integer of v (|v| below 2^51) as a double: adding and removing
    1.5 × 2^52 drops the fraction with round-to-nearest. */
double nearestInteger (double v) noexcept
{
    constexpr double shifter = 6755399441055744.0;
    return (v + shifter) - shifter;
}

/** e^x for |x| up to about 700, in double precision (relative error about
    3e-16). Written without library calls or branches so that loops over
    samples vectorise; rounded to float it equals the float library's result
    but for a rare last-bit difference. */
double expPrecise (double x) noexcept
{
    constexpr double invLn2 = 1.4426950408889634;
    constexpr double ln2Hi = 0.6931471803691238;
    constexpr double ln2Lo = 1.9082149292705877e-10;
    const double k = nearestInteger (x * invLn2);
    const double r = (x - k * ln2Hi) - k * ln2Lo; // |r| <= ln 2 / 2

    double p = 1.0 / 479001600.0; // Taylor series to r^12
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;

    // 2^k: adding 2^52 leaves k + 1023 in the low mantissa bits.
    const double biased = (k + 1023.0) + 4503599627370496.0;
    uint64_t bits;
    std::memcpy (&bits, &biased, sizeof (bits));
    bits = (bits & 0xFFFFFFFFFFFFFull) << 52;
    double scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return p * scale;
}

/** 2^y of a float exponent through expPrecise. */
float exp2Precise (float y) noexcept
{
    return (float) expPrecise ((double) y * 0.6931471805599453);
}

/** sin(x) of a float argument, worked out in double precision and rounded:
    it matches the float library's sine but for a last-bit difference in about
    one value in a thousand, and vectorises. */
float sinPrecise (float x) noexcept
{
    constexpr double piD = 3.141592653589793;
    constexpr double invPi = 0.3183098861837907;
    const double xd = (double) x;
    const double k = nearestInteger (xd * invPi);
    const double r = xd - k * piD;                   // |r| <= pi / 2
    const double halfK = k * 0.5;
    const double odd = halfK - nearestInteger (halfK); // 0 for even k, ±0.5 for odd
    const double sign = 1.0 - 4.0 * std::fabs (odd);
    const double r2 = r * r;

    double p = -1.0 / 121645100408832000.0; // odd Taylor series to r^19
    p = p * r2 + 1.0 / 355687428096000.0;
    p = p * r2 - 1.0 / 1307674368000.0;
    p = p * r2 + 1.0 / 6227020800.0;
    p = p * r2 - 1.0 / 39916800.0;
    p = p * r2 + 1.0 / 362880.0;
    p = p * r2 - 1.0 / 5040.0;
    p = p * r2 + 1.0 / 120.0;
    p = p * r2 - 1.0 / 6.0;
    p = p * r2 * r + r;
    return (float) (sign * p);
}

/** tanh for the drive stage, in double precision (a short series near 0):
    within 2 ulp of the float tanh over the whole float range. */
float saturate (float x) noexcept
{
    const double d = (double) x;
    const double clamped = d < -20.0 ? -20.0 : (d > 20.0 ? 20.0 : d);
    const double e = expPrecise (2.0 * clamped);
    const double series = d - d * d * d / 3.0;
    const double viaExp = (e - 1.0) / (e + 1.0);
    return (float) (std::fabs (d) < 0.0004 ? series : viaExp);
}

float limit01 (float x) noexcept
{
    return std::min (std::max (x, 0.0f), 1.0f);
}

/** One oscillator sample of wave code `code` at phase p, increment dt and
    phase modulation m (radians). */
float oscillatorValue (int code, float p, float dt, float m) noexcept
{
    switch (code)
    {
        case 0: return 2.0f * p - 1.0f - polyBlep (p, dt);
        case 1:
        {
            const float half = p + 0.5f;
            const float shifted = half >= 1.0f ? half - 1.0f : half;
            return 0.8f * (polyBlep (p, dt) + (p < 0.5f ? 1.0f : -1.0f) - polyBlep (shifted, dt));
        }
        case 2: return sinPrecise (twoPi * p);
        case 3: return 1.0f - 4.0f * std::fabs (p - 0.5f);
        case 4: return sinPrecise (twoPi * p + m);
        default: return 0.0f;
    }
}

/** Writes the phase at each sample of a chunk (before its increment) and
    leaves `phase` after the last one. The only serial part of an oscillator. */
void walkPhases (float& phase, const float* dt, float* phases, int len) noexcept
{
    float p = phase;

    for (int k = 0; k < len; ++k)
    {
        phases[k] = p;
        p = wrapPhase (p + dt[k]);
    }

    phase = p;
}

template <int Code>
void waveValuesOf (const float* phases, const float* dt, const float* fmMod, float* out, int len) noexcept
{
    for (int k = 0; k < len; ++k)
        out[k] = oscillatorValue (Code, phases[k], dt[k], fmMod[k]);
}

/** Oscillator values of wave code `code` over a chunk; no dependency between
    samples, so the loop for a fixed code can vectorise. */
void waveValues (int code, const float* phases, const float* dt, const float* fmMod, float* out, int len) noexcept
{
    switch (code)
    {
        case 0: waveValuesOf<0> (phases, dt, fmMod, out, len); break;
        case 1: waveValuesOf<1> (phases, dt, fmMod, out, len); break;
        case 2: waveValuesOf<2> (phases, dt, fmMod, out, len); break;
        case 3: waveValuesOf<3> (phases, dt, fmMod, out, len); break;
        case 4: waveValuesOf<4> (phases, dt, fmMod, out, len); break;
        default: waveValuesOf<-1> (phases, dt, fmMod, out, len); break;
    }
}

float unisonSpreadCents (float detune, float unisonDetune) noexcept
{
    const float scale = std::min (std::max (2.0f * detune, 0.0f), 2.0f);
    return 58.0f * limit01 (scale * unisonDetune);
}

float subAmountForNote (int32_t midiNote, float subLevel) noexcept
{
    return limit01 ((float) (56 - midiNote) * 0.125f) * subLevel;
}

float toneMultiplier (float tone) noexcept
{
    return std::exp2 (2.6f * tone);
}

float clampCutoff (float cutoffHz, float rate) noexcept
{
    if (cutoffHz < 20.0f)
        return 20.0f;

    return std::min (cutoffHz, 0.45f * rate);
}


/** Per-call values shared by the control pass. */
struct BlockSetup
{
    float osc1Mult = 1.0f, osc2Mult = 1.0f;
    float osc2Ratio[3] {};
    float fmEnvCoef = 0.0f, pitchEnvCoef = 0.0f;
    float cutoffBase = 0.0f, filterEnvScale = 0.0f, k1 = 2.0f, k2 = 2.0f;
    bool useOsc2 = false, useFm = false, useVibrato = false, usePitchEnv = false;
};

/** Per-sample values of one chunk. */
struct ChunkBuffers
{
    float f[chunkLength], f1[chunkLength], f2[chunkLength], amp[chunkLength];
    float fmMod[chunkLength], fm2Mod[chunkLength];
    float outL[chunkLength], outR[chunkLength], osc2[3][chunkLength], sub[chunkLength];
    // Control values the vectorised passes read.
    float base[chunkLength], vibratoPhase[chunkLength], vibratoCents[chunkLength], pitchEnv[chunkLength];
    float fmEnv[chunkLength], dt[chunkLength], phase[chunkLength];
};

/** Advances glide, vibrato clock, pitch and FM envelopes, the two ADSR
    envelopes and the filter coefficients over up to `room` samples. Returns
    the samples that sound: fewer than room when the amplitude envelope ended. */
int runEnvelopes (SynthVoice& v, const SynthPreset& preset, const BlockSetup& s, ChunkBuffers& b, int room) noexcept
{
    // Locals for the chunk, written back at the end: the chunk arrays could
    // otherwise alias the voice's and the preset's fields and force a reload
    // (and a division) every sample.
    const float rate = v.sampleRate;
    const float target = v.targetFrequency;
    const float glideCoef = v.glideCoef;
    const float timeStep = 1.0f / rate;
    const float vibratoStep = preset.vibratoRate / rate;
    const float vibratoDepth = preset.vibratoDepth;
    const float pitchEnvCoef = s.pitchEnvCoef;
    const float fmEnvCoef = s.fmEnvCoef;
    float frequency = v.frequency;
    float noteTime = v.noteTime;
    float vibratoPhase = v.vibratoPhase;
    float pitchEnvLevel = v.pitchEnvLevel;
    float fmEnvLevel = v.fmEnvLevel;
    auto counter = static_cast<uint32_t> (v.sampleCounter);
    Envelope ampEnv = v.ampEnv;
    Envelope filterEnv = v.filterEnv;

    int k = 0;

    for (; k < room; ++k)
    {
        frequency = glideCoef > 0.0f ? (frequency - target) * glideCoef + target : target;
        noteTime += timeStep;
        vibratoPhase = wrapPhase (vibratoPhase + vibratoStep);
        pitchEnvLevel *= pitchEnvCoef;
        fmEnvLevel *= fmEnvCoef;

        advanceOnce (filterEnv);
        advanceOnce (ampEnv);

        if (ampEnv.state == Envelope::idle)
            break;

        b.base[k] = frequency;
        b.vibratoPhase[k] = vibratoPhase;
        b.vibratoCents[k] = limit01 ((noteTime - 0.25f) * 2.0f) * vibratoDepth;
        b.pitchEnv[k] = pitchEnvLevel;
        b.fmEnv[k] = fmEnvLevel;
        b.amp[k] = ampEnv.level;

        if ((counter & 15u) == 0)
        {
            float fc = s.cutoffBase * std::exp2 (preset.filterEnvAmount * filterEnv.level * s.filterEnvScale);
            fc = clampCutoff (fc, rate);
            const float g = std::tan (pi * fc / rate);
            v.filterStages[0].setCoefficients (g, s.k1);
            v.filterStages[1].setCoefficients (g, s.k2);
            v.filterStages[2].copyCoefficientsFrom (v.filterStages[0]);
            v.filterStages[3].copyCoefficientsFrom (v.filterStages[1]);
        }

        ++counter;
    }

    v.frequency = frequency;
    v.noteTime = noteTime;
    v.vibratoPhase = vibratoPhase;
    v.pitchEnvLevel = pitchEnvLevel;
    v.fmEnvLevel = fmEnvLevel;
    v.sampleCounter = static_cast<int32_t> (counter);
    v.ampEnv = ampEnv;
    v.filterEnv = filterEnv;
    return k;
}

/** The chunk's pitch (vibrato and pitch envelope applied), oscillator
    frequencies and FM modulation, from the values runEnvelopes stored. */
void runPitchAndFm (SynthVoice& v, const SynthPreset& preset, const BlockSetup& s, ChunkBuffers& b, int len) noexcept
{
    const float rate = v.sampleRate;

    // A zero vibrato depth and pitch-envelope range add an exact 0 to the
    // exponent, so the power of two is skipped then.
    if (s.useVibrato || s.usePitchEnv)
    {
        for (int k = 0; k < len; ++k)
        {
            const float octaves = sinPrecise (twoPi * b.vibratoPhase[k]) * b.vibratoCents[k] / 1200.0f
                                  + b.pitchEnv[k] * preset.pitchEnvSemis / 12.0f;
            b.f[k] = b.base[k] * exp2Precise (octaves);
        }
    }
    else
    {
        std::copy (b.base, b.base + len, b.f);
    }

    for (int k = 0; k < len; ++k)
    {
        b.f1[k] = b.f[k] * s.osc1Mult;
        b.f2[k] = b.f[k] * s.osc2Mult;
    }

    // The modulators' phases walk even without FM depth, as they always have.
    for (int k = 0; k < len; ++k)
        b.dt[k] = b.f1[k] * preset.fmFreqRatio / rate;

    walkPhases (v.fmPhase, b.dt, b.phase, len);

    for (int k = 0; k < len; ++k)
        b.fmMod[k] = s.useFm ? sinPrecise (twoPi * b.phase[k]) * preset.fmDepth * b.fmEnv[k] * 2.0f : 0.0f;

    if (s.useOsc2)
    {
        for (int k = 0; k < len; ++k)
            b.dt[k] = b.f2[k] * preset.fmFreqRatio / rate;

        walkPhases (v.fm2Phase, b.dt, b.phase, len);

        for (int k = 0; k < len; ++k)
            b.fm2Mod[k] = s.useFm ? sinPrecise (twoPi * b.phase[k]) * preset.fmDepth * 0.6f * b.fmEnv[k] * 2.0f : 0.0f;
    }
}

/** Adds one unison copy of oscillator 1 over a chunk, panned. */
void addOsc1Copy (int wave, float& phase, const float* f1, const float* fmMod, float ratio, float drift, float rate,
                  float leftGain, float rightGain, float* outL, float* outR, int len) noexcept
{
    float dt[chunkLength], phases[chunkLength], v[chunkLength];

    for (int k = 0; k < len; ++k)
        dt[k] = f1[k] * ratio * drift / rate;

    walkPhases (phase, dt, phases, len);
    waveValues (wave, phases, dt, fmMod, v, len);

    for (int k = 0; k < len; ++k)
    {
        outL[k] += v[k] * leftGain;
        outR[k] += v[k] * rightGain;
    }
}

/** Writes one copy of oscillator 2 over a chunk, at its level. */
void renderOsc2Copy (int wave, float& phase, const float* f2, const float* fmMod, float ratio, float rate, float level,
                     float* out, int len) noexcept
{
    float dt[chunkLength], phases[chunkLength];

    for (int k = 0; k < len; ++k)
        dt[k] = f2[k] * ratio / rate;

    walkPhases (phase, dt, phases, len);
    waveValues (wave, phases, dt, fmMod, out, len);

    for (int k = 0; k < len; ++k)
        out[k] = out[k] * level * 0.5f;
}

UnisonLayout makeLayout (int copies, float spreadCents, float stereoSpread, float noteSpread) noexcept
{
    UnisonLayout layout;
    layout.count = std::min (std::max (copies, 1), 9);

    if (layout.count == 1)
    {
        layout.ratio[0] = 1.0f;
        layout.leftGain[0] = std::cos (pi / 4.0f);
        layout.rightGain[0] = std::sin (pi / 4.0f);
        layout.powerSum = 1.0f;
        return layout;
    }

    const int u = layout.count;
    float powerSum = 0.0f;

    for (int j = 0; j < u; ++j)
    {
        const float x = 2.0f * (float) j / (float) (u - 1) - 1.0f;
        const bool centre = std::fabs (x) < 0.01f;
        const float weight = centre ? 1.0f : 0.78f;

        // The side follows the distance from the nearer edge, so copy j and its
        // mirror copy u-1-j (same detune, opposite sign) always land on opposite
        // sides, for even as well as odd copy counts.
        const float sign = (std::min (j, u - 1 - j) % 2 == 0) ? 1.0f : -1.0f;
        const float angle = (x * 0.5f * stereoSpread * noteSpread * sign * (centre ? 0.0f : 1.0f) + 0.5f) * (pi / 2.0f);

        layout.ratio[j] = std::exp2 ((0.45f * std::fabs (x) + 0.55f) * spreadCents * x / 1200.0f);
        layout.leftGain[j] = std::cos (angle) * weight;
        layout.rightGain[j] = std::sin (angle) * weight;
        powerSum += weight * weight;
    }

    layout.powerSum = powerSum;
    return layout;
}
} // namespace

void render (SynthVoice& voice, const SynthPreset& preset, const VoiceControls& controls, float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0 || ! voice.isActive())
        return;

    // Everything that depends only on the note, the preset and the controls is
    // worked out once per call.
    const int m = voice.note;
    const float noteSpread = limit01 ((float) (m - 40) / 14.0f);

    const float driveGain = 1.0f + 2.5f * voice.drive;
    const float driveNorm = 1.0f / std::tanh (driveGain);

    const float spreadCents = unisonSpreadCents (controls.detune, preset.unisonDetune);
    const auto unison = makeLayout (preset.unison, spreadCents, preset.stereoSpread, noteSpread);
    const float norm = std::sqrt (std::max (unison.powerSum, 1.0f));

    BlockSetup setup;
    setup.osc1Mult = std::exp2 ((float) preset.osc1Octave);
    setup.osc2Mult = std::exp2 ((float) preset.osc2Octave);
    setup.osc2Ratio[0] = std::exp2 (-20.0f * preset.osc2Detune / 1200.0f);
    setup.osc2Ratio[1] = 1.0f;
    setup.osc2Ratio[2] = std::exp2 (20.0f * preset.osc2Detune / 1200.0f);
    setup.fmEnvCoef = std::exp (-1.0f / std::max (voice.sampleRate * preset.fmDecay, 0.001f));
    setup.pitchEnvCoef = std::exp (-1.0f / std::max (voice.sampleRate * preset.pitchEnvDecay, 0.001f));
    setup.cutoffBase = std::exp2 ((float) (m - 60) * preset.keyTrack / 12.0f) * toneMultiplier (controls.tone)
                       * preset.cutoff * (0.75f + 0.5f * voice.velocity);
    setup.filterEnvScale = 4.0f * (0.6f + 0.4f * voice.velocity);
    setup.k1 = 2.0f - 1.9f * limit01 (preset.resonance);
    setup.k2 = 2.0f - 1.9f * limit01 (0.3f * preset.resonance);
    setup.useOsc2 = preset.osc2Level > 0.0f;
    setup.useFm = preset.fmDepth != 0.0f;
    setup.useVibrato = preset.vibratoDepth != 0.0f;
    setup.usePitchEnv = preset.pitchEnvSemis != 0.0f;

    const float subAmount = subAmountForNote (m, preset.subLevel);
    const float osc1Gain = preset.osc1Level / norm * 1.25f;
    const float velGain = 0.45f + 0.55f * voice.velocity;
    const float osc2Pan = 0.4f * noteSpread;
    const float osc2Gain = preset.osc2Level;

    const bool useNoise = preset.noiseLevel > 0.0f;
    const bool useDrive = voice.drive > 0.001f;
    const bool useDcBlocker = unison.count > 1;
    const bool useFilter = preset.cutoff < 15000.0f || preset.filterEnvAmount > 0.0f;
    const bool useSub = subAmount > 0.0f;

    // The DC blocker's factor depends on the pitch only; it is recomputed
    // when the pitch moves (glide, vibrato, pitch envelope).
    float dcFrequency = -1.0f;
    float dcCoef = 0.0f;

    // The voice runs stage by stage over short chunks (each within one
    // 16-sample filter-coefficient period): the per-sample arithmetic is the
    // same as one sample at a time, so the output is too, but independent
    // work of neighbouring samples can overlap.
    ChunkBuffers b;
    int done = 0;

    while (done < numSamples)
    {
        const int room = std::min (numSamples - done, chunkLength - (int) (static_cast<uint32_t> (voice.sampleCounter) & 15u));
        const int len = runEnvelopes (voice, preset, setup, b, room);
        runPitchAndFm (voice, preset, setup, b, len);

        if (len > 0)
        {
            std::fill (b.outL, b.outL + len, 0.0f);
            std::fill (b.outR, b.outR + len, 0.0f);

            for (int j = 0; j < unison.count; ++j)
                addOsc1Copy (preset.osc1Wave, voice.unisonPhase[j], b.f1, b.fmMod, unison.ratio[j], voice.unisonDrift[j], voice.sampleRate,
                             unison.leftGain[j], unison.rightGain[j], b.outL, b.outR, len);

            for (int k = 0; k < len; ++k)
            {
                b.outL[k] *= osc1Gain;
                b.outR[k] *= osc1Gain;
            }

            if (setup.useOsc2)
            {
                for (int j = 0; j < 3; ++j)
                    renderOsc2Copy (preset.osc2Wave, voice.osc2Phase[j], b.f2, b.fm2Mod, setup.osc2Ratio[j], voice.sampleRate, osc2Gain,
                                    b.osc2[j], len);

                for (int k = 0; k < len; ++k)
                {
                    b.outL[k] += (0.8f + osc2Pan) * b.osc2[0][k];
                    b.outR[k] += (0.8f - osc2Pan) * b.osc2[0][k];
                    b.outL[k] += 0.8f * b.osc2[1][k];
                    b.outR[k] += 0.8f * b.osc2[1][k];
                    b.outL[k] += (0.8f - osc2Pan) * b.osc2[2][k];
                    b.outR[k] += (0.8f + osc2Pan) * b.osc2[2][k];
                }
            }

            if (useNoise)
            {
                for (int k = 0; k < len; ++k)
                {
                    const float v = (2.0f * voice.random.nextFloat() - 1.0f) * preset.noiseLevel;
                    b.outL[k] += v;
                    b.outR[k] += v;
                }
            }

            if (useDrive)
            {
                for (int k = 0; k < len; ++k)
                {
                    b.outL[k] = saturate (b.outL[k] * driveGain) * driveNorm;
                    b.outR[k] = saturate (b.outR[k] * driveGain) * driveNorm;
                }
            }

            if (useSub)
            {
                for (int k = 0; k < len; ++k)
                    b.dt[k] = 0.5f * b.f[k] / voice.sampleRate;

                walkPhases (voice.subPhase, b.dt, b.phase, len);

                for (int k = 0; k < len; ++k)
                    b.sub[k] = sinPrecise (twoPi * b.phase[k]) * subAmount;
            }

            // The recursive stages keep their state in locals for the chunk:
            // the output arrays could otherwise alias the voice's fields.
            if (useDcBlocker)
            {
                // The factor follows the pitch: one value while it holds still,
                // otherwise one per sample (worked out in a vector loop).
                bool steady = true;
                for (int k = 0; k < len; ++k)
                    steady = steady && b.f[k] == b.f[0];

                if (steady)
                {
                    if (b.f[0] != dcFrequency)
                    {
                        dcFrequency = b.f[0];
                        dcCoef = (float) expPrecise ((double) (-twoPi * 0.5f * dcFrequency / voice.sampleRate));
                    }

                    std::fill (b.dt, b.dt + len, dcCoef);
                }
                else
                {
                    for (int k = 0; k < len; ++k)
                        b.dt[k] = (float) expPrecise ((double) (-twoPi * 0.5f * b.f[k] / voice.sampleRate));

                    dcFrequency = -1.0f;
                }

                float inL = voice.dcIn[0], inR = voice.dcIn[1], yL = voice.dcOut[0], yR = voice.dcOut[1];

                for (int k = 0; k < len; ++k)
                {
                    const float xL = b.outL[k], xR = b.outR[k];
                    yL = (xL + yL - inL) * b.dt[k];
                    yR = (xR + yR - inR) * b.dt[k];
                    inL = xL;
                    inR = xR;
                    b.outL[k] = yL;
                    b.outR[k] = yR;
                }

                voice.dcIn[0] = inL;
                voice.dcIn[1] = inR;
                voice.dcOut[0] = yL;
                voice.dcOut[1] = yR;
            }

            if (useFilter)
            {
                SvfStage l1 = voice.filterStages[0], l2 = voice.filterStages[1], r1 = voice.filterStages[2], r2 = voice.filterStages[3];

                for (int k = 0; k < len; ++k)
                {
                    b.outL[k] = l2.processLowPass (l1.processLowPass (b.outL[k]));
                    b.outR[k] = r2.processLowPass (r1.processLowPass (b.outR[k]));
                }

                voice.filterStages[0] = l1;
                voice.filterStages[1] = l2;
                voice.filterStages[2] = r1;
                voice.filterStages[3] = r2;
            }

            if (useSub)
            {
                for (int k = 0; k < len; ++k)
                {
                    b.outL[k] += b.sub[k];
                    b.outR[k] += b.sub[k];
                }
            }

            for (int k = 0; k < len; ++k)
            {
                left[done + k] += b.amp[k] * velGain * b.outL[k];
                right[done + k] += b.amp[k] * velGain * b.outR[k];
            }
        }

        done += len;

        // Once the amplitude envelope is idle the voice adds nothing; stopping
        // here keeps its state independent of where the block was split.
        if (len < room)
            break;
    }

    // A state that is not finite would sound (or poison the chain) for as
    // long as the note lasts: the voice stops instead.
    if (! voice.stateIsFinite())
        voice.reset();
}
} // namespace tv::test::referencevoice
