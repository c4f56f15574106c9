/*
 * Plays the host's side of two interfaces, the host object and the state stream, each a table of
 * static functions. A callback that needs its C++ object casts the interface pointer it receives
 * back to the enclosing Object and follows the owner pointer. Host callbacks append to two lists
 * under a mutex, and the checks read copies of them; the stream has no lock. Tables, objects and
 * owners point into the same instance, so it must stay at its address while the plug-in holds a
 * pointer to it.
 */
#include "FakeFlHost.h"

#include <algorithm>
#include <cstring>

namespace flhost
{
FakeFlHost::FakeFlHost()
{
    table.hostDispatch = dispatch;
    table.hostVoiceEnded = voiceEnded;
    object.base.table = &table;
    object.owner = this;
}

intptr_t FakeFlHost::dispatch (fl::HostObject* host, intptr_t senderTag, intptr_t messageId, intptr_t index, intptr_t value)
{
    // The cast relies on base being the first member of Object, so that both share one address.
    auto& self = *reinterpret_cast<Object*> (host)->owner;
    DispatchCall call { senderTag, messageId, index, value, {} };
    intptr_t answer = 0;

    if (messageId == fl::hostmsg::abiCheckMessage)
    {
        answer = self.abiAnswer;
    }
    else if (messageId == fl::hostmsg::songPositionMessage && value != 0)
    {
        std::memcpy (reinterpret_cast<void*> (value), &self.songPosition, sizeof (double));
    }
    else if (messageId == fl::hostmsg::addPianoRollNotesMessage && value != 0)
    {
        // The block lives only during the call: copy what its header says.
        const auto* bytes = reinterpret_cast<const uint8_t*> (value);
        int32_t n = 0;
        std::memcpy (&n, bytes + 16, sizeof (n));
        // A count outside 0 to 999999 leaves the copy empty, and no size is computed from it; the
        // call is recorded all the same.
        if (n >= 0 && n < 1000000)
            call.noteBlock.assign (bytes, bytes + fl::pianoRollNoteBlockSize ((size_t) n));
    }

    const std::lock_guard<std::mutex> guard (self.lock);
    self.recorded.push_back (std::move (call));
    return answer;
}

intptr_t FakeFlHost::voiceEnded (fl::HostObject* host, intptr_t voiceTag, intptr_t one)
{
    auto& self = *reinterpret_cast<Object*> (host)->owner;
    const std::lock_guard<std::mutex> guard (self.lock);
    // A last argument other than 1 negates the tag, so tag 100 appears as -100 and fails a
    // comparison with the expected tags.
    self.ended.push_back (one == 1 ? voiceTag : -voiceTag);
    return 0;
}

std::vector<DispatchCall> FakeFlHost::calls() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return recorded;
}

std::vector<intptr_t> FakeFlHost::endedTags() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return ended;
}

int FakeFlHost::count (intptr_t messageId) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) std::count_if (recorded.begin(), recorded.end(), [messageId] (const DispatchCall& c) { return c.messageId == messageId; });
}

void FakeFlHost::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    recorded.clear();
    ended.clear();
}

//==============================================================================
MemoryStream::MemoryStream (std::vector<uint8_t> content)
    : bytes (std::move (content))
{
    table.QueryInterface = queryInterface;
    table.AddRef = addRef;
    table.Release = release;
    table.Read = read;
    table.Write = write;
#if defined(_WIN32)
    object.table = &table;
#else
    object.base.table = &table;
#endif
    object.owner = this;
}

int32_t MemoryStream::queryInterface (fl::Stream*, const void*, void** out)
{
    if (out != nullptr)
        *out = nullptr;
    return (int32_t) 0x80004002; // E_NOINTERFACE
}

// References are not counted: the stream belongs to the C++ scope that made it, and Release never
// deletes it.
uint32_t MemoryStream::addRef (fl::Stream*) { return 1; }
uint32_t MemoryStream::release (fl::Stream*) { return 1; }

int32_t MemoryStream::read (fl::Stream* s, void* buffer, uint32_t count, uint32_t* done)
{
    auto& self = of (s);
    ++self.reads;

    // A position past the end counts as the end; without the minimum the unsigned difference would
    // wrap to a huge count.
    const size_t available = self.bytes.size() - std::min (self.readPosition, self.bytes.size());
    const size_t n = std::min<size_t> ({ (size_t) count, available, (size_t) self.readLimit });

    if (n > 0)
        std::memcpy (buffer, self.bytes.data() + self.readPosition, n);

    self.readPosition += n;
    // Only the reported count is inflated: with overReport 1, a full read of 8 bytes reports 9
    // while the position moves by 8.
    if (done != nullptr)
        *done = (uint32_t) n + self.overReport;
    return self.readAnswer;
}

int32_t MemoryStream::write (fl::Stream* s, const void* buffer, uint32_t count, uint32_t* done)
{
    auto& self = of (s);
    ++self.writes;
    const auto* b = static_cast<const uint8_t*> (buffer);
    self.bytes.insert (self.bytes.end(), b, b + count);
    if (done != nullptr)
        *done = count;
    return 0;
}
} // namespace flhost
