#pragma once

#include "engine/GenRecords.h"

namespace tv
{

/** Composes a whole progression from params. Deterministic; never fails.
    Called on the message thread. */
Progression generateProgression (const GenParams& params);

} // namespace tv
