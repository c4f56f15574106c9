#include "update/UpdateManifest.h"

#include "update/UpdateVersion.h"

namespace tv
{
namespace
{
/** True when no array or object in the text lies deeper than maxDepth.
    JUCE's JSON parser recurses once per level, so a few ten thousand "["
    would overflow the updater thread's stack and take the host down. */
bool nestingWithin (const juce::String& text, int maxDepth)
{
    int depth = 0;
    bool inString = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (inString)
        {
            if (c == '\\' && ! (p + 1).isEmpty())
                ++p;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }

    return true;
}
} // namespace

std::optional<UpdateManifest> UpdateManifest::parse (const juce::String& text)
{
    // The manifest is one flat object; anything much deeper is not one.
    if (! nestingWithin (text, 16))
        return std::nullopt;

    const auto json = juce::JSON::parse (text);

    if (! json.isObject())
        return std::nullopt;

    // Every value is taken as text; a missing key reads as empty.
    const auto field = [&json] (const char* key) { return json.getProperty (key, {}).toString(); };

    UpdateManifest m;
    m.version = field ("version").trim();
    m.url = field ("url");
    m.sha256 = field ("sha256").toLowerCase();
    m.sig = field ("sig");

    if (m.url.isEmpty() || m.sha256.length() != 64 || ! isAcceptableVersionText (m.version))
        return std::nullopt;

    return m;
}
} // namespace tv
