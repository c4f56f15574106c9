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
        Entries are written in pieces of a megabyte, and shouldStop is asked
        before each; a stop fails the unpack. Updater thread. */
    static bool unpack (const juce::MemoryBlock& bytes, const juce::File& folder,
                        const std::function<bool()>& shouldStop);

    /** The first "*.exe" file the search of folder and its subfolders
        returns, accepted only as a regular file (no symbolic link on the
        way) inside folder; a non-existent File when there is none.
        Updater thread. */
    static juce::File findInstaller (const juce::File& folder);

    /** Copies source over target in pieces of a megabyte, asking
        shouldStop before each; on a stop or any failure target is deleted
        and the result is false. Updater thread. */
    static bool copyFile (const juce::File& source, const juce::File& target,
                          const std::function<bool()>& shouldStop);

private:
    static constexpr int pieceBytes = 1 << 20;

    static bool unpackEntry (juce::ZipFile& zip, int index, const juce::File& folder,
                             const std::function<bool()>& shouldStop);
};
} // namespace tv
