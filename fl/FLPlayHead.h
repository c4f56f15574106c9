#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** The transport the FL binding hands to its processor: FL's tempo, song
    position and playing flag. The binding stores them from host messages and
    from the render operation; the processor reads them in processBlock.
    Every field is atomic, so any thread may store and the audio thread reads. */
class FLPlayHead : public juce::AudioPlayHead
{
public:
    /** 4/4, the position in quarter notes, the tempo and, while FL plays,
        the playing flag; nothing else is set. Audio thread. */
    juce::Optional<PositionInfo> getPosition() const override;

    /** Tempo in BPM, 120 at construction. */
    std::atomic<double> bpm { 120.0 };
    /** Song position in quarter notes, 0 at construction. */
    std::atomic<double> ppqPosition { 0.0 };
    /** FL's transport plays. */
    std::atomic<bool> playing { false };
};
