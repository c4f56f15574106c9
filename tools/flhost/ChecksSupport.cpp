#include "Checks.h"

#include <cstring>
#include <fstream>
#include <sstream>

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

    const auto xmlLength = (uint32_t) (edited.size() - 8 - 9);
    const auto stateLength = (uint32_t) (edited.size() - 8);
    std::memcpy (edited.data() + 4, &stateLength, 4);
    std::memcpy (edited.data() + 12, &xmlLength, 4);
    return edited;
}
} // namespace flhost
