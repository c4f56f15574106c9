#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

namespace vst3host
{
/** Prints one check's line ("ok" or "FAIL" and what was checked) and returns
    1 for a failure, 0 otherwise. */
inline int checkLine (bool ok, const juce::String& what)
{
    std::printf ("%s %s\n", ok ? "ok  " : "FAIL", what.toRawUTF8());
    std::fflush (stdout);
    return ok ? 0 : 1;
}
} // namespace vst3host
