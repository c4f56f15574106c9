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
        if (shouldStop() || ! unpackEntry (zip, i, folder, shouldStop))
            return false;
    }

    return true;
}

bool PackageUnpacker::unpackEntry (juce::ZipFile& zip, int index, const juce::File& folder,
                                   const std::function<bool()>& shouldStop)
{
    // JUCE's own entry unpacking writes a whole entry in one call, which
    // for the largest package's installer takes seconds with no way to
    // stop it, and ignores a full disk. This one writes in pieces and
    // checks each write; the checks on the name are the same.
   #if JUCE_WINDOWS
    const auto path = zip.getEntry (index)->filename;
   #else
    const auto path = zip.getEntry (index)->filename.replaceCharacter ('\\', '/');
   #endif

    if (path.isEmpty())
        return true;

    const auto target = folder.getChildFile (path);

    if (! target.isAChildOf (folder))
        return false;

    if (path.endsWithChar ('/') || path.endsWithChar ('\\'))
        return target.createDirectory().wasOk();

    // A later entry of the same name replaces the earlier one.
    if (target.exists() && (target.isDirectory() || ! target.deleteFile()))
        return false;

    if (linksOnTheWay (target.getParentDirectory(), folder) || target.getParentDirectory().createDirectory().failed())
        return false;

    const std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
    juce::FileOutputStream out (target, pieceBytes);

    if (in == nullptr || ! out.openedOk())
        return false;

    juce::HeapBlock<char> piece (pieceBytes);

    for (;;)
    {
        if (shouldStop())
            return false;

        const auto n = in->read (piece, pieceBytes);

        if (n < 0)
            return false;

        if (n == 0)
            break;

        if (! out.write (piece, (size_t) n))
            return false;
    }

    out.flush();
    return out.getStatus().wasOk() && in->isExhausted();
}

bool PackageUnpacker::copyFile (const juce::File& source, const juce::File& target,
                                const std::function<bool()>& shouldStop)
{
    bool copied = false;
    {
        juce::FileInputStream in (source);
        juce::FileOutputStream out (target, pieceBytes);

        if (in.openedOk() && out.openedOk() && out.setPosition (0) && out.truncate().wasOk())
        {
            juce::HeapBlock<char> piece (pieceBytes);
            copied = true;

            while (copied && ! in.isExhausted())
            {
                const auto n = in.read (piece, pieceBytes);
                copied = ! shouldStop() && n > 0 && out.write (piece, (size_t) n);
            }

            out.flush();
            copied = copied && out.getStatus().wasOk() && in.getStatus().wasOk();
        }
    }

    // Half an installer is never left where it could be started.
    if (! copied)
        target.deleteFile();

    return copied;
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
