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
    the default choice. JUCE's choice rounds a NaN to some index before any
    hook could see it, so the guard sits in the range's conversion (otherwise
    JUCE's own), which every path through the parameter uses. */
class GuardedChoiceParameter : public juce::AudioParameterChoice
{
public:
    GuardedChoiceParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                            const juce::StringArray& choiceTexts, int defaultIndex)
        : juce::AudioParameterChoice (parameterId, parameterName, choiceTexts, defaultIndex),
          guardedRange (rangeFor (choiceTexts.size(), defaultIndex))
    {
    }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return guardedRange; }

private:
    static juce::NormalisableRange<float> rangeFor (int count, int defaultIndex)
    {
        const auto fallback = (float) defaultIndex;
        juce::NormalisableRange<float> range {
            0.0f, (float) (count - 1),
            [fallback] (float, float end, float v) { return std::isfinite (v) ? juce::jlimit (0.0f, end, v * end) : fallback; },
            [] (float, float end, float v) { return juce::jlimit (0.0f, 1.0f, v / end); },
            // JUCE's own choice rounding, kept as it was.
            [] (float start, float end, float v) { return (float) juce::roundToInt (juce::jlimit (start, end, v)); }
        };
        range.interval = 1.0f;
        return range;
    }

    const juce::NormalisableRange<float> guardedRange;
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
        const auto current = self.getValue();
        const auto exact = ! std::isfinite (current) ? self.getDefaultValue() : (current >= 0.5f ? 1.0f : 0.0f);

        if (! (current == exact))
            self.setValue (exact);
    }
};
} // namespace tv
