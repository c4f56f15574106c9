#pragma once

#include "PluginLibrary.h"
#include "PrivateDisplay.h"
#include "Report.h"

#include <string>
#include <vector>

namespace flhost
{
/** What every group of checks works with. */
struct Context
{
    Report& report;
    PluginLibrary& library;
    PrivateDisplay& display;
    /** The scratch home folder the library sees (on Windows the
        application-data folder of wine's private prefix). */
    std::string home;

#if defined(_WIN32)
    std::string nativeLogPath() const { return home + "\\TALVEREN\\fl-native.log"; }
#else
    std::string nativeLogPath() const { return home + "/.config/TALVEREN/fl-native.log"; }
#endif
};

/** The fixed offsets, the info record, message 84 and the load lines. */
void checkObjectAndAbi (Context& c);
/** Message answers and the values of messages 3, 4, 12, 14 and 20. */
void checkMessages (Context& c);
/** Voices, the 512-slot ring, rendering with FL's tempo, transport and song position. */
void checkVoicesAndRender (Context& c);
/** Save and load through the stream; refused chunks change nothing. */
void checkStateChunk (Context& c);
/** NaN and huge values, null pointers, unknown ids and slots. */
void checkHostileInput (Context& c);
/** CreatePlugInstance, a render and the editor when allocations fail
    (Linux: the cap is an address-space rlimit). */
void checkUnderMemoryPressure (Context& c);
/** The editor attached to real X11 parent windows, and the scale after a restore. */
void checkEditor (Context& c);
/** The piano-roll insert through message 17. */
void checkPianoRoll (Context& c);
/** The native log's lines and rollover, the statistics timer, construction off the message thread. */
void checkLogAndStatistics (Context& c);

//==============================================================================
// Helpers shared by the groups.

/** The whole file, or empty. */
std::string readFile (const std::string& path);
void writeFile (const std::string& path, const std::string& content);
/** The file's lines split at CR LF; a line end that is not CR LF is kept in the line. */
std::vector<std::string> logLines (const std::string& path);
/** Lines of the native log whose text (after the time stamp) starts with prefix. */
std::vector<std::string> logTexts (const std::string& path, const std::string& prefix);

#if ! defined(_WIN32)
/** While it lives, this process's address space is limited to what it uses
    now plus extraBytes, and with exhaust set the memory the allocator still
    has free is taken as well, so that every allocation fails. */
class MemoryCap
{
public:
    explicit MemoryCap (long long extraBytes, bool exhaust = false);
    ~MemoryCap();

private:
    long long previous = -1;
    std::vector<void*> taken;
};
#endif

/** The state chunk with one piece of its XML replaced (the binary XML length fixed up);
    empty when from is not found. */
std::vector<uint8_t> editChunk (const std::vector<uint8_t>& chunk, const std::string& from, const std::string& to);
} // namespace flhost
