#pragma once

// The exports of TALVEREN_x64, with plain C names. Plain C++, so the fake
// host in tools/ looks them up with the same types.

#include "fl/FlHostInterface.h"

#if defined(_WIN32)
 #define TV_FL_EXPORT extern "C" __declspec (dllexport)
#else
 #define TV_FL_EXPORT extern "C" __attribute__ ((visibility ("default")))
#endif

namespace fl
{
/** CreatePlugInstance (host object, host tag): a new plug-in instance, or
    null when it cannot be made. Called by the host on its main thread. */
using CreatePlugInstanceFunction = PluginObject* (*) (HostObject* host, intptr_t hostTag);

/** SetExternalAppHandle: does nothing. */
using SetExternalAppHandleFunction = void (*) (intptr_t handle);

/** Test builds on Linux only, where no host message loop drives JUCE's:
    runs the library's message loop on the calling thread (the one that
    created the first instance) for about the given milliseconds, 0 for
    what is queued now. Answers 1 when it ran, 0 without a message loop or
    off its thread. */
using PumpMessagesFunction = int32_t (*) (int32_t milliseconds);

/** Test builds on Linux only: what the editor's PIANO ROLL button does, the
    processor's insert of its current notes through the FL writer. Answers
    the number of notes sent, or -2 when the writer may not call the host. */
using InsertPianoRollFunction = int32_t (*) (PluginObject* object);
} // namespace fl
