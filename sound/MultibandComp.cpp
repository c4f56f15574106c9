#include "sound/MultibandComp.h"

#include "sound/JuceStates.h"

#include <algorithm>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <emmintrin.h>
 #define TV_MULTIBAND_SSE2 1
#else
 #define TV_MULTIBAND_SSE2 0
#endif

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

/** Followed levels below this (-64.4 dB) are under the upward floor and
    far from the rounding of the level in dB: their target is the make-up
    alone, worked out once per call instead of with a logarithm and a power
    every 16 samples (a tail that no longer reaches the multiband sits there). */
constexpr float silentLevel = 6.0e-4f;

/** The gain a band moves toward at its followed level env (linear). */
float targetGain (const BandConstants& band, float env, float amount, float downRatio, float upRatio,
                  float upLimitDb) noexcept
{
    const auto levelDb = juce::Decibels::gainToDecibels (env + 1e-9f, -120.0f);
    auto gainDb = 0.0f;
    if (levelDb > band.downThresholdDb)
        gainDb = -(levelDb - band.downThresholdDb) * (1.0f - 1.0f / downRatio);
    else if (levelDb < band.upThresholdDb && levelDb > upwardFloorDb)
        gainDb = juce::jmin ((band.upThresholdDb - levelDb) * (1.0f - 1.0f / upRatio), upLimitDb);

    return juce::Decibels::decibelsToGain (gainDb + amount * band.makeUpDbPerAmount);
}

#if TV_MULTIBAND_SSE2
/** One crossover's two Linkwitz-Riley stages for both channels at once
    (lanes 0 and 1; lanes 2 and 3 carry zeros): JUCE's arithmetic, operation
    for operation, so each lane gives the same bits as its processSample. */
struct VectorSplit
{
    __m128 g, h, R2, R2plusG;
    __m128 s1, s2, s3, s4;
    std::array<float*, 4> memory;

    explicit VectorSplit (juce::dsp::LinkwitzRileyFilter<float>& crossover) noexcept
    {
        const auto c = juceStates::crossoverCoefficients (crossover);
        g = _mm_set1_ps (c.g);
        h = _mm_set1_ps (c.h);
        R2 = _mm_set1_ps (c.R2);
        R2plusG = _mm_set1_ps (c.R2 + c.g);
        memory = juceStates::crossoverStatesToWrite (crossover);
        s1 = _mm_setr_ps (memory[0][0], memory[0][1], 0.0f, 0.0f);
        s2 = _mm_setr_ps (memory[1][0], memory[1][1], 0.0f, 0.0f);
        s3 = _mm_setr_ps (memory[2][0], memory[2][1], 0.0f, 0.0f);
        s4 = _mm_setr_ps (memory[3][0], memory[3][1], 0.0f, 0.0f);
    }

    ~VectorSplit()
    {
        float lanes[4];
        for (auto [state, v] : { std::pair { memory[0], s1 }, { memory[1], s2 }, { memory[2], s3 }, { memory[3], s4 } })
        {
            _mm_storeu_ps (lanes, v);
            state[0] = lanes[0];
            state[1] = lanes[1];
        }
    }

    void operator() (__m128 input, __m128& low, __m128& high) noexcept
    {
        const auto yH = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (input, _mm_mul_ps (R2plusG, s1)), s2), h);
        const auto yB = _mm_add_ps (_mm_mul_ps (g, yH), s1);
        s1 = _mm_add_ps (_mm_mul_ps (g, yH), yB);
        const auto yL = _mm_add_ps (_mm_mul_ps (g, yB), s2);
        s2 = _mm_add_ps (_mm_mul_ps (g, yB), yL);

        const auto yH2 = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (yL, _mm_mul_ps (R2plusG, s3)), s4), h);
        const auto yB2 = _mm_add_ps (_mm_mul_ps (g, yH2), s3);
        s3 = _mm_add_ps (_mm_mul_ps (g, yH2), yB2);
        const auto yL2 = _mm_add_ps (_mm_mul_ps (g, yB2), s4);
        s4 = _mm_add_ps (_mm_mul_ps (g, yB2), yL2);

        low = yL2;
        high = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (yL, _mm_mul_ps (R2, yB)), yH), yL2);
    }
};
#endif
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

    // What targetGain gives for every level below silentLevel.
    std::array<float, numBands> silentTargets;
    for (size_t b = 0; b < bands.size(); ++b)
        silentTargets[b] = juce::Decibels::decibelsToGain (0.0f + amount * bands[b].makeUpDbPerAmount);

    auto env = envelopes;
    auto gain = gains;
    auto target = targets;
    auto counter = sampleCounter;

