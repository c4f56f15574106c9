// The note block of host message 17: header, records, rounding to host ticks.

#include "fl/FlHostInterface.h"
#include "fl/PianoRollNoteBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Copies the record out of the byte vector because a byte buffer promises no alignment for the
// struct. There is no bounds check, so i must be below the number of records in the block.
fl::PianoRollNoteRecord recordAt (const std::vector<uint8_t>& block, size_t i)
{
    fl::PianoRollNoteRecord r {};
    std::memcpy (&r, block.data() + sizeof (fl::PianoRollNoteBlockHeader) + i * sizeof (r), sizeof (r));
    return r;
}

// The velocity is fixed at 0.75, which the records test expects to find again in each record.
tv::NoteEv note (double start, double length, int pitch, bool bass = false, bool melody = false)
{
    tv::NoteEv n;
    n.start = start;
    n.length = length;
    n.note = pitch;
    n.velocity = 0.75f;
    n.isBass = bass;
    n.isMelody = melody;
    return n;
}
} // namespace

TEST (PianoRollNoteBlock, AnEmptyListIsAHeaderAndThirtyTwoZeroBytes)
{
    const auto block = fl::makePianoRollNoteBlock ({}, 96);
    ASSERT_EQ (block.size(), 52u);

    fl::PianoRollNoteBlockHeader h {};
    std::memcpy (&h, block.data(), sizeof (h));
    EXPECT_EQ (h.one1, 1);
    EXPECT_EQ (h.one2, 1);
    EXPECT_EQ (h.minusOne1, -1);
    EXPECT_EQ (h.minusOne2, -1);
    EXPECT_EQ (h.noteCount, 0);
    // Bytes 0 to 19 are the header, so 20 + 32 = 52 covers the rest of the block.
    for (size_t i = 20; i < 52; ++i)
        EXPECT_EQ (block[i], 0);
}

TEST (PianoRollNoteBlock, RecordsInHostTicksWithTheirColours)
{
    struct Case
    {
        tv::NoteEv n;
        int ppq;
        int32_t position, length;
        int16_t colour;
    };
    // Start and length times ppq give ticks: 2.0 × 96 = 192 and 0.5 × 96 = 48. A length of 0.001 ×
    // 96 = 0.096 would round to 0.
    const Case cases[] = {
        { note (0.5, 1.0, 60), 96, 48, 96, 0 },
        { note (0.0, 0.001, 61), 96, 0, 1, 0 },     // shorter than a tick: one tick
        { note (0.1875, 0.25, 62), 24, 5, 6, 0 },   // 4.5 ticks: halves away from zero
        { note (1.0, 1.0, 36, true), 96, 96, 96, 3 },
        { note (2.0, 0.5, 72, true, true), 96, 192, 48, 5 }, // melody wins over bass
        { note (3.0, 0.5, 74, false, true), 960, 2880, 480, 5 },
    };

    for (const auto& c : cases)
    {
        const auto block = fl::makePianoRollNoteBlock ({ c.n }, c.ppq);
        // Asserted before recordAt, which would otherwise read past the end of a short block.
        ASSERT_EQ (block.size(), fl::pianoRollNoteBlockSize (1));
        const auto r = recordAt (block, 0);
        EXPECT_EQ (r.position, c.position) << c.n.start << " at " << c.ppq;
        EXPECT_EQ (r.length, c.length) << c.n.length << " at " << c.ppq;
        EXPECT_EQ (r.colour, c.colour);
        EXPECT_EQ (r.note, c.n.note);
        EXPECT_EQ (r.zero, 0);
        EXPECT_FLOAT_EQ (r.velocity, 0.75f);
        for (auto b : r.padding)
            EXPECT_EQ (b, 0);
    }
}

TEST (PianoRollNoteBlock, TicksStayInsideInt32)
{
    EXPECT_EQ (fl::hostTicks (std::numeric_limits<double>::quiet_NaN(), 96), 0);
    // Converting a double outside the int32 range is undefined, so the limits have to be applied
    // before the conversion.
    EXPECT_EQ (fl::hostTicks (1.0e300, 96), std::numeric_limits<int32_t>::max());
    EXPECT_EQ (fl::hostTicks (-1.0e300, 96), std::numeric_limits<int32_t>::min());
    // Negative halves also go away from zero: -0.5 ticks becomes -1, not 0.
    EXPECT_EQ (fl::hostTicks (-0.5 / 96.0, 96), -1);
}
