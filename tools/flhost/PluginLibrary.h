#pragma once

#include "FakeFlHost.h"
#include "fl/FlExports.h"

#include <string>
#include <vector>

namespace flhost
{
/** TALVEREN_x64 loaded with dlopen (LoadLibrary on Windows), and its
    exports. The test exports exist on Linux only: on Windows pumpMessages
    and insertPianoRoll stay null, and pump runs this host's own message loop. */
class PluginLibrary
{
public:
    ~PluginLibrary();

    /** Loads the library; false (with error set) when it or an export is missing. */
    bool open (const std::string& path);
    /** Unloads it; true when dlclose (FreeLibrary) succeeded. */
    bool close();

    /** Runs the library's message loop for about ms milliseconds. */
    void pump (int ms) const;
    /** Pumps in small steps until done() holds or ms pass; returns done(). */
    template <typename Condition>
    bool pumpUntil (int ms, Condition done) const;

    fl::CreatePlugInstanceFunction create = nullptr;
    fl::SetExternalAppHandleFunction setExternalAppHandle = nullptr;
    fl::PumpMessagesFunction pumpMessages = nullptr;
    fl::InsertPianoRollFunction insertPianoRoll = nullptr;
    std::string error;

private:
    void* handle = nullptr;
};

/** One plug-in instance, driven through its table as FL Studio would. */
class Instance
{
public:
    Instance (PluginLibrary& library, FakeFlHost& host, intptr_t hostTag = 0x7a11);
    /** Adopts an object made elsewhere (another thread). */
    explicit Instance (fl::PluginObject* made) : object (made) {}
    ~Instance() { destroy(); }

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool valid() const noexcept { return object != nullptr; }
    const fl::PluginTable& table() const { return *object->table; }

    intptr_t message (uintptr_t id, intptr_t value, intptr_t index = 0);
    /** Renders frames into out (2 × frames floats); returns what *length became. */
    int render (std::vector<float>& out, int frames);
    /** A voice record with the velocity and pitch at their offsets. */
    intptr_t startVoice (float velocity, float pitchCents, intptr_t tag);
    void releaseVoice (intptr_t handle) { table().releaseVoice (object, handle); }
    void freeVoice (intptr_t handle) { table().freeVoice (object, handle); }

    /** The state chunk as saved through a memory stream. */
    std::vector<uint8_t> save();
    /** Loads a chunk through a memory stream. */
    void load (const std::vector<uint8_t>& chunk);
    void load (MemoryStream& stream) { table().saveOrLoadState (object, stream.stream(), 0); }

    void destroy();

    fl::PluginObject* object = nullptr;
};

/** Host messages as FL Studio sends them for a sample rate, block size,
    ticks per quarter and tempo. */
void setTransport (Instance& instance, int sampleRate, int blockSize, int ppq, double bpm);

/** The message value that carries a float in its low 32 bits. */
intptr_t floatMessageValue (float value);

/** Peak of the absolute sample values; NaN when any sample is not finite. */
float peakOf (const std::vector<float>& samples);

//==============================================================================
template <typename Condition>
bool PluginLibrary::pumpUntil (int ms, Condition done) const
{
    for (int waited = 0; waited < ms && ! done(); waited += 10)
        pump (10);
    return done();
}
} // namespace flhost
