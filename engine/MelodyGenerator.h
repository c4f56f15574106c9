#pragma once

#include "engine/GenRecords.h"

namespace tv
{

/** A one-voice melody over the progression, in time order, isMelody set. */
std::vector<NoteEv> generateMelody (const Progression& progression, int32_t melSeed);

} // namespace tv
