#include "sound/SynthVoice.h"

#include <algorithm>
#include <cmath>

namespace tv
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

/** Keeps a phase in 0..1 after an increment. Taking the fractional part (not
    subtracting 1 once) keeps the phase bounded even when the increment reaches
    a whole cycle per sample, as a very high note with its pitch envelope up
    can; below one cycle per sample it is the same single subtraction. */
inline float wrapPhase (float phase) noexcept
{
    return phase >= 1.0f ? phase - std::floor (phase) : phase;
}

/** tanh through one double-precision exponential (a short series near 0):
    rounded to float it stays within 2 ulp of the float tanh over the whole
    float range, at a fraction of the cost of the float library's version,
    which the drive stage calls twice per sample. */
inline float saturate (float x) noexcept
{
    const double d = (double) x;

    if (std::fabs (d) < 0.0004)
        return (float) (d - d * d * d / 3.0);

    const double clamped = std::min (std::max (d, -20.0), 20.0);
    const double e = std::exp (2.0 * clamped);
    return (float) ((e - 1.0) / (e + 1.0));
}

inline float limit01 (float x) noexcept
{
    return std::min (std::max (x, 0.0f), 1.0f);
}

/** One oscillator sample of wave code `code` at phase p, increment dt and
    phase modulation m (radians). */
