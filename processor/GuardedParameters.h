#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// The processor's parameter kinds: JUCE's own, so hosts, attachments and
// tests see the usual types, but never holding a value the processor cannot
// use. JUCE's VST3 wrapper clamps a host's normalised value with jlimit,
// which lets NaN through, and a bool parameter keeps any in-between value a
// host sets; each kind corrects the value it has just stored, in the
// valueChanged hook that JUCE calls right after storing it. The correction
// goes through the base's own setValue without notifying anyone, so it is
// safe on any thread, allocates nothing and ends after one more round.

namespace tv
{
/** A float parameter whose value is never NaN: a non-finite value becomes
    the default. (Infinities are already clamped to the range by JUCE.) */
class GuardedFloatParameter : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;

protected:
    void valueChanged (float newValue) override
    {
        if (! std::isfinite (newValue))
        {
            auto& self = static_cast<juce::AudioProcessorParameter&> (*this);
            self.setValue (self.getDefaultValue());
        }
    }
};

/** A choice parameter whose value is never NaN: a non-finite value becomes
    the default choice. */
class GuardedChoiceParameter : public juce::AudioParameterChoice
{
public:
    using juce::AudioParameterChoice::AudioParameterChoice;

protected:
    void valueChanged (int) override
    {
        auto& self = static_cast<juce::AudioProcessorParameter&> (*this);

        if (! std::isfinite (self.getValue()))
            self.setValue (self.getDefaultValue());
    }
};

/** An on/off parameter that stores exactly 0 or 1 (what JUCE's bool reads as
    off or on: below 0.5 is off), so that what a host reads back is what the
    saved state holds; a non-finite value becomes the default. */
class OnOffParameter : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

protected:
    void valueChanged (bool) override
    {
        auto& self = static_cast<juce::AudioProcessorParameter&> (*this);
        const auto value = self.getValue();
        const auto exact = ! std::isfinite (value) ? self.getDefaultValue() : (value >= 0.5f ? 1.0f : 0.0f);

        if (! (value == exact))
            self.setValue (exact);
    }
};
} // namespace tv
