#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace tv
{
/** An exclusive hold on one file, which the system drops when the process
    ends however it ends: a crashed or killed pass leaves a lock that the
    next pass can take. Two holders in one process exclude each other as
    two processes do. Not thread-safe; one thread uses one lock. */
class PassLock
{
public:
    PassLock() = default;
    ~PassLock();

    /** Creates file, which must not exist yet, already held: no other
        process ever finds it there without its holder. */
    bool create (const juce::File& file);

    /** Takes the hold of an existing file when nobody has it; false when
        someone does (or the file cannot be opened). */
    bool takeOver (const juce::File& file);

    void release();

private:
   #if JUCE_WINDOWS
    // Windows refuses a second write handle (and the file's deletion) while
    // this one, opened to share reading only, is open.
    std::unique_ptr<juce::FileOutputStream> stream;
   #else
    int fd = -1; // held with flock, which belongs to this open file
   #endif

    JUCE_DECLARE_NON_COPYABLE (PassLock)
};

/** The folder of one install pass, "pass-<uuid>" inside "TALVEREN-update"
    in the temporary folder, held through its lock file for as long as
    the pass lives and removed when it ends. Two instances (or both plug-in
    builds) may update at the same moment, so no pass ever reuses, empties
    or appends to another pass's files. Updater thread. */
class PassFolder
{
public:
    /** Makes a new pass folder in base (created when missing) and holds
        its lock; folder stays a non-existent File when that fails. */
    explicit PassFolder (const juce::File& base);
    ~PassFolder();

    /** "TALVEREN-update" in the temporary folder. */
    static juce::File baseFolder();

    /** Removes the pass folders in base that no live pass holds: those
        whose lock file can be taken (its pass ended without cleaning up,
        as a killed host leaves it), and those without a lock file, which
        a pass makes only in the moment between making its folder and its
        lock, once they are older than a day. A held lock is never
        touched. shouldStop is asked between folders. */
    static void removeStale (const juce::File& base, juce::Time now, const std::function<bool()>& shouldStop);

    /** The lock file inside every pass folder. */
    static constexpr const char* lockFileName = "pass.lock";

    juce::File folder;

private:
    PassLock lock;

    JUCE_DECLARE_NON_COPYABLE (PassFolder)
};
} // namespace tv
