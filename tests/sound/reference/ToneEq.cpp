#include "sound/reference/ToneEq.h"

#include "sound/SynthPreset.h"

#include <algorithm>
#include <cmath>

namespace tv::reference
{
namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;

// Copies the values, never the pointer: assigning a Coefficients object
// reallocates its array, which the audio thread must not do. Every set and
// every filter is second order, so the sizes always match.
void copyCoefficients (const Coefficients& source, Coefficients& destination) noexcept
{
    jassert (source.coefficients.size() == destination.coefficients.size());
    const auto count = std::min (source.coefficients.size(), destination.coefficients.size());
    std::copy_n (source.getRawCoefficients(), count, destination.getRawCoefficients());
}
} // namespace

void ToneEq::prepare (double sampleRate)
{
    coefficientSets.clear();

    const auto numPresets = (int32_t) presetTable().size();
    coefficientSets.reserve ((size_t) numPresets);

    for (int32_t i = 0; i < numPresets; ++i)
    {
        const auto& extras = presetExtras (i);
        coefficientSets.push_back ({
            Coefficients::makeHighPass (sampleRate, 28.0f, 0.7071f),
            Coefficients::makePeakFilter (sampleRate, 320.0f, 0.8f, juce::Decibels::decibelsToGain (-extras.lowMidCutDb)),
            Coefficients::makeHighShelf (sampleRate, 9000.0f, 0.7f, juce::Decibels::decibelsToGain (extras.highShelfDb)),
        });
    }

    // JUCE's default filter is first order; a filter that meets second-order
    // coefficients in processSample resizes its state there, on the audio
    // thread. So each filter gets its own second-order coefficient object
    // (a pass-through until a set is selected) and a state of that order now.
    for (auto* filter : { &highPassL, &highPassR, &bellL, &bellR, &highShelfL, &highShelfR })
    {
        filter->coefficients = new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        filter->reset();
    }

    currentSet = -1;
}

void ToneEq::selectPreset (int32_t presetIndex) noexcept
{
    if (presetIndex == currentSet || coefficientSets.empty())
        return;

    jassert (presetIndex >= 0 && (size_t) presetIndex < coefficientSets.size());
    presetIndex = juce::jlimit (0, (int32_t) coefficientSets.size() - 1, presetIndex);
    if (presetIndex == currentSet)
        return;

    currentSet = presetIndex;
    const auto& set = coefficientSets[(size_t) presetIndex];

    copyCoefficients (*set[highPass], *highPassL.coefficients);
    copyCoefficients (*set[highPass], *highPassR.coefficients);
    copyCoefficients (*set[bell], *bellL.coefficients);
    copyCoefficients (*set[bell], *bellR.coefficients);
    copyCoefficients (*set[highShelf], *highShelfL.coefficients);
    copyCoefficients (*set[highShelf], *highShelfR.coefficients);
}

void ToneEq::process (float* left, float* right, int numSamples) noexcept
{
    if (currentSet < 0)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = highShelfL.processSample (bellL.processSample (highPassL.processSample (left[i])));
        right[i] = highShelfR.processSample (bellR.processSample (highPassR.processSample (right[i])));
    }

    // A filter state that is not finite never recovers by itself and shows
    // in every later output, the last one included: start the filters afresh.
    if (numSamples > 0 && ! (std::isfinite (left[numSamples - 1]) && std::isfinite (right[numSamples - 1])))
        for (auto* filter : { &highPassL, &highPassR, &bellL, &bellR, &highShelfL, &highShelfR })
            filter->reset();
}
} // namespace tv::reference
