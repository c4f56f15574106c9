/*
 * Loads the plug-in library at run time, looks up its exports by name and drives single instances
 * through the function table each object carries. PluginLibrary::open fills the pointers, the
 * Instance constructor calls create through them, and the remaining Instance methods forward to
 * the object's table. The library therefore has to be open before an Instance is made from it, and
 * each Instance destroyed before close unloads the code it calls. The free functions at the end
 * pack host messages and measure rendered audio.
 */
#include "PluginLibrary.h"

#include <cmath>
#include <cstring>

#include "tools/common/WindowsApi.h"

#if ! defined(_WIN32)
 #include <dlfcn.h>
#endif

namespace flhost
{
PluginLibrary::~PluginLibrary()
{
    close();
}

#if defined(_WIN32)
// On Windows the library is loaded as FL Studio loads it, and this host's
// own message loop, like FL Studio's, dispatches the library's JUCE
// messages: the DLL has no test exports there.
bool PluginLibrary::open (const std::string& path)
{
    auto* module = LoadLibraryA (path.c_str());
    if (module == nullptr)
    {
        error = "LoadLibrary failed with error " + std::to_string (GetLastError());
        return false;
    }

    // Stored before the exports are checked, so that close, or the destructor, still unloads a
    // library that open rejected.
    handle = module;
    create = reinterpret_cast<fl::CreatePlugInstanceFunction> (reinterpret_cast<void*> (GetProcAddress (module, "CreatePlugInstance")));
    setExternalAppHandle = reinterpret_cast<fl::SetExternalAppHandleFunction> (reinterpret_cast<void*> (GetProcAddress (module, "SetExternalAppHandle")));

    if (create == nullptr || setExternalAppHandle == nullptr)
    {
        error = "an export is missing";
        return false;
    }

    return true;
}

bool PluginLibrary::close()
{
    if (handle == nullptr)
        return true;

    const bool closed = FreeLibrary (static_cast<HMODULE> (handle)) != 0;
    handle = nullptr;
    create = nullptr;
    return closed;
}

void PluginLibrary::pump (int ms) const
{
    // A negative ms counts as 0, and the queue is still drained once before the deadline is
    // tested.
    const auto end = GetTickCount64() + (ULONGLONG) (ms > 0 ? ms : 0);

    for (;;)
    {
        MSG m;
        while (PeekMessageW (&m, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&m);
            DispatchMessageW (&m);
        }

        const auto now = GetTickCount64();
        if (now >= end)
            break;

        // Sleeps until new input arrives or the rest of the time is up. The queue must be emptied
        // first, because this wait wakes only for messages that arrived since the queue was last
        // looked at.
        MsgWaitForMultipleObjects (0, nullptr, FALSE, (DWORD) (end - now), QS_ALLINPUT);
    }
}
#else
bool PluginLibrary::open (const std::string& path)
{
    // RTLD_NOW makes an unresolved symbol fail here instead of at some later call, and RTLD_LOCAL
    // keeps the library's symbols from resolving those of others.
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        error = dlerror();
        return false;
    }

    create = reinterpret_cast<fl::CreatePlugInstanceFunction> (dlsym (handle, "CreatePlugInstance"));
    setExternalAppHandle = reinterpret_cast<fl::SetExternalAppHandleFunction> (dlsym (handle, "SetExternalAppHandle"));
    pumpMessages = reinterpret_cast<fl::PumpMessagesFunction> (dlsym (handle, "TalverenTestPumpMessages"));
    insertPianoRoll = reinterpret_cast<fl::InsertPianoRollFunction> (dlsym (handle, "TalverenTestInsertPianoRoll"));

    // The two test exports are as mandatory here as the real ones: pump relies on pumpMessages to
    // run the library's messages.
    if (create == nullptr || setExternalAppHandle == nullptr || pumpMessages == nullptr || insertPianoRoll == nullptr)
    {
        error = "an export is missing";
        return false;
    }

    return true;
}

bool PluginLibrary::close()
{
    if (handle == nullptr)
        return true;

    const bool closed = dlclose (handle) == 0;
    handle = nullptr;
    create = nullptr;
    pumpMessages = nullptr;
    insertPianoRoll = nullptr;
    return closed;
}

void PluginLibrary::pump (int ms) const
{
    // Does nothing before open and after close, when the pointer is null.
    if (pumpMessages != nullptr)
        pumpMessages (ms);
}
#endif

//==============================================================================
Instance::Instance (PluginLibrary& library, FakeFlHost& host, intptr_t hostTag)
    : object (library.create (host.hostObject(), hostTag))
{
}

intptr_t Instance::message (uintptr_t id, intptr_t value, intptr_t index)
{
    // The table takes index before value, the reverse of this method's own parameters.
    return table().handleHostMessage (object, id, index, value);
}

int Instance::render (std::vector<float>& out, int frames)
{
    // Zeroed on each call, so frames the plug-in leaves unwritten read as silence and not as the
    // previous block. 512 frames give 1024 floats.
    out.assign ((size_t) frames * 2, 0.0f);
    int32_t length = frames;
    table().renderOutput (object, out.data(), &length);
    return length;
}

intptr_t Instance::startVoice (float velocity, float pitchCents, intptr_t tag)
{
    // Slots other than velocity and pitch stay 0. The record lives on this stack frame, so it is
    // valid only during the call.
    float record[8] = {};
    record[1] = velocity;
    record[2] = pitchCents;
    return table().startVoice (object, record, tag);
}

std::vector<uint8_t> Instance::save()
{
    MemoryStream stream;
    // The last argument picks the direction: 1 saves, and the load overload passes 0.
    table().saveOrLoadState (object, stream.stream(), 1);
    return stream.bytes;
}

void Instance::load (const std::vector<uint8_t>& chunk)
{
    MemoryStream stream (chunk);
    load (stream);
}

void Instance::destroy()
{
    if (object != nullptr)
        object->table->destroyInstance (object);
    // Cleared so that the destructor does nothing after an explicit destroy.
    object = nullptr;
}

//==============================================================================
void setTransport (Instance& instance, int sampleRate, int blockSize, int ppq, double bpm)
{
    instance.message (fl::pluginmsg::setSampleRateMessage, sampleRate);
    instance.message (fl::pluginmsg::setBlockSizeMessage, blockSize);
    // The ticks per quarter go in the third slot, and the message value is the address of this
    // local array, which ends with the function.
    int32_t ppqRecord[3] = { 0, 0, ppq };
    instance.message (fl::pluginmsg::setPpqMessage, reinterpret_cast<intptr_t> (ppqRecord));
    // Samples per tick: 48000 Hz, 96 ticks and 120 bpm give 48000 * 60 / (96 * 120) = 250. A ppq
    // or bpm of 0 has no finite result.
    instance.message (fl::pluginmsg::setSamplesPerTickMessage, floatMessageValue ((float) (sampleRate * 60.0 / (ppq * bpm))));
}

intptr_t floatMessageValue (float value)
{
    // Copies the bit pattern, not the number: 1.0f becomes 0x3F800000. Going through an unsigned
    // type leaves the upper half of a 64-bit value zero for negative floats too.
    uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return (intptr_t) bits;
}

float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float s : samples)
    {
        // Tested explicitly because std::max (peak, NaN) returns peak and would hide the bad
        // sample. Infinity is reported as NaN as well, and an empty vector gives 0.
        if (! std::isfinite (s))
            return NAN;
        peak = std::max (peak, std::abs (s));
    }
    return peak;
}
} // namespace flhost
