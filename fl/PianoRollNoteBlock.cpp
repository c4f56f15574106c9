/*
 * Turns notes measured in beats into one contiguous byte block of header, records and zero tail,
 * with hostTicks converting each start and length to the host's tick grid.
 */
#include "fl/PianoRollNoteBlock.h"

#include "fl/FlHostInterface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace fl
{
int32_t hostTicks (double beats, int ppq) noexcept
{
    const double ticks = std::round (beats * ppq);

    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan (ticks))
        return 0;

    if (ticks <= (double) std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();

    if (ticks >= (double) std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();

    return (int32_t) ticks;
}

std::vector<uint8_t> makePianoRollNoteBlock (const std::vector<tv::NoteEv>& notes, int ppq)
{
    std::vector<uint8_t> block (pianoRollNoteBlockSize (notes.size()), 0);

    const PianoRollNoteBlockHeader header { 1, 1, -1, -1, (int32_t) notes.size() };
    std::memcpy (block.data(), &header, sizeof (header));

    auto* records = block.data() + sizeof (header);

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];
        PianoRollNoteRecord record {};
        record.position = hostTicks (n.start, ppq);
        // At ppq 96 a length of 0.004 beats is 0.384 ticks, which rounds to 0 and is raised to 1.
        record.length = std::max<int32_t> (1, hostTicks (n.length, ppq));
        record.velocity = n.velocity;
        record.note = (int16_t) n.note;
        record.colour = (int16_t) (n.isMelody ? 5 : (n.isBass ? 3 : 0));
        std::memcpy (records + i * sizeof (record), &record, sizeof (record));
    }

    return block;
}
} // namespace fl
