/*
 * Frames the processor's state as a header of magic and length followed by the raw bytes, and
 * reads it back. Both directions go through readStream and writeStream, which hide whether the
 * stream is a COM object or a table of functions. Reading checks the header, the magic and the
 * length in that order before it allocates, and fills a local block that reaches the caller only
 * once complete.
 */
#include "fl/FlStateChunk.h"

#if defined(_WIN32)
 #include <objidl.h>
#endif

#include <new>

namespace fl
{
namespace
{
// Shifts instead of copying memory, so the bytes are the same on any CPU: 0x01020304 becomes 04 03
// 02 01.
void putLittleEndian (uint8_t* bytes, uint32_t value) noexcept
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = (uint8_t) (value >> (8 * i));
}
} // namespace

int32_t readStream (Stream* stream, void* buffer, uint32_t byteCount, uint32_t* bytesRead)
{
#if defined(_WIN32)
    // ULONG is unsigned long, a different type from uint32_t, so bytesRead cannot be passed to
    // Read directly.
    ULONG done = 0;
    const auto result = stream->Read (buffer, byteCount, &done);
    *bytesRead = (uint32_t) done;
    return (int32_t) result;
#else
    return stream->table->Read (stream, buffer, byteCount, bytesRead);
#endif
}

int32_t writeStream (Stream* stream, const void* buffer, uint32_t byteCount, uint32_t* bytesWritten)
{
#if defined(_WIN32)
    ULONG done = 0;
    const auto result = stream->Write (buffer, byteCount, &done);
    *bytesWritten = (uint32_t) done;
    return (int32_t) result;
#else
    return stream->table->Write (stream, buffer, byteCount, bytesWritten);
#endif
}

void writeStateChunk (Stream* stream, const juce::MemoryBlock& state)
{
    if (stream == nullptr)
        return;

    uint8_t header[sizeof (StateChunkHeader)];
    putLittleEndian (header, stateChunkMagic);
    putLittleEndian (header + 4, (uint32_t) state.getSize());

    uint32_t done = 0;
    writeStream (stream, header, sizeof (header), &done);

    if (state.getSize() > 0)
    {
        done = 0;
        writeStream (stream, state.getData(), (uint32_t) state.getSize(), &done);
    }
}

bool readStateChunk (Stream* stream, juce::MemoryBlock& out) noexcept
{
    if (stream == nullptr)
        return false;

    uint8_t header[sizeof (StateChunkHeader)] = {};
    uint32_t done = 0;

    // A short read answers 0 as well (or S_FALSE on Windows): only the count
    // tells that the header is whole.
    if (readStream (stream, header, sizeof (header), &done) != 0 || done != sizeof (header))
        return false;

    if (juce::ByteOrder::littleEndianInt (header) != stateChunkMagic)
        return false;

    const auto length = juce::ByteOrder::littleEndianInt (header + 4);
    // Bounds what setSize can be asked for below: 0x4000000 passes, 0x4000001 is refused.
    if (length > maxStateChunkLength)
        return false;

    // The allocation may fail (a host under memory pressure, 64 MiB at most):
    // that is a refused chunk, never an exception into the host.
    try
    {
        juce::MemoryBlock state;

        if (length > 0)
        {
            // Left uninitialised: either Read fills every byte or the block is discarded.
            state.setSize (length, false);
            done = 0;

            if (readStream (stream, state.getData(), length, &done) != 0 || done != length)
                return false;
        }

        out.swapWith (state);
        return true;
    }
    catch (...)
    {
        return false;
    }
}
} // namespace fl