inline float oscillatorValue (int code, float p, float dt, float m) noexcept
{
    switch (code)
    {
        case 0: return 2.0f * p - 1.0f - polyBlep (p, dt);
        case 1:
        {
            float shifted = p + 0.5f;
            if (shifted >= 1.0f)
                shifted -= 1.0f;
            return 0.8f * (polyBlep (p, dt) + (p < 0.5f ? 1.0f : -1.0f) - polyBlep (shifted, dt));
        }
        case 2: return std::sin (twoPi * p);
        case 3: return 1.0f - 4.0f * std::fabs (p - 0.5f);
        case 4: return std::sin (twoPi * p + m);
        default: return 0.0f;
    }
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
    const bool useDrive = drive > 0.001f;

    const float spreadCents = unisonSpreadCents (controls.detune, preset.unisonDetune);
    const auto unison = UnisonLayout::make (preset.unison, spreadCents, preset.stereoSpread, noteSpread);
    const int copies = unison.count;
    const float norm = std::sqrt (std::max (unison.powerSum, 1.0f));

    const float osc1Mult = std::exp2 ((float) preset.osc1Octave);
    const float osc2Mult = std::exp2 ((float) preset.osc2Octave);
    const float osc2Ratio[3] = { std::exp2 (-20.0f * preset.osc2Detune / 1200.0f), 1.0f,
                                 std::exp2 (20.0f * preset.osc2Detune / 1200.0f) };

    const float keyTrackMult = std::exp2 ((float) (m - 60) * preset.keyTrack / 12.0f);
    const float toneMult = toneMultiplier (controls.tone);
    const float fmEnvCoef = std::exp (-1.0f / std::max (sampleRate * preset.fmDecay, 0.001f));
    const float pitchEnvCoef = std::exp (-1.0f / std::max (sampleRate * preset.pitchEnvDecay, 0.001f));
    const float subAmount = subAmountForNote (m, preset.subLevel);

    const float osc1Gain = preset.osc1Level / norm * 1.25f;
    const float velGain = 0.45f + 0.55f * velocity;
    const float cutoffBase = keyTrackMult * toneMult * preset.cutoff * (0.75f + 0.5f * velocity);
    const float osc2Pan = 0.4f * noteSpread;
    const float filterEnvScale = 4.0f * (0.6f + 0.4f * velocity);
    const float k1 = 2.0f - 1.9f * limit01 (preset.resonance);
    const float k2 = 2.0f - 1.9f * limit01 (0.3f * preset.resonance);

    const int wave1 = preset.osc1Wave;
    const int wave2 = preset.osc2Wave;
    const bool useOsc2 = preset.osc2Level > 0.0f;
    const bool useFm = preset.fmDepth != 0.0f;
    const bool useNoise = preset.noiseLevel > 0.0f;
    const bool useDcBlocker = copies > 1;
    const bool useFilter = preset.cutoff < 15000.0f || preset.filterEnvAmount > 0.0f;
    const bool useSub = subAmount > 0.0f;
    const bool useVibrato = preset.vibratoDepth != 0.0f;
    const bool usePitchEnv = preset.pitchEnvSemis != 0.0f;

    // The DC blocker's factor depends on the pitch only; it is recomputed
    // when the pitch moves (glide, vibrato, pitch envelope).
    float dcFrequency = -1.0f;
    float dcCoef = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        frequency = glideCoef > 0.0f ? (frequency - targetFrequency) * glideCoef + targetFrequency : targetFrequency;

        noteTime += 1.0f / sampleRate;
        vibratoPhase = wrapPhase (vibratoPhase + preset.vibratoRate / sampleRate);
        pitchEnvLevel *= pitchEnvCoef;
        fmEnvLevel *= fmEnvCoef;

        // A zero vibrato depth or pitch-envelope range contributes an exact 0
        // to the exponent, so the power of two is skipped then.
        float f = frequency;

        if (useVibrato || usePitchEnv)
        {
            const float vibratoCents = limit01 ((noteTime - 0.25f) * 2.0f) * preset.vibratoDepth;
            f = frequency * std::exp2 (std::sin (twoPi * vibratoPhase) * vibratoCents / 1200.0f
                                       + pitchEnvLevel * preset.pitchEnvSemis / 12.0f);
        }

        filterEnv.advance();
        ampEnv.advance();

        // Once the amplitude envelope is idle the voice adds nothing; stopping
        // here keeps its state independent of where the block was split.
        if (ampEnv.state == Envelope::idle)
            break;

        const float amp = ampEnv.level;

        if ((static_cast<uint32_t> (sampleCounter) & 15u) == 0)
        {
            float fc = cutoffBase * std::exp2 (preset.filterEnvAmount * filterEnv.level * filterEnvScale);
            fc = clampCutoff (fc, sampleRate);
            const float g = std::tan (pi * fc / sampleRate);
            filterStages[0].setCoefficients (g, k1);
            filterStages[1].setCoefficients (g, k2);
            filterStages[2].copyCoefficientsFrom (filterStages[0]);
            filterStages[3].copyCoefficientsFrom (filterStages[1]);
        }

        sampleCounter = static_cast<int32_t> (static_cast<uint32_t> (sampleCounter) + 1u);

        const float fmMod = useFm ? std::sin (twoPi * fmPhase) * preset.fmDepth * fmEnvLevel * 2.0f : 0.0f;
        const float f1 = f * osc1Mult;

        float outL = 0.0f, outR = 0.0f;

        for (int j = 0; j < copies; ++j)
        {
            const float dt = f1 * unison.ratio[j] * unisonDrift[j] / sampleRate;
            const float v = oscillatorValue (wave1, unisonPhase[j], dt, fmMod);
            unisonPhase[j] = wrapPhase (unisonPhase[j] + dt);
            outL += v * unison.leftGain[j];
            outR += v * unison.rightGain[j];
        }

        outL *= osc1Gain;
        outR *= osc1Gain;

        if (useOsc2)
        {
            const float f2 = f * osc2Mult;
            const float fm2Mod = useFm ? std::sin (twoPi * fm2Phase) * preset.fmDepth * 0.6f * fmEnvLevel * 2.0f : 0.0f;
            float v[3];

            for (int j = 0; j < 3; ++j)
            {
                const float dt = f2 * osc2Ratio[j] / sampleRate;
                v[j] = oscillatorValue (wave2, osc2Phase[j], dt, fm2Mod) * preset.osc2Level * 0.5f;
                osc2Phase[j] = wrapPhase (osc2Phase[j] + dt);
            }

            outL += (0.8f + osc2Pan) * v[0];
            outR += (0.8f - osc2Pan) * v[0];
            outL += 0.8f * v[1];
            outR += 0.8f * v[1];
            outL += (0.8f - osc2Pan) * v[2];
            outR += (0.8f + osc2Pan) * v[2];

            fm2Phase = wrapPhase (fm2Phase + f2 * preset.fmFreqRatio / sampleRate);
        }

        fmPhase = wrapPhase (fmPhase + f1 * preset.fmFreqRatio / sampleRate);

        if (useNoise)
        {
            const float v = (2.0f * random.nextFloat() - 1.0f) * preset.noiseLevel;
            outL += v;
            outR += v;
        }

        if (useDrive)
        {
            outL = saturate (outL * driveGain) * driveNorm;
            outR = saturate (outR * driveGain) * driveNorm;
        }

        if (useDcBlocker)
        {
            if (f != dcFrequency)
            {
                dcFrequency = f;
                dcCoef = std::exp (-twoPi * 0.5f * f / sampleRate);
            }

            const float yL = (outL + dcOut[0] - dcIn[0]) * dcCoef;
            const float yR = (outR + dcOut[1] - dcIn[1]) * dcCoef;
            dcIn[0] = outL;
            dcIn[1] = outR;
            dcOut[0] = yL;
            dcOut[1] = yR;
            outL = yL;
            outR = yR;
        }

        if (useFilter)
        {
            outL = filterStages[1].processLowPass (filterStages[0].processLowPass (outL));
            outR = filterStages[3].processLowPass (filterStages[2].processLowPass (outR));
        }

        if (useSub)
        {
            const float v = std::sin (twoPi * subPhase) * subAmount;
            subPhase = wrapPhase (subPhase + 0.5f * f / sampleRate);
            outL += v;
            outR += v;
        }

        left[i] += amp * velGain * outL;
        right[i] += amp * velGain * outR;
    }
}
} // namespace tv
