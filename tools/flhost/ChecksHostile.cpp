// Hostile input through the table: NaN and huge message and voice values,
// null pointers wherever a pointer is taken, unknown message ids and the
// table's unnamed slots. The host must survive and the output stay finite.

#include "Checks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace flhost
{
namespace
{
/** Renders a few blocks; false when any sample is not finite or a render
    did not report its frames. */
bool rendersFinite (Instance& in, int blocks = 4)
{
    // The buffer is reused for all blocks, and the first bad block ends the test.
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        if (in.render (out, 512) != 512)
            return false;
        // A NaN peak fails the comparison with itself. The limit of 4.0 catches infinity and also
        // finite output that has run away.
        const float p = peakOf (out);
        if (p != p || p >= 4.0f)
            return false;
    }
    return true;
}

/** Any slot called as if it took four more pointer-size arguments, as a
    host that disagreed about it would. */
using AnySlot = intptr_t (*) (fl::PluginObject*, intptr_t, intptr_t, intptr_t, intptr_t);

// Finds the slot by its position, counting pointer-size entries from the start of the table: with
// 8-byte pointers slot 13 is at byte 104. The pointer is copied as bytes because the slot's
// declared type differs from AnySlot. Nothing checks the range, so the caller must pass a slot the
// table has.
AnySlot slotAt (const fl::PluginTable& table, int slot)
{
    AnySlot f = nullptr;
    std::memcpy (&f, reinterpret_cast<const uint8_t*> (&table) + (size_t) slot * sizeof (void*), sizeof (f));
    return f;
}
} // namespace

