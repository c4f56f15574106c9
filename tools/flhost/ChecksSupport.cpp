/*
 * Gives the checks whole-file access, the log split into lines and texts, a cap on the process's
 * address space and an edit of the XML inside a saved chunk. Log texts are taken from the log
 * lines, and these from the whole file, so a log that cannot be opened ends as an empty list. The
 * cap lasts as long as its object and is built only outside Windows.
 */
#include "Checks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#if ! defined(_WIN32)
 #include <sys/resource.h>
 #include <unistd.h>
#endif

namespace flhost
{
std::string readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile (const std::string& path, const std::string& content)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::vector<std::string> logLines (const std::string& path)
{
    const auto text = readFile (path);
    std::vector<std::string> lines;
    size_t start = 0;

    // Only CR LF ends a line; a lone LF stays inside it. Text after the last CR LF counts as a
    // line too, but a final CR LF adds no empty one.
    for (size_t end; (end = text.find ("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back (text.substr (start, end - start));

    if (start < text.size())
        lines.push_back (text.substr (start));

    return lines;
}

std::vector<std::string> logTexts (const std::string& path, const std::string& prefix)
{
    std::vector<std::string> texts;
    for (const auto& line : logLines (path))
    {
        const auto gap = line.find ("  ");
        if (gap != std::string::npos && line.compare (gap + 2, prefix.size(), prefix) == 0)
            texts.push_back (line.substr (gap + 2));
    }
    return texts;
}

#if ! defined(_WIN32)
MemoryCap::MemoryCap (long long extraBytes, bool exhaust)
{
    // Room for the pointers, reserved before anything is capped.
    if (exhaust)
        taken.reserve (1 << 22);

    long long pages = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%lld", &pages) != 1)
            pages = 0;
        std::fclose (f);
    }

    rlimit limit {};
    getrlimit (RLIMIT_AS, &limit);
    previous = (long long) limit.rlim_cur;

    const auto capped = (rlim_t) (pages * sysconf (_SC_PAGESIZE) + extraBytes);
    // A lower limit already in force is kept. Only the soft limit changes, so the destructor can
    // raise it again below the hard one.
    if (limit.rlim_cur == RLIM_INFINITY || capped < limit.rlim_cur)
    {
        limit.rlim_cur = capped;
        setrlimit (RLIMIT_AS, &limit);
    }

    // Blocks shrink from 16 MiB by a factor of 4 down to 16 bytes, to fill ever smaller gaps. The
    // list stops at its reserved capacity, because growing it would need memory itself.
    for (size_t size = (size_t) 1 << 24; exhaust && size >= 16; size /= 4)
        while (taken.size() < taken.capacity())
        {
            void* p = std::malloc (size);
            if (p == nullptr)
                break;
            taken.push_back (p);
        }
}

MemoryCap::~MemoryCap()
{
    for (auto* p : taken)
        std::free (p);

    rlimit limit {};
    getrlimit (RLIMIT_AS, &limit);
    limit.rlim_cur = (rlim_t) previous;
    setrlimit (RLIMIT_AS, &limit);
}
#endif

std::vector<uint8_t> editChunk (const std::vector<uint8_t>& chunk, const std::string& from, const std::string& to)
{
    // Chunk: 8-byte header, then the processor's block: 4 magic bytes, a
    // 32-bit XML length, the XML text and a terminating zero.
    if (chunk.size() < 17)
        return {};

    std::string xml (chunk.begin() + 16, chunk.end() - 1);
    const auto at = xml.find (from);
    if (at == std::string::npos)
        return {};

    xml.replace (at, from.size(), to);

    std::vector<uint8_t> edited (chunk.begin(), chunk.begin() + 16);
    edited.insert (edited.end(), xml.begin(), xml.end());
    edited.push_back (0);

    // The 9 bytes are the inner magic, the XML length and the terminating zero: with 100 bytes of
    // XML the chunk has 117, the state length is 109 and the XML length 100.
    const auto xmlLength = (uint32_t) (edited.size() - 8 - 9);
    const auto stateLength = (uint32_t) (edited.size() - 8);
    std::memcpy (edited.data() + 4, &stateLength, 4);
    std::memcpy (edited.data() + 12, &xmlLength, 4);
    return edited;
}
} // namespace flhost
