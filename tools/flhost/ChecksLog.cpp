// The native log: its line form, its rollover past 200000 bytes, the voice
// statistics timer, and an instance made off the message thread.

#include "Checks.h"

#include <cstdio>
#include <regex>
#include <thread>

namespace flhost
{
namespace
{
size_t count (const std::vector<std::string>& lines, const std::string& text)
{
    size_t n = 0;
    for (const auto& l : lines)
        n += l == text ? 1 : 0;
    return n;
}
} // namespace

void checkLogAndStatistics (Context& c)
{
    auto& r = c.report;
    r.section ("native log and statistics");
    const auto log = c.nativeLogPath();

    // Rollover: a log above 200000 bytes starts again, one of exactly 200000 is appended to.
    {
        writeFile (log, std::string (200001, 'x'));
        FakeFlHost host;
        Instance in (c.library, host);
        const auto lines = logLines (log);
        r.check (lines.size() == 1 && lines[0].find ("TALVEREN native loaded") != std::string::npos, "a log of 200001 bytes is deleted before the next line");
    }
    {
        writeFile (log, std::string (200000, 'x'));
        FakeFlHost host;
        Instance in (c.library, host);
        const auto text = readFile (log);
        r.check (text.size() > 200000 && text.compare (0, 200000, std::string (200000, 'x')) == 0, "a log of exactly 200000 bytes is appended to");
    }

    std::remove (log.c_str());

    // Statistics: the first tick (after 5 s) always logs; counters change; no change, no line.
    FakeFlHost host;
    Instance in (c.library, host);
    c.library.pumpUntil (8000, [&] { return ! logTexts (log, "voices:").empty(); });
    auto stats = logTexts (log, "voices:");
    r.check (count (stats, "voices: 0 started, 0 ended (told FL), 0 freed by FL, 0 refused") == 1 && stats.size() == 1,
             "the first statistics line after loading reports 0 for all four counters");

    std::vector<intptr_t> handles;
    for (int i = 0; i < 513; ++i)
        handles.push_back (in.startVoice (0.5f, 6000.0f + (float) (i % 12) * 100.0f, i + 1));
    in.releaseVoice (handles[0]);
    in.releaseVoice (handles[1]);
    std::vector<float> out;
    in.render (out, 512);
    in.freeVoice (handles[0]);
    in.freeVoice (handles[1]);
    in.freeVoice (handles[2]);
    in.freeVoice (handles[3]);
    c.library.pumpUntil (8000, [&] { return logTexts (log, "voices:").size() >= 2; });
    stats = logTexts (log, "voices:");
    r.check (stats.size() == 2 && stats.back() == "voices: 512 started, 2 ended (told FL), 4 freed by FL, 1 refused",
             "the next line reports the counters: \"" + (stats.empty() ? std::string() : stats.back()) + "\"");

    // Construction off the message thread: no statistics timer. A timer of
    // that instance would log its first line within 5 s; the first instance's
    // counters do not move, so no line at all may come.
    fl::PluginObject* made = nullptr;
    std::thread ([&] { made = c.library.create (host.hostObject(), 0x7777); }).join();
    Instance offThread (made);
    r.check (offThread.valid(), "an instance can be made on another thread");
    c.library.pump (6000);
    r.check (logTexts (log, "voices:").size() == 2, "unchanged counters log nothing; the instance made off the message thread has no timer");

    for (auto h : handles)
        in.freeVoice (h);

    // Every line: a time stamp, two spaces, the text, CR LF; nothing else.
    const auto text = readFile (log);
    bool bareLineFeed = false;
    for (size_t i = 0; i < text.size(); ++i)
        bareLineFeed = bareLineFeed || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'));
    const std::regex stamp (R"(^\d{1,2} \w{3} \d{4} \d{1,2}:\d{2}:\d{2}(am|pm)  \S.*$)");
    bool stamped = ! text.empty() && text.size() >= 2 && text.compare (text.size() - 2, 2, "\r\n") == 0;
    for (const auto& line : logLines (log))
        stamped = stamped && std::regex_match (line, stamp);
    r.check (stamped && ! bareLineFeed, "every line is \"<date> <time>  <text>\" ended by CR LF");
}
} // namespace flhost
