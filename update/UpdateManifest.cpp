#include "update/UpdateManifest.h"

#include "update/UpdateVersion.h"

namespace tv
{
std::optional<UpdateManifest> UpdateManifest::parse (const juce::String& text)
{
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
