#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tv
{
/** Unpacks a verified update package from memory and finds its installer. */
struct PackageUnpacker
{
    /** Unpacks the zip archive held in bytes into folder, which must not
        exist yet (it is created here). Fails, leaving whatever was written,
        when the archive has no entries, holds a symbolic-link entry (which
        would let the installer search reach outside the package), has an
        entry that would land outside folder, or cannot be written.
        shouldStop is asked between entries; a stop fails the unpack.
        Updater thread. */
    static bool unpack (const juce::MemoryBlock& bytes, const juce::File& folder,
                        const std::function<bool()>& shouldStop);

    /** The first "*.exe" file the search of folder and its subfolders
        returns, accepted only as a regular file (no symbolic link on the
        way) inside folder; a non-existent File when there is none.
        Updater thread. */
    static juce::File findInstaller (const juce::File& folder);
};
} // namespace tv
