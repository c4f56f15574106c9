/*
 * Splits a stereo signal into three bands, turns loud bands down and lifts quiet ones, then sums
 * them back in place. Preparation sets the crossovers and derives the smoothing coefficients from
 * the sample rate, so it has to come before processing. For each sample a band's envelope follows
 * the louder channel; every 16th sample it yields a new target gain, which the applied gain
 * approaches smoothly. Envelopes, gains, targets and the sample counter carry over between calls.
 */
#include "sound/reference/MultibandComp.h"

#include <cmath>

namespace tv::reference
{
namespace
{
// Between the two thresholds a band gets only its make-up gain.
struct BandConstants
{
    float releaseSeconds;
    float downThresholdDb;
    float upThresholdDb;
    float makeUpDbPerAmount;
};

// Low, mid, high.
constexpr std::array<BandConstants, MultibandComp::numBands> bands { {
    { 0.090f, -20.0f, -40.0f, 6.0f },
    { 0.060f, -22.0f, -42.0f, 6.5f },
    { 0.045f, -26.0f, -46.0f, 7.5f },
} };

// The attack is shared by all bands; only the release differs, getting shorter towards the highs.
constexpr float attackSeconds = 0.002f;
constexpr float smoothingSeconds = 0.0015f;
// Below this the band is treated as silence and never lifted.
constexpr float upwardFloorDb = -64.0f;
// At 48 kHz this is a new target every third of a millisecond, well within the 1.5 ms smoothing
// that hides the steps.
constexpr int targetUpdateInterval = 16;
} // namespace

void MultibandComp::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;

    const juce::dsp::ProcessSpec spec { newSampleRate, 512, 2 };
    lowCrossover.prepare (spec);
    highCrossover.prepare (spec);
    lowCrossover.setCutoffFrequency (120.0f);
    highCrossover.setCutoffFrequency (2500.0f);

    const auto sr = sampleRate;
    // After the given time, 1/e of a step remains: 2 ms at 48 kHz is 96 samples, giving
    // exp(-1/96), about 0.9896.
    auto onePole = [sr] (float seconds) { return std::exp (-1.0f / (sr * seconds)); };

    attackCoeff = onePole (attackSeconds);
    smoothingCoeff = onePole (smoothingSeconds);
    for (size_t b = 0; b < bands.size(); ++b)
        releaseCoeffs[b] = onePole (bands[b].releaseSeconds);

    envelopes.fill (0.0f);
    gains.fill (1.0f);
    prepared = true;
}

void MultibandComp::process (float* left, float* right, int numSamples, float amount) noexcept
{
    if (! runsAt (amount))
        return;

    const auto attack = attackCoeff;
    const auto smoothing = smoothingCoeff;
    const auto releases = releaseCoeffs;

    // Full amount gives 6:1 downward, 3.5:1 upward and at most 12 dB of lift; half gives 3.5:1,
    // 2.25:1 and 6 dB.
    const auto downRatio = 1.0f + 5.0f * amount;
    const auto upRatio = 1.0f + 2.5f * amount;
    const auto upLimitDb = 12.0f * amount;

    std::array<float, numBands> bandL {}, bandR {};

    for (int i = 0; i < numSamples; ++i)
    {
        float restL = 0.0f, restR = 0.0f;
        lowCrossover.processSample (0, left[i], bandL[0], restL);
        highCrossover.processSample (0, restL, bandL[1], bandL[2]);
        lowCrossover.processSample (1, right[i], bandR[0], restR);
        highCrossover.processSample (1, restR, bandR[1], bandR[2]);

        const auto k = sampleCounter++;
        // Wrap before overflow; a multiple of the update interval keeps the pacing.
        if (sampleCounter >= (1 << 30))
            sampleCounter = 0;
        // The counter runs on across calls, so the pacing does not depend on how the audio is cut
        // into blocks.
        const auto updateTargets = k % targetUpdateInterval == 0;

        for (size_t b = 0; b < bands.size(); ++b)
        {
            // One level for both channels gives them the same gain, which keeps the stereo
            // balance.
            const auto x = juce::jmax (std::abs (bandL[b]), std::abs (bandR[b]));
            auto& env = envelopes[b];
            const auto coeff = env < x ? attack : releases[b];
            env = coeff * env + (1.0f - coeff) * x;

            if (updateTargets)
            {
                const auto& band = bands[b];
                const auto level = juce::Decibels::gainToDecibels (env + 1e-9f, -120.0f);
                // At full amount, a low band at -10 dB is 10 dB over and gets -8.3 dB, or -2.3 dB
                // with make-up. At -50 dB it is lifted by 7.1 dB; at -63 dB the computed 16.4 dB
                // is capped at 12.
                auto gainDb = 0.0f;
                if (level > band.downThresholdDb)
                    gainDb = -(level - band.downThresholdDb) * (1.0f - 1.0f / downRatio);
                else if (level < band.upThresholdDb && level > upwardFloorDb)
                    gainDb = juce::jmin ((band.upThresholdDb - level) * (1.0f - 1.0f / upRatio), upLimitDb);

                targets[b] = juce::Decibels::decibelsToGain (gainDb + amount * band.makeUpDbPerAmount);
            }

            gains[b] = smoothing * gains[b] + (1.0f - smoothing) * targets[b];
        }

        left[i] = bandL[0] * gains[0] + bandL[1] * gains[1] + bandL[2] * gains[2];
        right[i] = bandR[0] * gains[0] + bandR[1] * gains[1] + bandR[2] * gains[2];
    }

    // A state that is not finite never recovers by itself (and the
    // crossovers' shows in the last output): start afresh.
    auto finite = numSamples <= 0 || (std::isfinite (left[numSamples - 1]) && std::isfinite (right[numSamples - 1]));
    for (size_t b = 0; b < bands.size(); ++b)
        finite = finite && std::isfinite (envelopes[b]) && std::isfinite (gains[b]) && std::isfinite (targets[b]);

    if (! finite)
    {
        lowCrossover.reset();
        highCrossover.reset();
        envelopes.fill (0.0f);
        gains.fill (1.0f);
        // The targets must be reset too, or a bad one would flow back into the gains before the
        // next update.
        targets.fill (1.0f);
    }
}
} // namespace tv::reference