// A single instance takes all the groups of bad input in turn, so damage left by one group can
// also show in a later one. The broken hosts near the end get instances of their own.
void checkHostileInput (Context& c)
{
    auto& r = c.report;
    r.section ("hostile input");

    FakeFlHost host;
    Instance in (c.library, host);
    if (! r.check (in.valid(), "instance for hostile input"))
        return;

    // Valid settings come first, so that the instance has something usable to hold on to when the
    // bad values arrive. The state saved next is the reference for the unknown ids.
    setTransport (in, 48000, 512, 96, 120.0);
    const auto stateBefore = in.save();

    // Message values: every handled message with values no host should send.
    const intptr_t values[] = { 0, -1, 1, 7999, 768001, 65537, -65536, (intptr_t) 0xffffffffLL, (intptr_t) 0x80000000LL,
                                (intptr_t) 0x100000200LL, std::numeric_limits<intptr_t>::max(), std::numeric_limits<intptr_t>::min() };
    const float floats[] = { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.0f, -0.0f, -250.0f,
                             1.0e-45f, 1.0e-30f, 3.4e38f };

    // Each of the four messages gets both lists, whether it expects an integer or the bits of a
    // float.
    for (uintptr_t id : { fl::pluginmsg::setBlockSizeMessage, fl::pluginmsg::setSampleRateMessage, fl::pluginmsg::setPlayingMessage,
                          fl::pluginmsg::setSamplesPerTickMessage })
    {
        // Some of these look harmless once cut to 32 bits: 0x100000200 becomes 512, and 0xffffffff
        // becomes -1. They exercise the difference between the full value and its lower half.
        for (auto v : values)
        {
            in.message (id, v);
            r.tried ("message value: huge, negative or zero");
        }
        for (auto f : floats)
        {
            in.message (id, floatMessageValue (f));
            r.tried ("message value: NaN, infinite, denormal or huge float");
        }
    }

    // 23 and 9601 lie just outside the accepted range of 24 to 9600; the others are far out or
    // negative.
    for (int32_t ticks : { 23, 9601, 0, -96, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max() })
    {
        int32_t record[3] = { -1, -1, ticks };
        in.message (fl::pluginmsg::setPpqMessage, reinterpret_cast<intptr_t> (record));
        r.tried ("message value: ppq out of range");
    }
    in.message (fl::pluginmsg::setPpqMessage, 0);
    r.tried ("null pointer: ppq record");
    // Leaves the transport stopped whatever the values above made of it.
    in.message (fl::pluginmsg::setPlayingMessage, 0);

    r.check (rendersFinite (in), "after every hostile message value the output is finite");

    // Unknown message ids answer 0 and change nothing.
    bool allZero = true;
    int unknown = 0;
    // Starts at 1 because message 0 is the editor's. The six handled ids are left out, so 293 of
    // the 299 are sent.
    for (uintptr_t id = 1; id < 300; ++id)
    {
        if (id == 3 || id == 4 || id == 12 || id == 14 || id == 20 || id == 50)
            continue;
        // Value 0 only: an id the plug-in does not know might be a pointer message elsewhere.
        allZero = allZero && in.message (id, 0, 0x1234) == 0;
        ++unknown;
    }
    // Ids beyond the small range, some with bits that change meaning if narrowed or read as
    // signed. The last one is -50 as an unsigned number, the negative of a handled id.
    for (uintptr_t id : { (uintptr_t) 1000, (uintptr_t) 0x7fffffff, (uintptr_t) 0x80000000u, (uintptr_t) 0xffffffffu,
                          std::numeric_limits<uintptr_t>::max(), std::numeric_limits<uintptr_t>::max() - 49 })
    {
        allZero = allZero && in.message (id, 12345) == 0;
        ++unknown;
    }
    r.tried ("unknown message id", unknown);
    // The reference was saved before the hostile message values, so equality shows that those left
    // the saved state alone as well.
    r.check (allZero && in.save() == stateBefore, std::to_string (unknown) + " unknown message ids answer 0 and change nothing");

    // Voice values: NaN, infinite and huge pitch and velocity.
    const float odd[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 3.4e38f, -3.4e38f, 1.0e9f, -1.0e9f, 1.5f, -0.2f, 0.0f };
    std::vector<intptr_t> handles;
    // Ten velocities by ten pitches give 100 voices; with the one below that is 101, well within
    // the 512 slots.
    for (float velocity : odd)
        for (float pitch : odd)
        {
            handles.push_back (in.startVoice (velocity, pitch, 7));
            r.tried ("voice value: NaN, infinite or huge pitch/velocity");
        }
    // A voice without a record is still expected to get a slot, so its handle must not be 0.
    handles.push_back (in.table().startVoice (in.object, nullptr, 8));
    r.tried ("null pointer: voice record");
    r.check (handles.back() != 0 && rendersFinite (in, 20), "voices with hostile pitch and velocity (and none) sound finite");

    // Handles that are not exactly a slot's address are ignored.
    const intptr_t good = handles.front();
    // Addresses beside and just past the start of a real slot, its negative, and the plug-in
    // object itself, which is a valid address but no slot. Accepting one would release or free a
    // voice that the count below still expects.
    for (intptr_t bad : { (intptr_t) 0, good + 1, good - 1, good + 4, good + 8, good + 12, -good, (intptr_t) 1,
                          (intptr_t) in.object, std::numeric_limits<intptr_t>::max() })
    {
        in.releaseVoice (bad);
        in.freeVoice (bad);
        r.tried ("voice handle: not a slot", 2);
    }
    // Forgets earlier calls, so the ended tags counted below come from this one render.
    host.clear();
    for (auto h : handles)
        in.releaseVoice (h);
    std::vector<float> out;
    in.render (out, 512);
    // All 101 voices must report here. One that a bad handle had ended before the clear would be
    // missing, and one ended twice would make the count too high.
    r.check (host.endedTags().size() == handles.size(), "after bad handles were ignored every real voice ends once");
    for (auto h : handles)
        in.freeVoice (h);

    // Null pointers in every pointer argument.
    {
        // Starts at a usable 512, so finding 0 afterwards shows that the call wrote it.
        int32_t length = 512;
        in.table().renderOutput (in.object, nullptr, &length);
        const bool nullBuffer = length == 0;
        std::vector<float> buffer (1024, 0.5f);
        in.table().renderOutput (in.object, buffer.data(), nullptr);
        // The length has to be set again, since the null-buffer call left it at 0.
        length = -5;
        in.table().renderOutput (in.object, buffer.data(), &length);
        const bool negative = length == 0;
        r.tried ("null pointer: render buffer or length", 2);
        r.tried ("render length: negative");
        r.check (nullBuffer && negative, "render: a null buffer or a negative length renders nothing and sets the length 0; a null length is ignored");

        in.table().clearNameBuffer (in.object, 1, 2, 3, nullptr);
        // Seven letters and a terminator: the check wants the first byte zero and the second still
        // x, so the slot may write one byte and not wipe the buffer.
        char name[8] = "xxxxxxx";
        in.table().clearNameBuffer (in.object, 1, 2, 3, name);
        in.table().renderVoiceOutput (in.object, 1, 2, nullptr);
        // A value other than 0, so that the zeroing can be seen.
        int32_t voiceLength = 99;
        const auto answer = in.table().renderVoiceOutput (in.object, 1, 2, &voiceLength);
        r.tried ("null pointer: name buffer, voice output length", 2);
        r.check (name[0] == 0 && name[1] == 'x' && voiceLength == 0 && answer == 0,
                 "slot 4 clears a name buffer, slot 13 zeroes its length; both ignore null pointers");

        r.check (in.message (fl::pluginmsg::showEditorMessage, 0) == 0 && in.object->editorWindow == 0, "closing an editor that is not open does nothing");
    }

    // The unnamed slots, called with junk arguments.
    int slotsCalled = 0;
    bool zeroAnswers = true;
    // Of slots 2 to 38, seven are passed over: 3, 4, 8 to 11 and 13, which leaves 30. Slots 4 and
    // 13 were called above with their proper arguments.
    for (int slot = 2; slot < 39; ++slot)
    {
        if (slot == 3 || slot == 4 || (slot >= 8 && slot <= 11) || slot == 13)
            continue;
        const auto answer = slotAt (in.table(), slot) (in.object, -1, 0x7fffffff, 12345, -98765);
        // The other slots are called too, but their result is not looked at.
        if (slot == 5 || slot == 6 || slot == 12 || slot == 18 || slot >= 20)
            zeroAnswers = zeroAnswers && answer == 0;
        ++slotsCalled;
    }
    r.tried ("unnamed table slot with junk arguments", slotsCalled);
    r.check (zeroAnswers && rendersFinite (in), std::to_string (slotsCalled) + " unnamed slots: those that answer give 0, nothing changes");

    // Hosts with a broken host object.
    {
        // These three stay in scope until the instances made on them have been used.
        fl::HostObject nullTable { nullptr };
        fl::HostTable emptyTable {};
        fl::HostObject emptyHost { &emptyTable };
        auto* a = c.library.create (nullptr, 1);
        auto* b = c.library.create (&nullTable, 2);
        auto* d = c.library.create (&emptyHost, 3);
        r.tried ("null pointer: host object, host table, dispatcher", 3);
        // A failed creation counts against the check here, because the loop below merely steps
        // over null objects.
        bool served = a != nullptr && b != nullptr && d != nullptr;
        for (auto* o : { a, b, d })
        {
            if (o == nullptr)
                continue;
            Instance x (o);
            x.message (fl::pluginmsg::setPlayingMessage, 1);
            const auto v = x.startVoice (0.9f, 6000.0f, 5);
            served = served && rendersFinite (x, 2);
            x.releaseVoice (v);
            // The answer -2 is the one an abi mismatch gives. Where the library has no test
            // export, this part counts as passed.
            served = served && rendersFinite (x, 2) && (c.library.insertPianoRoll == nullptr || c.library.insertPianoRoll (x.object) == -2);
        }
        r.check (served, "a null host, a host without a table or without a dispatcher: served as a mismatched host");
    }

    c.library.setExternalAppHandle (0);
    c.library.setExternalAppHandle (-1);
    r.check (in.save() != std::vector<uint8_t>(), "SetExternalAppHandle does nothing; the instance still saves");
}
} // namespace flhost

