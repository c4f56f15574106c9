#pragma once

#include <juce_events/juce_events.h>

#include <array>

struct VoiceCounters;

/** Every 5 s on the message thread, logs the FL voice counters to the native
    log when they changed since the last line (the first tick always logs). */
class StatLogger : public juce::Timer
{
public:
    /** counters must outlive this timer. */
    explicit StatLogger (const VoiceCounters& counters);
    ~StatLogger() override;

    /** Message thread. */
    void timerCallback() override;

    /** "voices: <started> started, <ended> ended (told FL), <freed> freed by
        FL, <refused> refused". */
    static juce::String statisticsLine (int started, int refused, int endedToldHost, int freedByHost);

    static constexpr int periodMs = 5000;

private:
    const VoiceCounters& counters;
    /** started, refused, ended told host, freed by host; -1 before the first line. */
    std::array<int, 4> lastLogged { -1, -1, -1, -1 };

    JUCE_DECLARE_NON_COPYABLE (StatLogger)
};
