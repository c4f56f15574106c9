#pragma once

#include "fl/FlHostInterface.h"

#include <juce_core/juce_core.h>

namespace fl
{
/** The 8 bytes before the processor's state in the chunk the host stores,
    both fields little-endian. */
struct StateChunkHeader
{
    uint32_t magic;  ///< stateChunkMagic: the bytes read N, V, L, T
    uint32_t length; ///< bytes of state that follow, at most maxStateChunkLength
};

static_assert (sizeof (StateChunkHeader) == 8);

/** The characters TLVN as one number, T in the most significant byte. */
constexpr uint32_t stateChunkMagic = ((uint32_t) 'T' << 24) | ((uint32_t) 'L' << 16) | ((uint32_t) 'V' << 8) | (uint32_t) 'N';

/** The largest state a chunk may declare: 64 MiB. */
constexpr uint32_t maxStateChunkLength = 0x4000000;

/** The stream's Read, whichever stream type the platform has: answers 0 on
    success and reports the bytes read, which may be fewer than asked. */
int32_t readStream (Stream* stream, void* buffer, uint32_t byteCount, uint32_t* bytesRead);

/** The stream's Write, the same way. */
int32_t writeStream (Stream* stream, const void* buffer, uint32_t byteCount, uint32_t* bytesWritten);

/** Writes the header and then the state (when not empty). What the stream
    answers is not looked at: a failed save has no one to report to. A null
    stream writes nothing. Host thread. */
void writeStateChunk (Stream* stream, const juce::MemoryBlock& state);

/** Reads one chunk: a header that reads back whole with the magic, a length
    of at most 64 MiB, and a state that reads back whole in one Read. Only
    then is out replaced and true returned; on every other outcome (also a
    failed allocation) out is untouched and the answer false. Never throws.
    Host thread. */
bool readStateChunk (Stream* stream, juce::MemoryBlock& out) noexcept;
} // namespace fl
