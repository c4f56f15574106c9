// The 39 operations FL Studio calls. Each one catches everything: an
// exception that crossed this C boundary would end the host.

#include "fl/TalverenFL.h"

namespace
{
// Maps the host's pointer back to its instance. Null passes through, so each operation can fall
// back to its neutral answer.
TalverenFL* instance (fl::PluginObject* object) noexcept
{
    return object != nullptr ? TalverenFL::fromObject (object) : nullptr;
}

void destroyInstance (fl::PluginObject* object)
{
    try
    {
        // Deleting null does nothing, so a null object needs no check of its own.
        delete instance (object);
    }
    catch (...)
    {
    }
}

intptr_t handleHostMessage (fl::PluginObject* object, uintptr_t messageId, intptr_t index, intptr_t value)
{
    try
    {
        if (auto* fl = instance (object))
            return fl->handleHostMessage (messageId, index, value);
    }
    catch (...)
    {
    }

    // Reached for a null object and after a caught exception alike; the host gets 0 in both cases.
    return 0;
}

void saveOrLoadState (fl::PluginObject* object, fl::Stream* stream, int32_t save)
{
    try
    {
        if (auto* fl = instance (object))
            fl->saveOrLoadState (stream, save);
    }
    catch (...)
    {
        // A chunk that could not be saved or restored changes nothing.
    }
}

void clearNameBuffer (fl::PluginObject*, intptr_t, intptr_t, intptr_t, char* buffer)
{
    if (buffer != nullptr)
        buffer[0] = 0;
}

void renderOutput (fl::PluginObject* object, float* buffer, int32_t* length)
{
    // TalverenFL::renderOutput catches on its own and outputs silence.
    if (auto* fl = instance (object))
        fl->renderOutput (buffer, length);
    else if (length != nullptr)
        *length = 0;
}

intptr_t startVoice (fl::PluginObject* object, const void* voiceParams, intptr_t voiceTag)
{
    auto* fl = instance (object);
    // 0 is also the answer when no voice is free, so the host needs no separate case for a null
    // object.
    return fl != nullptr ? fl->startVoice (voiceParams, voiceTag) : 0;
}

void releaseVoice (fl::PluginObject* object, intptr_t handle)
{
    if (auto* fl = instance (object))
        fl->releaseVoice (handle);
}

void freeVoice (fl::PluginObject* object, intptr_t handle)
{
    if (auto* fl = instance (object))
        fl->freeVoice (handle);
}

intptr_t renderVoiceOutput (fl::PluginObject*, intptr_t, intptr_t, int32_t* length)
{
    // Reports zero frames for a single voice, so the host has nothing to read from this call.
    if (length != nullptr)
        *length = 0;
    return 0;
}

// These two fill every slot without a name; they can share one function because they read no
// argument.
void doesNothing (fl::PluginObject*) {}
intptr_t answersZero (fl::PluginObject*) { return 0; }

fl::PluginTable makeTable()
{
    // Starts with all slots null, then gives each one a function, since the host may call any of
    // the 39. A slot added to PluginTable must be filled here too, or it stays null.
    fl::PluginTable t {};
    t.destroyInstance = destroyInstance;
    t.handleHostMessage = handleHostMessage;
    t.slot2 = doesNothing;
    t.saveOrLoadState = saveOrLoadState;
    t.clearNameBuffer = clearNameBuffer;
    t.slot5 = answersZero;
    t.slot6 = answersZero;
    t.slot7 = doesNothing;
    t.renderOutput = renderOutput;
    t.startVoice = startVoice;
    t.releaseVoice = releaseVoice;
    t.freeVoice = freeVoice;
    t.slot12 = answersZero;
    t.renderVoiceOutput = renderVoiceOutput;
    for (auto& slot : t.slots14to17)
        slot = doesNothing;
    t.slot18 = answersZero;
    t.slot19 = doesNothing;
    for (auto& slot : t.slots20to38)
        slot = answersZero;
    return t;
}
} // namespace

const fl::PluginTable& TalverenFL::operationTable() noexcept
{
    // Built on the first call, which C++ makes thread-safe, and then shared unchanged by all
    // callers. It lives until the library is unloaded, so a pointer to it may outlast any single
    // instance.
    static const fl::PluginTable table = makeTable();
    return table;
}
