#include "sound/SynthVoice.h"
#include "sound/VoiceKernels.h"

#include <algorithm>
#include <cmath>

namespace tv
{
namespace
{
using namespace voicekernels;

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

        filterEnv.advance();
        ampEnv.advance();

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
            fc = SynthVoice::clampCutoff (fc, rate);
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
} // namespace

UnisonLayout UnisonLayout::make (int copies, float spreadCents, float stereoSpread, float noteSpread) noexcept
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

float SynthVoice::unisonSpreadCents (float detune, float unisonDetune) noexcept
{
    const float scale = std::min (std::max (2.0f * detune, 0.0f), 2.0f);
    return 58.0f * limit01 (scale * unisonDetune);
}

float SynthVoice::subAmountForNote (int32_t midiNote, float subLevel) noexcept
{
    return limit01 ((float) (56 - midiNote) * 0.125f) * subLevel;
}

float SynthVoice::toneMultiplier (float tone) noexcept
{
    return std::exp2 (2.6f * tone);
}

float SynthVoice::clampCutoff (float cutoffHz, float rate) noexcept
{
    if (cutoffHz < 20.0f)
        return 20.0f;

    return std::min (cutoffHz, 0.45f * rate);
}

void SynthVoice::reset() noexcept
{
    *this = SynthVoice();
}

void SynthVoice::noteOn (const SynthPreset& preset, int32_t midiNote, float noteVelocity, float rate, bool legato) noexcept
{
    const bool wasActive = isActive();
    const bool continuing = legato && wasActive;

    // A note number from outside the MIDI range would drive the oscillators
    // far past what they can render.
    midiNote = std::min (std::max (midiNote, 0), 127);
    note = midiNote;
    held = true;
    sampleRate = rate;
    velocity = noteVelocity;
    targetFrequency = 440.0f * std::exp2 ((float) (midiNote - 69) / 12.0f);

    if (! continuing)
    {
        frequency = targetFrequency;

        for (auto& phase : unisonPhase)
            phase = random.nextFloat();

        for (auto& drift : unisonDrift)
            drift = std::exp2 ((random.nextFloat() - 0.5f) * 7.0f / 1200.0f);

        for (auto& phase : osc2Phase)
            phase = random.nextFloat();

        subPhase = fmPhase = fm2Phase = noteTime = 0.0f;

        for (auto& stage : filterStages)
            stage.s1 = stage.s2 = 0.0f;

        dcOut[0] = dcOut[1] = dcIn[0] = dcIn[1] = 0.0f;
        pitchEnvLevel = 1.0f;
        fmEnvLevel = 1.0f;
    }

    glideCoef = (preset.glide && preset.glideTime > 0.0f) ? std::exp (-1.0f / (rate * preset.glideTime)) : 0.0f;

    if (! (preset.glide && continuing))
        frequency = targetFrequency;

    ampEnv.setup (preset.ampAttack, preset.ampDecay, preset.ampSustain, preset.ampRelease, rate);
    filterEnv.setup (preset.filterAttack, preset.filterDecay, preset.filterSustain, preset.filterRelease, rate);

    // Levels are kept: a retriggered or stolen voice attacks from where it is.
    const auto restart = [continuing] (Envelope& env)
    {
        const bool running = env.state == Envelope::attacking || env.state == Envelope::decaying
                             || env.state == Envelope::sustaining;
        if (! (continuing && running))
            env.state = Envelope::attacking;
    };

    restart (ampEnv);
    restart (filterEnv);
}

void SynthVoice::render (const SynthPreset& preset, const VoiceControls& controls, float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0 || ! isActive())
        return;

    // Everything that depends only on the note, the preset and the controls is
    // worked out once per call.
    const int m = note;
    const float noteSpread = limit01 ((float) (m - 40) / 14.0f);

    const float driveGain = 1.0f + 2.5f * drive;
    const float driveNorm = 1.0f / std::tanh (driveGain);

    const float spreadCents = unisonSpreadCents (controls.detune, preset.unisonDetune);
    const auto unison = UnisonLayout::make (preset.unison, spreadCents, preset.stereoSpread, noteSpread);
    const float norm = std::sqrt (std::max (unison.powerSum, 1.0f));

