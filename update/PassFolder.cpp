#include "update/PassFolder.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

namespace tv
{
PassLock::~PassLock()
{
    release();
}

#if JUCE_WINDOWS

bool PassLock::create (const juce::File& file)
{
    release();

    if (file.exists())
        return false;

    return takeOver (file);
}

bool PassLock::takeOver (const juce::File& file)
{
    release();
    stream = std::make_unique<juce::FileOutputStream> (file);

    if (stream->openedOk())
        return true;

    stream.reset();
    return false;
}

void PassLock::release()
{
    stream.reset();
}

#else

namespace
{
/** Opens path (not through a symbolic link, never inherited by the
    installer's process) and holds it, or returns -1. */
int openHeld (const juce::File& file, int extraFlags)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | extraFlags, 0600);

    if (fd < 0)
        return -1;

    if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        return fd;

    ::close (fd);
    return -1;
}
} // namespace

bool PassLock::create (const juce::File& file)
{
    release();

    // Made and held under a name nobody looks at, then renamed: between
    // making a file and holding it, another pass could take it for stale.
    const auto fresh = file.getSiblingFile (file.getFileName() + ".new");
    fd = openHeld (fresh, O_CREAT | O_EXCL);

    if (fd < 0)
        return false;

    // A hard link, unlike a rename, never replaces a file already there
    // (another pass's held lock).
    const bool linked = ::link (fresh.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0;
    fresh.deleteFile();

    if (! linked)
        release();

    return linked;
}

bool PassLock::takeOver (const juce::File& file)
{
    release();
    fd = openHeld (file, 0);
    return fd >= 0;
}

void PassLock::release()
{
    if (fd >= 0)
        ::close (fd);

    fd = -1;
}

#endif

PassFolder::PassFolder (const juce::File& base)
{
    if (base.createDirectory().failed())
        return;

    // Making a folder fails when the name already exists, so a name that
    // another pass took in the meantime is never shared.
    for (int attempt = 0; attempt < 8 && folder == juce::File(); ++attempt)
    {
        const auto candidate = base.getChildFile ("pass-" + juce::Uuid().toString());

        if (candidate.exists() || candidate.createDirectory().failed())
            continue;

        if (lock.create (candidate.getChildFile (lockFileName)))
            folder = candidate;
        else
            candidate.deleteRecursively();
    }
}

PassFolder::~PassFolder()
{
    if (folder == juce::File())
        return;

   #if JUCE_WINDOWS
    lock.release(); // a held file cannot be deleted there
   #endif
    folder.deleteRecursively();
}

juce::File PassFolder::baseFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("TALVEREN-update");
}

void PassFolder::removeStale (const juce::File& base, juce::Time now, const std::function<bool()>& shouldStop)
{
    const auto dayAgo = now - juce::RelativeTime::days (1.0);

    for (const auto& candidate : base.findChildFiles (juce::File::findDirectories, false, "pass-*",
                                                      juce::File::FollowSymlinks::no))
    {
        if (shouldStop())
            return;

        if (candidate.isSymbolicLink())
            continue;

        const auto lockFile = candidate.getChildFile (lockFileName);
        PassLock probe;

        if (lockFile.existsAsFile() || lockFile.isSymbolicLink())
        {
            if (! probe.takeOver (lockFile))
                continue; // a live pass, in this process or another
        }
        else if (candidate.getLastModificationTime() > dayAgo)
        {
            continue;
        }

       #if JUCE_WINDOWS
        probe.release();
       #endif
        candidate.deleteRecursively();
    }
}
} // namespace tv
