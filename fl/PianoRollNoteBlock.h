#pragma once

#include "engine/GenRecords.h"

#include <cstdint>
#include <vector>

namespace fl
{
/** beats × ppq rounded to the nearest tick, halves away from zero; values
    outside int32 (or not finite) are held at the nearest end (0 for NaN). */
int32_t hostTicks (double beats, int ppq) noexcept;

/** The bytes of the note block for host message 17: the header (1, 1, -1,
    -1, note count), one record per note in list order (position and length
    in host ticks, the length at least 1; velocity; note; colour 5 for a
    melody note, else 3 for a bass note, else 0), then 32 zero bytes.
    Throws std::bad_alloc when the block cannot be allocated. */
std::vector<uint8_t> makePianoRollNoteBlock (const std::vector<tv::NoteEv>& notes, int ppq);
} // namespace fl
