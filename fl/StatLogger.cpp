/*
 * Polls the shared voice counters on a timer and writes a log line only when one of the four
 * values differs from the previous snapshot.
 */
#include "fl/StatLogger.h"

#include "fl/FlNativeLog.h"
#include "fl/FlVoices.h"

StatLogger::StatLogger (const VoiceCounters& voiceCounters)
    : counters (voiceCounters)
{
}

StatLogger::~StatLogger()
{
    // Ends the callbacks before lastLogged is destroyed.
    stopTimer();
}

juce::String StatLogger::statisticsLine (int started, int refused, int endedToldHost, int freedByHost)
{
    return "voices: " + juce::String (started) + " started, " + juce::String (endedToldHost) + " ended (told FL), "
         + juce::String (freedByHost) + " freed by FL, " + juce::String (refused) + " refused";
}

void StatLogger::timerCallback()
{
    const std::array<int, 4> now { counters.started.load(), counters.refused.load(), counters.endedToldHost.load(),
                                   counters.freedByHost.load() };

    if (now == lastLogged)
        return;

    // Stored before the write, so a line that fails is not retried until a counter changes.
    lastLogged = now;

    // Runs from the host's message loop: nothing may escape into it.
    try
    {
        fl::writeNativeLog (statisticsLine (now[0], now[1], now[2], now[3]));
    }
    catch (...)
    {
    }
}