#if TV_MULTIBAND_SSE2
    // Both channels of each crossover side by side, and the three bands'
    // envelopes and gains side by side (lane 3 idle): per lane the same
    // operations in the same order as one band of one channel, so the
    // result is the same bit for bit.
    {
        // The states go back into the crossovers as these leave the scope.
        VectorSplit lowSplit (lowCrossover), highSplit (highCrossover);

        const auto signBit = _mm_set1_ps (-0.0f);
        const auto attackV = _mm_set1_ps (attack);
        const auto releaseV = _mm_setr_ps (releases[0], releases[1], releases[2], 1.0f);
        const auto one = _mm_set1_ps (1.0f);
        const auto smoothingV = _mm_set1_ps (smoothing);
        const auto unsmoothedV = _mm_set1_ps (1.0f - smoothing);
        auto envV = _mm_setr_ps (env[0], env[1], env[2], 0.0f);
        auto gainV = _mm_setr_ps (gain[0], gain[1], gain[2], 0.0f);
        auto targetV = _mm_setr_ps (target[0], target[1], target[2], 0.0f);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto input = _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i));
            __m128 low, rest, mid, high;
            lowSplit (input, low, rest);
            highSplit (rest, mid, high);

            // Per channel: low, mid, high, 0.
            const auto lowMid = _mm_unpacklo_ps (low, mid);                      // lowL midL lowR midR
            const auto highZero = _mm_unpacklo_ps (high, _mm_setzero_ps());      // highL 0 highR 0
            const auto bandL = _mm_movelh_ps (lowMid, highZero);
            const auto bandR = _mm_movehl_ps (highZero, lowMid);

            // jmax (|left|, |right|): the left value unless the right one is larger.
            const auto x = _mm_max_ps (_mm_andnot_ps (signBit, bandR), _mm_andnot_ps (signBit, bandL));
            const auto rising = _mm_cmplt_ps (envV, x);
            const auto coeff = _mm_or_ps (_mm_and_ps (rising, attackV), _mm_andnot_ps (rising, releaseV));
            envV = _mm_add_ps (_mm_mul_ps (coeff, envV), _mm_mul_ps (_mm_sub_ps (one, coeff), x));

            const auto k = counter++;
            // Wrap before overflow; a multiple of the update interval keeps the pacing.
            if (counter >= (1 << 30))
                counter = 0;

            if (k % targetUpdateInterval == 0)
            {
                float lanes[4];
                _mm_storeu_ps (lanes, envV);
                for (size_t b = 0; b < bands.size(); ++b)
                    target[b] = lanes[b] + 1e-9f < silentLevel
                                  ? silentTargets[b]
                                  : targetGain (bands[b], lanes[b], amount, downRatio, upRatio, upLimitDb);
                targetV = _mm_setr_ps (target[0], target[1], target[2], 0.0f);
            }

            gainV = _mm_add_ps (_mm_mul_ps (smoothingV, gainV), _mm_mul_ps (unsmoothedV, targetV));

            // (low·g0 + mid·g1) + high·g2 for each channel.
            const auto productL = _mm_mul_ps (bandL, gainV);
            const auto productR = _mm_mul_ps (bandR, gainV);
            const auto firstTwo = _mm_unpacklo_ps (productL, productR);          // L0 R0 L1 R1
            const auto lastTwo = _mm_unpackhi_ps (productL, productR);           // L2 R2 L3 R3
            const auto sum = _mm_add_ps (_mm_add_ps (firstTwo, _mm_movehl_ps (firstTwo, firstTwo)), lastTwo);
            _mm_store_ss (left + i, sum);
            _mm_store_ss (right + i, _mm_shuffle_ps (sum, sum, _MM_SHUFFLE (1, 1, 1, 1)));
        }

        float lanes[4];
        _mm_storeu_ps (lanes, envV);
        std::copy_n (lanes, numBands, env.begin());
        _mm_storeu_ps (lanes, gainV);
        std::copy_n (lanes, numBands, gain.begin());
    }
#else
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
                    target[b] = env[b] + 1e-9f < silentLevel
                                  ? silentTargets[b]
                                  : targetGain (bands[b], env[b], amount, downRatio, upRatio, upLimitDb);

                gain[b] = smoothing * gain[b] + (1.0f - smoothing) * target[b];
            }

            left[i] = bandL[0] * gain[0] + bandL[1] * gain[1] + bandL[2] * gain[2];
            right[i] = bandR[0] * gain[0] + bandR[1] * gain[1] + bandR[2] * gain[2];
        }
    }

#endif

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