    BlockSetup setup;
    setup.osc1Mult = std::exp2 ((float) preset.osc1Octave);
    setup.osc2Mult = std::exp2 ((float) preset.osc2Octave);
    setup.osc2Ratio[0] = std::exp2 (-20.0f * preset.osc2Detune / 1200.0f);
    setup.osc2Ratio[1] = 1.0f;
    setup.osc2Ratio[2] = std::exp2 (20.0f * preset.osc2Detune / 1200.0f);
    setup.fmEnvCoef = std::exp (-1.0f / std::max (sampleRate * preset.fmDecay, 0.001f));
    setup.pitchEnvCoef = std::exp (-1.0f / std::max (sampleRate * preset.pitchEnvDecay, 0.001f));
    setup.cutoffBase = std::exp2 ((float) (m - 60) * preset.keyTrack / 12.0f) * toneMultiplier (controls.tone)
                       * preset.cutoff * (0.75f + 0.5f * velocity);
    setup.filterEnvScale = 4.0f * (0.6f + 0.4f * velocity);
    setup.k1 = 2.0f - 1.9f * limit01 (preset.resonance);
    setup.k2 = 2.0f - 1.9f * limit01 (0.3f * preset.resonance);
    setup.useOsc2 = preset.osc2Level > 0.0f;
    setup.useFm = preset.fmDepth != 0.0f;
    setup.useVibrato = preset.vibratoDepth != 0.0f;
    setup.usePitchEnv = preset.pitchEnvSemis != 0.0f;

    const float subAmount = subAmountForNote (m, preset.subLevel);
    const float osc1Gain = preset.osc1Level / norm * 1.25f;
    const float velGain = 0.45f + 0.55f * velocity;
    const float osc2Pan = 0.4f * noteSpread;
    const float osc2Gain = preset.osc2Level;

    const bool useNoise = preset.noiseLevel > 0.0f;
    const bool useDrive = drive > 0.001f;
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
        const int room = std::min (numSamples - done, chunkLength - (int) (static_cast<uint32_t> (sampleCounter) & 15u));
        const int len = runEnvelopes (*this, preset, setup, b, room);
        runPitchAndFm (*this, preset, setup, b, len);

        if (len > 0)
        {
            std::fill (b.outL, b.outL + len, 0.0f);
            std::fill (b.outR, b.outR + len, 0.0f);

            for (int j = 0; j < unison.count; ++j)
                addOsc1Copy (preset.osc1Wave, unisonPhase[j], b.f1, b.fmMod, unison.ratio[j], unisonDrift[j], sampleRate,
                             unison.leftGain[j], unison.rightGain[j], b.outL, b.outR, len);

            for (int k = 0; k < len; ++k)
            {
                b.outL[k] *= osc1Gain;
                b.outR[k] *= osc1Gain;
            }

            if (setup.useOsc2)
            {
                for (int j = 0; j < 3; ++j)
                    renderOsc2Copy (preset.osc2Wave, osc2Phase[j], b.f2, b.fm2Mod, setup.osc2Ratio[j], sampleRate, osc2Gain,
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
                    const float v = (2.0f * random.nextFloat() - 1.0f) * preset.noiseLevel;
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
                    b.dt[k] = 0.5f * b.f[k] / sampleRate;

                walkPhases (subPhase, b.dt, b.phase, len);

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
                        dcCoef = (float) expPrecise ((double) (-twoPi * 0.5f * dcFrequency / sampleRate));
                    }

                    std::fill (b.dt, b.dt + len, dcCoef);
                }
                else
                {
                    for (int k = 0; k < len; ++k)
                        b.dt[k] = (float) expPrecise ((double) (-twoPi * 0.5f * b.f[k] / sampleRate));

                    dcFrequency = -1.0f;
                }

                float inL = dcIn[0], inR = dcIn[1], yL = dcOut[0], yR = dcOut[1];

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

                dcIn[0] = inL;
                dcIn[1] = inR;
                dcOut[0] = yL;
                dcOut[1] = yR;
            }

            if (useFilter)
            {
                SvfStage l1 = filterStages[0], l2 = filterStages[1], r1 = filterStages[2], r2 = filterStages[3];

                for (int k = 0; k < len; ++k)
                {
                    b.outL[k] = l2.processLowPass (l1.processLowPass (b.outL[k]));
                    b.outR[k] = r2.processLowPass (r1.processLowPass (b.outR[k]));
                }

                filterStages[0] = l1;
                filterStages[1] = l2;
                filterStages[2] = r1;
                filterStages[3] = r2;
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
    if (! stateIsFinite())
        reset();
}

bool SynthVoice::stateIsFinite() const noexcept
{
    auto finite = std::isfinite (frequency) && std::isfinite (targetFrequency) && std::isfinite (glideCoef)
                  && std::isfinite (subPhase) && std::isfinite (fmPhase) && std::isfinite (fm2Phase)
                  && std::isfinite (vibratoPhase) && std::isfinite (noteTime) && std::isfinite (pitchEnvLevel)
                  && std::isfinite (fmEnvLevel) && std::isfinite (ampEnv.level) && std::isfinite (filterEnv.level);

    for (int j = 0; j < 9; ++j)
        finite = finite && std::isfinite (unisonPhase[j]) && std::isfinite (osc2Phase[j]);

    for (const auto& stage : filterStages)
        finite = finite && std::isfinite (stage.s1) && std::isfinite (stage.s2);

    for (int c = 0; c < 2; ++c)
        finite = finite && std::isfinite (dcOut[c]) && std::isfinite (dcIn[c]);

    return finite;
}
} // namespace tv
