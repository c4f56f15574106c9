#pragma once

// The ids of the 18 parameters, named once. Hosts save automation and
// projects under these texts, so they never change.

namespace tv::ParamIds
{
inline constexpr const char* mood = "mood";
inline constexpr const char* key = "key";
inline constexpr const char* bars = "bars";
inline constexpr const char* flow = "flow";
inline constexpr const char* rhythm = "rhythm";
inline constexpr const char* spice = "spice";
inline constexpr const char* bass = "bass";
inline constexpr const char* live = "live";
inline constexpr const char* melody = "melody";
inline constexpr const char* preset = "preset";
inline constexpr const char* tone = "tone";
inline constexpr const char* detune = "detune";
inline constexpr const char* ott = "ott";
inline constexpr const char* pump = "pump";
inline constexpr const char* reverb = "reverb";
inline constexpr const char* delay = "delay";
inline constexpr const char* glue = "glue";
inline constexpr const char* volume = "volume";

/** Every id, in the order the host lists the parameters. */
inline constexpr const char* all[] = { mood, key, bars, flow, rhythm, spice, bass, live, melody,
                                       preset, tone, detune, ott, pump, reverb, delay, glue, volume };

inline constexpr int count = (int) (sizeof (all) / sizeof (all[0]));

/** The place of id in `all` (compares the text, not the pointer), -1 for
    an id that is none of the 18. */
inline int indexOf (const char* id) noexcept
{
    if (id == nullptr)
        return -1;

    for (int i = 0; i < count; ++i)
    {
        auto* a = all[i];
        auto* b = id;
        while (*a != 0 && *a == *b)
            ++a, ++b;
        if (*a == 0 && *b == 0)
            return i;
    }
    return -1;
}

/** True for one of the 18 ids (compares the text, not the pointer). */
inline bool isKnown (const char* id) noexcept { return indexOf (id) >= 0; }
} // namespace tv::ParamIds
