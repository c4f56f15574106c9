/*
 * Packs the three atomics into a new PositionInfo for each query; a stopped transport keeps the
 * default, not playing.
 */
#include "fl/FLPlayHead.h"

juce::Optional<juce::AudioPlayHead::PositionInfo> FLPlayHead::getPosition() const
{
    PositionInfo info;
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    info.setPpqPosition (ppqPosition.load());
    info.setBpm (bpm.load());

    if (playing.load())
        info.setIsPlaying (true);

    return info;
}
