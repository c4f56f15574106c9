#include "HostileHostChecks.h"
#include "CheckLine.h"
#include "HostSession.h"
#include "Vst3Component.h"

#include "processor/ParamIds.h"

#include <cmath>
#include <limits>

namespace vst3host
{
namespace
{
int checkProgramList (HostSession& s)
{
    // A VST3 conformance checker reads the program list through IUnitInfo
    // and fails a program without a name.
    ProgramList list;
    if (! readProgramList (s.plugin(), list))
        return checkLine (false, "the component offers its program lists (IUnitInfo)");

    int failures = checkLine (list.lists == 1 && list.programs == 1 && list.name.isNotEmpty(),
                              "one program list \"" + list.name + "\" with one program");
    failures += checkLine (list.firstProgram == "TALVEREN", "its program is named TALVEREN (" + list.firstProgram + ")");
    return failures;
}

/** The hosted parameter of an id, by its place in the host's list. */
juce::AudioProcessorParameter* parameterOf (HostSession& s, const char* id)
{
    for (int i = 0; i < tv::ParamIds::count; ++i)
        if (juce::String (tv::ParamIds::all[i]) == id)
            return s.plugin().getParameters()[i];
    return nullptr;
}

void playLoop (HostSession& s)
{
    s.setIndex ("Live (play with FL)", 1);
    s.settle (100);
    s.transport.playing = true;
    s.transport.ppq = 0.0;
}

int checkNonFiniteValues (HostSession& s)
{
    // While the loop plays, each parameter in turn gets NaN, +inf and -inf
    // through the VST3 interface, then its default again.
    playLoop (s);
    const float hostile[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };
    bool finite = true;
    juce::String firstBad;

    for (auto* id : tv::ParamIds::all)
    {
        auto* p = parameterOf (s, id);
        const auto before = p->getValue();

        for (const auto value : hostile)
        {
            p->setValue (value);
            const auto run = s.run (512 * 4);
            if (! run.finite && firstBad.isEmpty())
                firstBad = juce::String (id) + " = " + juce::String (value);
            finite = finite && run.finite;
        }

        p->setValue (p->getDefaultValue());
        const auto after = s.run (512 * 4);
        finite = finite && after.finite;

        if (juce::String (id) == tv::ParamIds::live)
            p->setValue (before); // the loop keeps playing for the parameters after it
    }

    const auto end = s.run (48000);
    s.transport.playing = false;
    s.run (512);

    int failures = checkLine (finite, "NaN, +inf and -inf in every parameter while the loop plays, then the default: the output stays finite"
                                          + (firstBad.isEmpty() ? juce::String() : " (not after " + firstBad + ")"));
    failures += checkLine (end.finite && end.peak > 0.001f, "and the loop still sounds afterwards (peak " + juce::String (end.peak, 4) + ")");
    return failures;
}

int checkOnOffReadBack (HostSession& s)
{
    // A host that sets an on/off parameter in between reads back what the
    // saved state holds, also after restoring that state.
    auto* bass = parameterOf (s, tv::ParamIds::bass);
    bass->setValue (0.43f);
    s.settle (50);
    const auto saved = componentState (s.plugin());
    restoreComponentState (s.plugin(), saved);
    s.settle (50);
    const auto readBack = bass->getValue();
    bass->setValue (1.0f);
    s.settle (50);
    return checkLine (readBack == 0.0f, "\"Bass note\" set to 0.43 reads back exactly 0 after a save and restore (" + juce::String (readBack) + ")");
}

/** Blocks longer than prepared: the host gets the whole block's sound (the
    plug-in's own storage stands in for the wrapper's short channels), finite,
    and the loop's MIDI for the whole block. */
int checkLongBlocks (HostSession& s)
{
    s.prepare (48000.0, 512);
    playLoop (s);
    s.run (512 * 8);
    int failures = 0;

    for (const int n : { 4096, 65536 })
    {
        juce::AudioBuffer<float> buffer (2, n);
        buffer.clear();
        juce::MidiBuffer midi;
        s.plugin().processBlock (buffer, midi);
        s.transport.ppq += n * s.transport.bpm / 60.0 / 48000.0;

        bool finite = true;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                finite = finite && std::isfinite (buffer.getSample (c, i));

        const auto tail = buffer.getMagnitude (0, n - 512, 512);
        failures += checkLine (finite && tail > 0.001f,
                               "prepared for 512, a block of " + juce::String (n) + " plays to its end (peak of its last 512 samples "
                                   + juce::String (tail, 4) + ")");
    }

    s.transport.playing = false;
    s.run (512);
    return failures;
}
} // namespace

int runLongBlockChecks (const juce::File& bundle)
{
    HostSession session (bundle);
    if (! session.loaded())
        return checkLine (false, "loads " + bundle.getFullPathName() + ": " + session.error());

    return checkLongBlocks (session);
}

int runHostileHostChecks (const juce::File& bundle)
{
    HostSession session (bundle);
    if (! session.loaded())
        return checkLine (false, "loads " + bundle.getFullPathName() + " for the hostile-host checks: " + session.error());

    int failures = checkProgramList (session);
    failures += checkNonFiniteValues (session);
    failures += checkOnOffReadBack (session);
    failures += checkLongBlocks (session);
    return failures;
}
} // namespace vst3host