namespace flhost
{
// The caps sit in inner blocks around the single call under test. Reporting, strings and display
// queries allocate too, so they must run after the cap is lifted.
void checkUnderMemoryPressure (Context& c)
{
    auto& r = c.report;
    r.section ("under memory pressure");

#if defined(_WIN32)
    r.skip ("allocation failures: the cap is an address-space rlimit, which Windows lacks");
#else

    FakeFlHost host;
    Instance keep (c.library, host);
    if (! r.check (keep.valid(), "an instance that keeps JUCE running"))
        return;

    // Creation: an allocation that fails answers null, never an exception.
    std::vector<fl::PluginObject*> made;
    made.reserve (16);
    int refused = 0;
    // The room grows from nothing to 4 MiB, so that creation can fail at different depths.
    for (long long extra : { 0LL, 64LL << 10, 256LL << 10, 1LL << 20, 4LL << 20 })
    {
        fl::PluginObject* object = nullptr;
        {
            // Exhausting the allocator matters: memory it already holds free would otherwise
            // satisfy requests in spite of the limit.
            const MemoryCap cap (extra, true);
            object = c.library.create (host.hostObject(), 9);
        }
        r.tried ("CreatePlugInstance under a memory cap");
        if (object != nullptr)
            made.push_back (object);
        else
            ++refused;
    }
    // Objects created in spite of the cap are destroyed here, with memory available again.
    for (auto* object : made)
        Instance (object).destroy();
    // One refusal is enough, since the roomier caps may let creation succeed.
    r.check (refused > 0, "CreatePlugInstance under a memory cap answers null (" + std::to_string (refused) + " of 5), and the host goes on");

    // Rendering: a preparation that cannot allocate renders silence.
    setTransport (keep, 48000, 512, 96, 120.0);
    const auto voice = keep.startVoice (0.9f, 6000.0f, 1);
    // Sized for the larger block, 8192 frames of two samples, and allocated before the cap.
    std::vector<float> out (2 * 8192, 1.0f);
    int32_t length = 512;
    // This ordinary render prepares the instance for 48000 and 512. The new rate and block size
    // below then make the next render prepare again, which is where it needs memory.
    keep.table().renderOutput (keep.object, out.data(), &length);
    keep.message (fl::pluginmsg::setSampleRateMessage, 96000);
    keep.message (fl::pluginmsg::setBlockSizeMessage, 8192);
    // Filled with 1.0, so silence has to be written: samples left untouched would fail the test
    // for zeros.
    std::fill (out.begin(), out.end(), 1.0f);
    length = 8192;
    {
        const MemoryCap cap (0, true);
        keep.table().renderOutput (keep.object, out.data(), &length);
    }
    r.tried ("render under a memory cap");
    // Covers all 16384 samples, both of each frame.
    const bool silent = std::all_of (out.begin(), out.end(), [] (float s) { return s == 0.0f; });
    // Preparing again silences the synthesizer: a new note tells that it plays.
    const auto second = keep.startVoice (0.9f, 6400.0f, 2);
    // The same length as before, now without the cap, so the preparation that failed is tried
    // again.
    length = 8192;
    keep.table().renderOutput (keep.object, out.data(), &length);
    const float after = peakOf (out);
    // The peak must be a number and above 0.01, which tells a sounding note from mere absence of
    // errors.
    r.check (silent && length == 8192 && after == after && after > 0.01f,
             "a render whose preparation cannot allocate is silence; the next one prepares and sounds (" + std::string (silent ? "silent" : "not silent")
                 + ", " + std::to_string (length) + " frames, then peak " + std::to_string (after) + ")");
    keep.releaseVoice (voice);
    keep.releaseVoice (second);

    // The editor: one that cannot be made is not shown.
    const auto parent = c.display.createParentWindow (800, 600);
    {
        // The parent window already exists, so what fails for want of memory is the plug-in's
        // editor and not the test's own window.
        const MemoryCap cap (0, true);
        keep.message (fl::pluginmsg::showEditorMessage, (intptr_t) parent);
    }
    r.tried ("editor under a memory cap");
    const bool none = keep.object->editorWindow == 0 && c.display.query (parent).children == 0;
    // The same message to the same parent: the failed attempt must not have left anything that
    // blocks a later one.
    keep.message (fl::pluginmsg::showEditorMessage, (intptr_t) parent);
    c.library.pump (100);
    const bool opensLater = keep.object->editorWindow != 0;
    // Closed before the parent is destroyed, so the editor's window does not vanish along with it.
    keep.message (fl::pluginmsg::showEditorMessage, 0);
    c.library.pump (50);
    r.check (none && opensLater, "an editor that cannot be made when memory runs out shows none; it opens once memory is back");
    c.display.destroyWindow (parent);
#endif
}
} // namespace flhost
