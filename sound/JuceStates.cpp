/*
 * Gives the rest of the program access to the private filter memories and derived coefficients of
 * JUCE's IIR filter, Linkwitz-Riley crossover and compressor, without changing the library. A tag
 * type stands for each private member; an explicit instantiation ties the tag to a member pointer,
 * and calling memberPointer with the tag returns that pointer to the accessors at the end. Those
 * apply it to the object passed in and return a view, a raw pointer for writing, or copied values.
 * Views and raw pointers refer to the object's own storage, so they go stale when it reallocates
 * or is destroyed.
 */
#include "sound/JuceStates.h"

#include <vector>

namespace tv::juceStates
{
namespace
{
// An explicit instantiation may name a private member, so each one below
// hands a member pointer to a friend function of its tag. The instantiations
// must appear once in the program, hence this file.
template <typename Tag, typename Tag::type pointer>
struct PrivateMember
{
    // Instantiating the template defines this function; it is found only by argument-dependent
    // lookup through the tag, which is why callers pass a tag object.
    friend typename Tag::type memberPointer (Tag) noexcept { return pointer; }
};

using Iir = juce::dsp::IIR::Filter<float>;
using Crossover = juce::dsp::LinkwitzRileyFilter<float>;
using Ballistics = juce::dsp::BallisticsFilter<float>;
using Compressor = juce::dsp::Compressor<float>;

// The friend declaration makes the function visible to lookup, and `type` must match the member's
// declared type exactly or the instantiation does not compile.
struct IirState { using type = float* Iir::*; friend type memberPointer (IirState) noexcept; };
struct IirOrder { using type = size_t Iir::*; friend type memberPointer (IirOrder) noexcept; };
// The four memories share one type, so only the tag tells them apart; a mix-up in the
// instantiations would still compile.
struct CrossoverS1 { using type = std::vector<float> Crossover::*; friend type memberPointer (CrossoverS1) noexcept; };
struct CrossoverS2 { using type = std::vector<float> Crossover::*; friend type memberPointer (CrossoverS2) noexcept; };
struct CrossoverS3 { using type = std::vector<float> Crossover::*; friend type memberPointer (CrossoverS3) noexcept; };
struct CrossoverS4 { using type = std::vector<float> Crossover::*; friend type memberPointer (CrossoverS4) noexcept; };
struct CrossoverG { using type = float Crossover::*; friend type memberPointer (CrossoverG) noexcept; };
struct CrossoverR2 { using type = float Crossover::*; friend type memberPointer (CrossoverR2) noexcept; };
struct CrossoverH { using type = float Crossover::*; friend type memberPointer (CrossoverH) noexcept; };
struct CompressorThreshold { using type = float Compressor::*; friend type memberPointer (CompressorThreshold) noexcept; };
struct CompressorThresholdInverse { using type = float Compressor::*; friend type memberPointer (CompressorThresholdInverse) noexcept; };
struct CompressorRatioInverse { using type = float Compressor::*; friend type memberPointer (CompressorRatioInverse) noexcept; };
struct BallisticsAttack { using type = float Ballistics::*; friend type memberPointer (BallisticsAttack) noexcept; };
struct BallisticsRelease { using type = float Ballistics::*; friend type memberPointer (BallisticsRelease) noexcept; };
using LevelType = juce::dsp::BallisticsFilterLevelCalculationType;
struct BallisticsLevelType { using type = LevelType Ballistics::*; friend type memberPointer (BallisticsLevelType) noexcept; };
struct CompressorEnvelope { using type = Ballistics Compressor::*; friend type memberPointer (CompressorEnvelope) noexcept; };
struct BallisticsState { using type = std::vector<float> Ballistics::*; friend type memberPointer (BallisticsState) noexcept; };

// A library update that renames or retypes one of these members stops the build here.
template struct PrivateMember<IirState, &Iir::state>;
template struct PrivateMember<IirOrder, &Iir::order>;
template struct PrivateMember<CrossoverS1, &Crossover::s1>;
template struct PrivateMember<CrossoverS2, &Crossover::s2>;
template struct PrivateMember<CrossoverS3, &Crossover::s3>;
template struct PrivateMember<CrossoverS4, &Crossover::s4>;
template struct PrivateMember<CrossoverG, &Crossover::g>;
template struct PrivateMember<CrossoverR2, &Crossover::R2>;
template struct PrivateMember<CrossoverH, &Crossover::h>;
template struct PrivateMember<CompressorThreshold, &Compressor::threshold>;
template struct PrivateMember<CompressorThresholdInverse, &Compressor::thresholdInverse>;
template struct PrivateMember<CompressorRatioInverse, &Compressor::ratioInverse>;
template struct PrivateMember<BallisticsAttack, &Ballistics::cteAT>;
template struct PrivateMember<BallisticsRelease, &Ballistics::cteRL>;
template struct PrivateMember<BallisticsLevelType, &Ballistics::levelType>;
template struct PrivateMember<CompressorEnvelope, &Compressor::envelopeFilter>;
template struct PrivateMember<BallisticsState, &Ballistics::yold>;

// Borrows the vector's storage without copying; an empty vector gives length 0.
StateView viewOf (const std::vector<float>& v) noexcept { return { v.data(), v.size() }; }
} // namespace

// The length is the filter's order, so a second-order filter gives 2 floats; a null state gives
// length 0, so a loop over the view does nothing.
StateView iirState (const Iir& filter) noexcept
{
    const auto* state = filter.*memberPointer (IirState {});
    return { state, state == nullptr ? 0 : filter.*memberPointer (IirOrder {}) };
}

std::array<StateView, 4> crossoverStates (const Crossover& crossover) noexcept
{
    return { viewOf (crossover.*memberPointer (CrossoverS1 {})), viewOf (crossover.*memberPointer (CrossoverS2 {})),
             viewOf (crossover.*memberPointer (CrossoverS3 {})), viewOf (crossover.*memberPointer (CrossoverS4 {})) };
}

float* iirStateToWrite (Iir& filter) noexcept
{
    return filter.*memberPointer (IirState {});
}

// Same order as crossoverStates, which also supplies the lengths these bare pointers lack.
std::array<float*, 4> crossoverStatesToWrite (Crossover& crossover) noexcept
{
    // The parentheses are needed because `.data()` binds tighter than `.*`.
    return { (crossover.*memberPointer (CrossoverS1 {})).data(), (crossover.*memberPointer (CrossoverS2 {})).data(),
             (crossover.*memberPointer (CrossoverS3 {})).data(), (crossover.*memberPointer (CrossoverS4 {})).data() };
}

// Copies, so they must be read again after the cutoff or sample rate changes.
CrossoverCoefficients crossoverCoefficients (const Crossover& crossover) noexcept
{
    return { crossover.*memberPointer (CrossoverG {}), crossover.*memberPointer (CrossoverR2 {}),
             crossover.*memberPointer (CrossoverH {}) };
}

StateView compressorEnvelope (const Compressor& compressor) noexcept
{
    // `.*` groups from the left: first the compressor's envelope filter, then that filter's vector
    // of past outputs.
    return viewOf (compressor.*memberPointer (CompressorEnvelope {}).*memberPointer (BallisticsState {}));
}

float* compressorEnvelopeToWrite (Compressor& compressor) noexcept
{
    return (compressor.*memberPointer (CompressorEnvelope {}).*memberPointer (BallisticsState {})).data();
}

CompressorSettings compressorSettings (const Compressor& compressor) noexcept
{
    // Taken by reference, since a copy would duplicate the envelope's vector and allocate.
    const auto& envelope = compressor.*memberPointer (CompressorEnvelope {});
    // These are the derived values: a ratio of 4 appears as 0.25, and attack and release are
    // per-sample factors, not milliseconds. The last entry is true for peak detection and false
    // for RMS.
    return { compressor.*memberPointer (CompressorThreshold {}), compressor.*memberPointer (CompressorThresholdInverse {}),
             compressor.*memberPointer (CompressorRatioInverse {}), envelope.*memberPointer (BallisticsAttack {}),
             envelope.*memberPointer (BallisticsRelease {}),
             envelope.*memberPointer (BallisticsLevelType {}) == LevelType::peak };
}
} // namespace tv::juceStates
