// The state chunk codec over a stream stand-in: what is written, and which
// chunks are read back.

#include "fl/FlStateChunk.h"
#include "flhost/FakeFlHost.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Builds a header of magic and length, followed by stateBytes filler bytes. The two sizes are
// separate so that a chunk can claim more or less state than it holds. memcpy writes the numbers
// in the machine's byte order.
std::vector<uint8_t> chunkBytes (uint32_t magic, uint32_t length, size_t stateBytes)
{
    std::vector<uint8_t> bytes (8 + stateBytes, 0x5a);
    std::memcpy (bytes.data(), &magic, 4);
    std::memcpy (bytes.data() + 4, &length, 4);
    return bytes;
}
} // namespace

TEST (FlStateChunk, SavedChunkIsMagicLengthAndState)
{
    flhost::MemoryStream stream;
    juce::MemoryBlock state ("abcdef", 6);
    fl::writeStateChunk (stream.stream(), state);

    // The length 6 is stored with its lowest byte first. The two writes are the 8-byte header and
    // the state.
    const std::vector<uint8_t> expected { 'N', 'V', 'L', 'T', 6, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f' };
    EXPECT_EQ (stream.bytes, expected);
    EXPECT_EQ (stream.writes, 2);

    flhost::MemoryStream empty;
    fl::writeStateChunk (empty.stream(), {});
    EXPECT_EQ (empty.bytes.size(), 8u);
    EXPECT_EQ (empty.writes, 1) << "an empty state writes the header only";
}

TEST (FlStateChunk, ReadsOnlyChunksThatPassEveryCheck)
{
    const uint32_t magic = fl::stateChunkMagic;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
        size_t stateSize;
    };
    // Several cases sit right at an edge: 101 claimed over 100 present is one byte short, and 7
    // bytes are one less than a header. A chunk with 50 bytes of state and a length of 10 is
    // accepted and gives 10.
    std::vector<Case> cases = {
        { "a whole chunk", chunkBytes (magic, 100, 100), true, 100 },
        { "length 0", chunkBytes (magic, 0, 0), true, 0 },
        { "more bytes after the state are left alone", chunkBytes (magic, 10, 50), true, 10 },
        { "magic in the other byte order (T, L, V, N)", chunkBytes (0x4E564C54, 100, 100), false, 0 },
        { "state shorter than its length", chunkBytes (magic, 101, 100), false, 0 },
        { "header cut short", std::vector<uint8_t> (7, 'N'), false, 0 },
        { "nothing at all", {}, false, 0 },
        { "length above 64 MiB", chunkBytes (magic, fl::maxStateChunkLength + 1, 16), false, 0 },
        { "length 0xffffffff", chunkBytes (magic, 0xffffffffu, 16), false, 0 },
    };

    for (auto& c : cases)
    {
        flhost::MemoryStream stream (c.bytes);
        // Filled beforehand so that a refusal that cleared or resized the block would be noticed.
        juce::MemoryBlock out ("keep", 4);
        EXPECT_EQ (fl::readStateChunk (stream.stream(), out), c.accepted) << c.what;
        if (c.accepted)
            EXPECT_EQ (out.getSize(), c.stateSize) << c.what;
        else
            EXPECT_EQ (out, juce::MemoryBlock ("keep", 4)) << c.what << ": a refused chunk leaves the block alone";
    }
}

TEST (FlStateChunk, AnOversizedLengthIsRefusedBeforeAnyStateIsRead)
{
    flhost::MemoryStream stream (chunkBytes (fl::stateChunkMagic, fl::maxStateChunkLength + 1, 64));
    juce::MemoryBlock out;
    EXPECT_FALSE (fl::readStateChunk (stream.stream(), out));
    // The one read is the header's; a second would mean that the state was asked for.
    EXPECT_EQ (stream.reads, 1);
}

TEST (FlStateChunk, ExactlySixtyFourMiBIsAccepted)
{
    // This is the largest length that passes; one more is refused in the tests above. The chunk
    // takes 64 MiB plus the 8-byte header in memory.
    flhost::MemoryStream stream (chunkBytes (fl::stateChunkMagic, fl::maxStateChunkLength, fl::maxStateChunkLength));
    juce::MemoryBlock out;
    EXPECT_TRUE (fl::readStateChunk (stream.stream(), out));
    EXPECT_EQ (out.getSize(), (size_t) fl::maxStateChunkLength);
}

TEST (FlStateChunk, TheStreamsAnswerAndCountBothDecide)
{
    const auto bytes = chunkBytes (fl::stateChunkMagic, 32, 32);

    struct Case
    {
        const char* what;
        int32_t answer;
        uint32_t limit, overReport;
    };
    // Each case spoils one thing about an otherwise whole chunk. The answer has to be 0 and the
    // count has to equal the request, so 1 is refused although COM counts it as success, and so is
    // a count that is too high.
    const Case cases[] = {
        { "Read fails", (int32_t) 0x80004005, UINT32_MAX, 0 },
        { "Read answers S_FALSE for a whole read", 1, UINT32_MAX, 0 },
        { "a short read answering 0", 0, 8, 0 },
        { "a count beyond what was asked", 0, UINT32_MAX, 1 },
    };

    for (const auto& c : cases)
    {
        flhost::MemoryStream stream (bytes);
        stream.readAnswer = c.answer;
        stream.readLimit = c.limit;
        stream.overReport = c.overReport;
        juce::MemoryBlock out;
        EXPECT_FALSE (fl::readStateChunk (stream.stream(), out)) << c.what;
    }

    juce::MemoryBlock out;
    // Without a stream, reading reports failure and writing must simply return.
    EXPECT_FALSE (fl::readStateChunk (nullptr, out));
    fl::writeStateChunk (nullptr, juce::MemoryBlock (4));
}
