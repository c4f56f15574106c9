#include "update/PackageUnpacker.h"

namespace tv
{
namespace
{
/** True when f or a folder between it and root is a symbolic link. */
bool linksOnTheWay (juce::File f, const juce::File& root)
{
    for (; f != root && f.isAChildOf (root); f = f.getParentDirectory())
        if (f.isSymbolicLink())
            return true;

    return false;
}
} // namespace

bool PackageUnpacker::unpack (const juce::MemoryBlock& bytes, const juce::File& folder,
                              const std::function<bool()>& shouldStop)
{
    juce::ZipFile zip (new juce::MemoryInputStream (bytes, false), true);

    if (zip.getNumEntries() == 0)
        return false;

    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (zip.getEntry (i)->isSymbolicLink)
            return false;

    if (folder.exists() || ! folder.createDirectory())
        return false;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        if (shouldStop())
            return false;

        if (zip.uncompressEntry (i, folder, juce::ZipFile::OverwriteFiles::yes,
                                 juce::ZipFile::FollowSymlinks::no).failed())
            return false;
    }

    return true;
}

juce::File PackageUnpacker::findInstaller (const juce::File& folder)
{
    const auto found = folder.findChildFiles (juce::File::findFiles, true, "*.exe",
                                              juce::File::FollowSymlinks::no);

    if (found.isEmpty())
        return {};

    const auto& first = found.getReference (0);

    if (! first.isAChildOf (folder) || linksOnTheWay (first, folder) || ! first.existsAsFile())
        return {};

    return first;
}
} // namespace tv
