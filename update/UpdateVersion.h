#pragma once

#include <juce_core/juce_core.h>

namespace tv
{
/** Compares two version texts field by field: both are trimmed of white
    space and split at every "."; each field counts as the integer its
    leading digits (after an optional sign) spell, 0 when it has none or is
    missing. So "1.1.2" equals "1.1.2.0", "1.10" is newer than "1.9" and
    "1.1.3-beta" counts as "1.1.3".
    Returns -1 when a is older than b, 1 when newer, 0 when equal. Any thread. */
int compareVersions (const juce::String& a, const juce::String& b);

/** True for a version text the updater may put into a file name: digits
    and dots ("1", "1.2.10"), optionally followed by one "-" or "+" and a
    short suffix of letters, digits and dots ("1.1.3-beta", "2.0+rc.1"), at
    most 32 characters in all. A manifest's version is not covered by the
    package signature, so nothing else (spaces, quotes, "$", line breaks)
    gets through. Any thread. */
bool isAcceptableVersionText (const juce::String& version);
} // namespace tv
