#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace tv::test
{
/** A stereo test signal: two equally long channels. */
struct StereoSignal
{
    std::vector<float> left, right;

    explicit StereoSignal (int numSamples = 0)
        : left ((size_t) numSamples, 0.0f), right ((size_t) numSamples, 0.0f) {}

    int size() const noexcept { return (int) left.size(); }

    bool operator== (const StereoSignal& other) const { return left == other.left && right == other.right; }
    bool operator!= (const StereoSignal& other) const { return ! (*this == other); }
};

/** Runs an effect unit's process over a copy of the signal (amounts and other
    arguments after the sample count) and returns the processed copy. */
template <typename Unit, typename... Args>
StereoSignal processed (Unit& unit, StereoSignal s, Args... args)
{
    unit.process (s.left.data(), s.right.data(), s.size(), args...);
    return s;
}

/** Seeded white noise of the given peak, different on both channels, plus a
    chord-like mix of three sines so every band of the effects gets energy. */
inline StereoSignal makeMusicLikeSignal (int numSamples, double sampleRate, float peak = 0.5f, juce::int64 seed = 1234)
{
    StereoSignal s (numSamples);
    juce::Random random (seed);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = (double) i / sampleRate;
        const auto tones = 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)
                         + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t)
                         + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 3300.0 * t);
        s.left[(size_t) i] = peak * (0.7f * (float) tones + 0.3f * (random.nextFloat() * 2.0f - 1.0f));
        s.right[(size_t) i] = peak * (0.7f * (float) tones + 0.3f * (random.nextFloat() * 2.0f - 1.0f));
    }
    return s;
}

/** A sine of the given frequency (Hz) and amplitude on both channels. */
inline StereoSignal makeSine (int numSamples, double sampleRate, double frequency, float amplitude)
{
    StereoSignal s (numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto v = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / sampleRate);
        s.left[(size_t) i] = v;
        s.right[(size_t) i] = v;
    }
    return s;
}

/** Peak magnitude of samples [from, to) of one channel. */
inline float peakOf (const std::vector<float>& x, int from, int to)
{
    auto peak = 0.0f;
    for (int i = juce::jmax (0, from); i < juce::jmin ((int) x.size(), to); ++i)
        peak = juce::jmax (peak, std::abs (x[(size_t) i]));
    return peak;
}

/** Index of the largest magnitude in [from, to) of one channel. */
inline int indexOfPeak (const std::vector<float>& x, int from, int to)
{
    auto best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
            best = i;
    return best;
}

inline float gainToDb (float gain) { return 20.0f * std::log10 (gain); }
} // namespace tv::test
