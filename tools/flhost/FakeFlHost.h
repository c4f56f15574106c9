#pragma once

#include "fl/FlHostInterface.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace flhost
{
/** One hostDispatch call as the plug-in made it; for the piano-roll message
    the note block's bytes as they were during the call. */
struct DispatchCall
{
    intptr_t senderTag = 0;
    intptr_t messageId = 0;
    intptr_t index = 0;
    intptr_t value = 0;
    std::vector<uint8_t> noteBlock;
};

/** The host object handed to CreatePlugInstance: answers message 84 with
    abiAnswer, writes songPosition for message 36, copies note blocks of
    message 17, and records every call and every ended voice. Any thread. */
class FakeFlHost
{
public:
    FakeFlHost();

    fl::HostObject* hostObject() noexcept { return &object.base; }

    intptr_t abiAnswer = 1;
    double songPosition = 0.0;

    std::vector<DispatchCall> calls() const;
    std::vector<intptr_t> endedTags() const;
    /** Calls with this message id since the last clear. */
    int count (intptr_t messageId) const;
    void clear();

private:
    /** The host object the plug-in sees, with a way back to this host. */
    struct Object
    {
        fl::HostObject base;
        FakeFlHost* owner;
    };

    static intptr_t dispatch (fl::HostObject* host, intptr_t senderTag, intptr_t messageId, intptr_t index, intptr_t value);
    static intptr_t voiceEnded (fl::HostObject* host, intptr_t voiceTag, intptr_t one);

    fl::HostTable table {};
    Object object {};
    mutable std::mutex lock;
    std::vector<DispatchCall> recorded;
    std::vector<intptr_t> ended;
};

/** The state stream: a byte buffer behind a table with IStream's layout.
    Read can be made to fail or to deliver less than asked. */
class MemoryStream
{
public:
    explicit MemoryStream (std::vector<uint8_t> content = {});

#if defined(_WIN32)
    fl::Stream* stream() noexcept { return reinterpret_cast<fl::Stream*> (&object); }
#else
    fl::Stream* stream() noexcept { return &object.base; }
#endif

    std::vector<uint8_t> bytes;
    size_t readPosition = 0;
    /** What Read answers (0 = success). */
    int32_t readAnswer = 0;
    /** At most this many bytes per Read. */
    uint32_t readLimit = UINT32_MAX;
    /** Added to the count Read reports (a host that reports too much). */
    uint32_t overReport = 0;
    int reads = 0, writes = 0;

private:
#if defined(_WIN32)
    // fl::Stream is COM's IStream here. A COM object starts with a pointer
    // to its table, whose first five slots are IStream's, each taking the
    // object first (Windows x64 has one calling convention).
    struct StreamTable
    {
        int32_t (*QueryInterface) (fl::Stream* stream, const void* interfaceId, void** object);
        uint32_t (*AddRef) (fl::Stream* stream);
        uint32_t (*Release) (fl::Stream* stream);
        int32_t (*Read) (fl::Stream* stream, void* buffer, uint32_t byteCount, uint32_t* bytesRead);
        int32_t (*Write) (fl::Stream* stream, const void* buffer, uint32_t byteCount, uint32_t* bytesWritten);
    };

    struct Object
    {
        const StreamTable* table;
        MemoryStream* owner;
    };
#else
    using StreamTable = fl::StreamTable;

    struct Object
    {
        fl::Stream base;
        MemoryStream* owner;
    };
#endif

    static MemoryStream& of (fl::Stream* s) { return *reinterpret_cast<Object*> (s)->owner; }
    static int32_t queryInterface (fl::Stream*, const void*, void** out);
    static uint32_t addRef (fl::Stream*);
    static uint32_t release (fl::Stream*);
    static int32_t read (fl::Stream*, void* buffer, uint32_t count, uint32_t* done);
    static int32_t write (fl::Stream*, const void* buffer, uint32_t count, uint32_t* done);

    StreamTable table {};
    Object object {};
};
} // namespace flhost
