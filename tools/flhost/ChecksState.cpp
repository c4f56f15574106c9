// The state chunk through the host's stream: saving, a round trip into a
// fresh instance, and every kind of damaged chunk, which must change nothing.

#include "Checks.h"

#include <cstring>
#include <random>

namespace flhost
{
namespace
{
std::vector<uint8_t> header (uint32_t magic, uint32_t length)
{
    std::vector<uint8_t> h (8);
    std::memcpy (h.data(), &magic, 4);
    std::memcpy (h.data() + 4, &length, 4);
    return h;
}

// In little-endian memory this number reads N, V, L, T, which is why a saved chunk is compared
// with "NVLT" and "TLVN" serves as a wrong magic.
constexpr uint32_t magic = 0x544C564E; // TLVN, T most significant

} // namespace

void checkStateChunk (Context& c)
{
    auto& r = c.report;
    r.section ("state chunk");

    FakeFlHost host;
    Instance a (c.library, host);
    Instance b (c.library, host);
    if (! r.check (a.valid() && b.valid(), "two instances for the state"))
        return;

    MemoryStream saved;
    // The last argument picks the direction: 1 saves, 0 loads. The table is called directly here
    // because the stream's own write count is checked below.
    a.table().saveOrLoadState (a.object, saved.stream(), 1);
    const auto chunk = saved.bytes;
    uint32_t declared = 0;
    if (chunk.size() >= 8)
        std::memcpy (&declared, chunk.data() + 4, 4);

    r.check (chunk.size() > 16 && std::memcmp (chunk.data(), "NVLT", 4) == 0, "a saved chunk starts with the bytes N, V, L, T");
    r.check (declared == chunk.size() - 8 && saved.writes == 2, "its length field counts the state after the header; header and state in two writes");
    r.check (a.save() == chunk, "saving twice gives the same chunk");

    b.load (chunk);
    c.library.pump (20);
    r.check (b.save() == chunk, "a fresh instance that loads the chunk saves it back byte for byte");

    // Every refused chunk leaves the state exactly as it was.
    const auto before = b.save();
    int refused = 0, changed = 0;
    // Attempts are counted across all kinds, and the state is saved and compared only after each
    // 64th. A change made by attempt 65 would show at 128 or in the comparison after the loops,
    // since nothing reloads the good state in between.
    auto tryChunk = [&] (MemoryStream& stream, const char* kind)
    {
        b.load (stream);
        ++refused;
        r.tried (kind);
        if (refused % 64 == 0 && b.save() != before)
            ++changed;
    };
    auto tryBytes = [&] (std::vector<uint8_t> bytes, const char* kind)
    {
        MemoryStream stream (std::move (bytes));
        tryChunk (stream, kind);
    };

    // The fixed seed repeats the same sizes, bytes and, further down, bit flips on every run, so a
    // failure can be reproduced. An added or removed draw shifts everything after it.
    std::mt19937 random (20240613);
    for (int i = 0; i < 300; ++i)
    {
        std::vector<uint8_t> bytes ((size_t) (random() % 3000));
        for (auto& byte : bytes)
            byte = (uint8_t) random();
        if (i % 3 == 0 && bytes.size() >= 8) // random bytes behind a good magic
            std::memcpy (bytes.data(), &magic, 4);
        tryBytes (bytes, "chunk: random bytes");
    }

    // The cuts stop one byte short of the full chunk, which would be valid. Below 8 bytes the
    // header itself is incomplete; from 8 on it claims more state than follows.
    for (size_t cut = 0; cut < chunk.size(); ++cut)
        tryBytes (std::vector<uint8_t> (chunk.begin(), chunk.begin() + (long) cut), "chunk: truncated");

    // The real state follows each claim, so only the length is wrong: a little too long, exactly
    // 64 MiB (0x4000000), one byte above that, and the largest signed and unsigned 32-bit values.
    for (uint32_t claim : { declared + 1, declared + 1000, 0x4000000u, 0x4000001u, 0x7fffffffu, 0xffffffffu })
    {
        auto bytes = header (magic, claim);
        bytes.insert (bytes.end(), chunk.begin() + 8, chunk.end());
        tryBytes (bytes, "chunk: length beyond the stream or above 64 MiB");
    }

    {
        auto reversed = chunk;
        std::memcpy (reversed.data(), "TLVN", 4);
        tryBytes (reversed, "chunk: wrong magic");
        auto zeroMagic = chunk;
        std::memset (zeroMagic.data(), 0, 4);
        tryBytes (zeroMagic, "chunk: wrong magic");
    }

    // The stream still delivers the bytes and their count, so the answer alone tells of the
    // failure. Since 1 is not negative, a test for negative codes only would miss it.
    for (int32_t answer : { 1, (int32_t) 0x80004005, -1 })
    {
        MemoryStream failing (chunk);
        failing.readAnswer = answer;
        tryChunk (failing, "chunk: Read answers an error");
    }

    {
        MemoryStream shortReads (chunk);
        shortReads.readLimit = 5;
        tryChunk (shortReads, "chunk: short reads");
        MemoryStream shortBody (chunk);
        shortBody.readLimit = 8;
        tryChunk (shortBody, "chunk: short reads");
        MemoryStream overReporting (chunk);
        overReporting.overReport = 1;
        tryChunk (overReporting, "chunk: Read reports more than asked");
    }

    r.check (b.save() == before && changed == 0, std::to_string (refused) + " refused chunks leave the state unchanged");

    // A 64 MiB claim under a memory cap: the allocation fails, nothing escapes.
#if defined(_WIN32)
    r.skip ("a 64 MiB chunk under a memory cap: the cap is an address-space rlimit, which Windows lacks");
#else
    {
        // The cap ends with this block, before the state is saved again for the comparison.
        const MemoryCap cap (40LL * 1024 * 1024);
        for (int i = 0; i < 3; ++i)
        {
            MemoryStream huge (header (magic, 0x4000000u));
            b.load (huge);
            r.tried ("chunk: 64 MiB under a memory cap");
        }
    }
    r.check (b.save() == before, "a 64 MiB chunk under a 40 MiB memory cap is refused; the host survives, the state is unchanged");
#endif

    // Damaged state bytes behind a good header reach the processor: it may
    // refuse them or restore a valid state, but it never faults.
    std::vector<float> out;
    for (int i = 0; i < 400; ++i)
    {
        auto bytes = chunk;
        // Runs 1 to 4 times, and offsets start at 8, so the header stays good. Each round damages
        // a new copy of the chunk, so flips do not pile up in the bytes.
        for (int flips = 1 + (int) (random() % 4); --flips >= 0;)
            bytes[8 + random() % (bytes.size() - 8)] ^= (uint8_t) (1u << (random() % 8));
        b.load (bytes);
        r.tried ("chunk: bit flips in the state");
    }
    c.library.pump (50);
    b.render (out, 512);
    r.check (peakOf (out) == peakOf (out) && ! b.save().empty(), "after 400 damaged states the instance saves and renders finite");

    // A valid chunk of an empty state passes an empty block: nothing changes.
    b.load (chunk);
    // The reference is saved afresh, so the next comparison concerns the empty chunk alone.
    const auto restored = b.save();
    b.load (header (magic, 0));
    r.tried ("chunk: empty state");
    r.check (b.save() == restored, "a chunk with length 0 changes nothing");

    // Null streams.
    b.table().saveOrLoadState (b.object, nullptr, 0);
    b.table().saveOrLoadState (b.object, nullptr, 1);
    r.tried ("null pointer: stream", 2);
    r.check (b.save() == restored, "a null stream, for saving and loading, does nothing");
}
} // namespace flhost
