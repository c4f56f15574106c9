// The exports of TALVEREN_x64. Compiled into the shared library itself (not
// the fl library), so that the linker keeps them.

#include "fl/FlExports.h"

#include "fl/TalverenFL.h"

TV_FL_EXPORT fl::PluginObject* CreatePlugInstance (fl::HostObject* host, intptr_t hostTag)
{
    // An allocation that fails (or anything else the construction throws)
    // answers null; the host must never see an exception.
    try
    {
        auto* instance = new TalverenFL (host, hostTag);
        return &instance->object;
    }
    catch (...)
    {
        return nullptr;
    }
}

TV_FL_EXPORT void SetExternalAppHandle (intptr_t)
{
}

#if defined(_WIN32)
// Lets JUCE find this DLL's resources and window class instead of the host
// program's.
extern "C" int __stdcall DllMain (void* instance, unsigned long reason, void*)
{
    constexpr unsigned long processAttach = 1;

    if (reason == processAttach)
        juce::Process::setCurrentModuleInstanceHandle (instance);

    return 1;
}
#else
// On Windows FL Studio's own message loop dispatches JUCE's messages. Here
// no host loop exists, so the fake FL host of the tests drives it.
TV_FL_EXPORT int32_t TalverenTestPumpMessages (int32_t milliseconds)
{
    try
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm == nullptr || ! mm->isThisTheMessageThread())
            return 0;

        mm->runDispatchLoopUntil (juce::jmax (0, (int) milliseconds));
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

// What the PIANO ROLL button does, for the fake FL host: the processor's
// insert of its current notes through the writer this binding installed.
// Answers the writer's result (-2 off the message thread).
TV_FL_EXPORT int32_t TalverenTestInsertPianoRoll (fl::PluginObject* object)
{
    try
    {
        auto* instance = object != nullptr ? TalverenFL::fromObject (object) : nullptr;
        if (instance == nullptr || instance->processor == nullptr)
            return 0;

        return instance->processor->insertIntoHostPianoRoll();
    }
    catch (...)
    {
        return -2;
    }
}
#endif
