// Headless VST3 host for TALVEREN: checks the real bundle the way a host
// sees it, or plays its loop into a WAV file and its MIDI output into a
// MIDI file (hear and see what the plug-in plays, without a DAW).

#include "Checks.h"
#include "EditorChecks.h"
#include "HostileHostChecks.h"
#include "Render.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstring>

namespace
{
// The ranges are plain text, so a change to the option parsing below has to be repeated here by
// hand.
void usage()
{
    std::puts ("usage: tv_vst3host --check BUNDLE\n"
               "       tv_vst3host --editor-check BUNDLE          (no display needed)\n"
               "       tv_vst3host --editor-window-check BUNDLE [PNG]   (needs an X display)\n"
               "       tv_vst3host --editor-drag-check BUNDLE     (needs an X display with XTest)\n"
               "       tv_vst3host --long-blocks BUNDLE   (only the blocks longer than prepared, e.g. under valgrind)\n"
               "       tv_vst3host --render BUNDLE [--wav FILE] [--midi FILE] [--state FILE] [--mood 0-7] [--key 0-24]\n"
               "                   [--bars 2|4|8|16] [--flow 0-4] [--spice 0-1] [--rhythm 0-6] [--bass 0|1]\n"
               "                   [--melody 0|1] [--preset 0-14] [--tempo BPM] [--loops N]\n"
               "BUNDLE is the TALVEREN.vst3 folder (on Windows its module file,\n"
               "Contents/x86_64-win/TALVEREN.vst3). The plug-in draws its own seeds, so each render\n"
               "plays a new progression for the chosen settings.");
}
} // namespace

int main (int argc, char** argv)
{
    // Looks at argv directly because this has to happen before the JUCE initialiser below, and the
    // argument list is only built after it.
    if (argc >= 2 && (std::strcmp (argv[1], "--editor-window-check") == 0 || std::strcmp (argv[1], "--editor-drag-check") == 0))
        vst3host::prepareXlibForWindows(); // before JUCE opens the display

    // Makes this thread the message thread, which the sessions need, and lives until main returns,
    // so JUCE outlasts every session created by the calls below.
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    // The program name is skipped: args[0] is the mode and args[1] the bundle.
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    // The number of failures is reduced to 0 or 1, since an exit status keeps only its low 8 bits
    // on POSIX systems and 256 failures would look like success. getChildFile resolves a relative
    // path against the working directory and takes an absolute one as it is.
    if (args.size() >= 2 && args[0] == "--check")
        return vst3host::runChecks (juce::File::getCurrentWorkingDirectory().getChildFile (args[1])) == 0 ? 0 : 1;

    if (args.size() >= 2 && args[0] == "--editor-check")
        return vst3host::runEditorChecks (juce::File::getCurrentWorkingDirectory().getChildFile (args[1])) == 0 ? 0 : 1;

    if (args.size() >= 2 && args[0] == "--editor-window-check")
    {
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        // Without a third argument the picture path is an empty File.
        const auto png = args.size() >= 3 ? cwd.getChildFile (args[2]) : juce::File();
        return vst3host::runEditorWindowChecks (cwd.getChildFile (args[1]), png) == 0 ? 0 : 1;
    }

#if ! JUCE_WINDOWS
    // Not compiled on Windows, where this mode falls through to the usage text and status 2.
    if (args.size() >= 2 && args[0] == "--editor-drag-check")
        return vst3host::runEditorDragChecks (juce::File::getCurrentWorkingDirectory().getChildFile (args[1])) == 0 ? 0 : 1;
#endif

    if (args.size() >= 2 && args[0] == "--long-blocks")
        return vst3host::runLongBlockChecks (juce::File::getCurrentWorkingDirectory().getChildFile (args[1])) == 0 ? 0 : 1;

    if (args.size() >= 2 && args[0] == "--render")
    {
        vst3host::RenderOptions o;
        const auto cwd = juce::File::getCurrentWorkingDirectory();

        // Options come as name and value pairs after the bundle; the loop ends when no complete
        // pair is left.
        for (int i = 2; i + 1 < args.size(); i += 2)
        {
            const auto& key = args[i];
            const auto& value = args[i + 1];

            // The bar count becomes a choice index through its base-2 logarithm: 2 gives 0, 8
            // gives 2 and 16 gives 3, while 12 rounds down to the index of 8. Counts below 2 or
            // above 16 end at the nearest choice. Spice, tempo and loops are limited here too, but
            // mood, key, flow, rhythm and preset are passed on as typed. Text that is not a number
            // reads as 0, so it turns melody or bass off and gives one loop.
            if (key == "--wav") o.wavFile = cwd.getChildFile (value);
            else if (key == "--midi") o.midiFile = cwd.getChildFile (value);
            else if (key == "--state") o.stateFile = cwd.getChildFile (value);
            else if (key == "--mood") o.mood = value.getIntValue();
            else if (key == "--key") o.key = value.getIntValue();
            else if (key == "--bars") o.bars = juce::jlimit (0, 3, (int) std::log2 (juce::jmax (2, value.getIntValue())) - 1);
            else if (key == "--flow") o.flow = value.getIntValue();
            else if (key == "--rhythm") o.rhythm = value.getIntValue();
            else if (key == "--melody") o.melody = value.getIntValue() != 0;
            else if (key == "--bass") o.bass = value.getIntValue() != 0;
            else if (key == "--spice") o.spice = (float) juce::jlimit (0.0, 1.0, value.getDoubleValue());
            else if (key == "--preset") o.preset = value.getIntValue();
            else if (key == "--tempo") o.tempo = juce::jlimit (30.0, 300.0, value.getDoubleValue());
            else if (key == "--loops") o.loops = juce::jlimit (1, 64, value.getIntValue());
            else
            {
                // An unknown option stops everything before the bundle is loaded; status 2 tells a
                // wrong command line from a failed check or render, which gives 1.
                usage();
                return 2;
            }
        }

        // renderLoop already returns 0 or 1, so its result is the exit status.
        return vst3host::renderLoop (cwd.getChildFile (args[1]), o);
    }

    // Reached when the mode is unknown or no bundle follows it.
    usage();
    return 2;
}
