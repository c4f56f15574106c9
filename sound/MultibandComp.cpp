#include "sound/MultibandComp.h"

#include "sound/JuceStates.h"

#include <cmath>

namespace tv
{
namespace
{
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

constexpr float attackSeconds = 0.002f;
constexpr float smoothingSeconds = 0.0015f;
// Below this the band is treated as silence and never lifted.
constexpr float upwardFloorDb = -64.0f;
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

    const auto downRatio = 1.0f + 5.0f * amount;
    const auto upRatio = 1.0f + 2.5f * amount;
    const auto upLimitDb = 12.0f * amount;

    // The crossovers' own arithmetic (JUCE's Linkwitz-Riley split into low
    // and high), inlined with every state in a local and in the same order
    // of operations, so the result is the same bit for bit.
    struct Split
    {
        float g, R2, h, R2plusG;
        std::array<float*, 4> memory;
        float s1[2], s2[2], s3[2], s4[2];

        explicit Split (juce::dsp::LinkwitzRileyFilter<float>& crossover) noexcept
        {
            const auto c = juceStates::crossoverCoefficients (crossover);
            g = c.g;
            R2 = c.R2;
            h = c.h;
            R2plusG = R2 + g;
            memory = juceStates::crossoverStatesToWrite (crossover);
            for (int ch = 0; ch < 2; ++ch)
            {
                s1[ch] = memory[0][ch];
                s2[ch] = memory[1][ch];
                s3[ch] = memory[2][ch];
                s4[ch] = memory[3][ch];
            }
        }

        ~Split()
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                memory[0][ch] = s1[ch];
                memory[1][ch] = s2[ch];
                memory[2][ch] = s3[ch];
                memory[3][ch] = s4[ch];
            }
        }

        void operator() (int ch, float input, float& low, float& high) noexcept
        {
            const auto yH = (input - R2plusG * s1[ch] - s2[ch]) * h;
            const auto yB = g * yH + s1[ch];
            s1[ch] = g * yH + yB;
            const auto yL = g * yB + s2[ch];
            s2[ch] = g * yB + yL;

            const auto yH2 = (yL - R2plusG * s3[ch] - s4[ch]) * h;
            const auto yB2 = g * yH2 + s3[ch];
            s3[ch] = g * yH2 + yB2;
            const auto yL2 = g * yB2 + s4[ch];
            s4[ch] = g * yB2 + yL2;

            low = yL2;
            high = yL - R2 * yB + yH - yL2;
        }
    };

    auto env = envelopes;
    auto gain = gains;
    auto target = targets;
    auto counter = sampleCounter;

    {
        // The states go back into the crossovers as these leave the scope.
        Split lowSplit (lowCrossover), highSplit (highCrossover);

        for (int i = 0; i < numSamples; ++i)
        {
            std::array<float, numBands> bandL, bandR;
            float restL, restR;
            lowSplit (0, left[i], bandL[0], restL);
            highSplit (0, restL, bandL[1], bandL[2]);
            lowSplit (1, right[i], bandR[0], restR);
            highSplit (1, restR, bandR[1], bandR[2]);

            const auto k = counter++;
            // Wrap before overflow; a multiple of the update interval keeps the pacing.
            if (counter >= (1 << 30))
                counter = 0;
            const auto updateTargets = k % targetUpdateInterval == 0;

            for (size_t b = 0; b < bands.size(); ++b)
            {
                const auto x = juce::jmax (std::abs (bandL[b]), std::abs (bandR[b]));
                const auto coeff = env[b] < x ? attack : releases[b];
                env[b] = coeff * env[b] + (1.0f - coeff) * x;

                if (updateTargets)
                {
                    const auto& band = bands[b];
                    const auto level = juce::Decibels::gainToDecibels (env[b] + 1e-9f, -120.0f);
                    auto gainDb = 0.0f;
                    if (level > band.downThresholdDb)
                        gainDb = -(level - band.downThresholdDb) * (1.0f - 1.0f / downRatio);
                    else if (level < band.upThresholdDb && level > upwardFloorDb)
                        gainDb = juce::jmin ((band.upThresholdDb - level) * (1.0f - 1.0f / upRatio), upLimitDb);

                    target[b] = juce::Decibels::decibelsToGain (gainDb + amount * band.makeUpDbPerAmount);
                }

                gain[b] = smoothing * gain[b] + (1.0f - smoothing) * target[b];
            }

            left[i] = bandL[0] * gain[0] + bandL[1] * gain[1] + bandL[2] * gain[2];
            right[i] = bandR[0] * gain[0] + bandR[1] * gain[1] + bandR[2] * gain[2];
        }
    }

    envelopes = env;
    gains = gain;
    targets = target;
    sampleCounter = counter;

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
        targets.fill (1.0f);
    }
}
} // namespace tv
