// Side-by-side cost of TALVEREN's sounds and other synths in one host: every
// synth gets the same 24-note chord and the same single note, held, on one
// thread at 48 kHz in 512-sample blocks; the rounds are interleaved and the
// table shows their medians.

#include "Bench.h"

#include <juce_events/juce_events.h>

#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Printed on standard output in each case; main then returns 0 for --help and 2 for a command line
// it cannot use. The defaults quoted in the text are typed in, so a change to those in
// BenchSettings has to be repeated here.
void usage()
{
    std::puts (
        "usage: tv_peerbench [--talveren BUNDLE --sound NAME [--sound NAME]...] [--vst3 BUNDLE]...\n"
        "                    [--lv2 URI]... [--dssi LIBRARY]... [--rounds N] [--blocks N] [--warmup SECONDS]\n"
        "                    [--cpu K]\n"
        "Loads each synth twice, once for a 24-note chord over MIDI 36..83 and once for note 60,\n"
        "holds the notes through the warm-up (default 4 s), then times --rounds (default 9) rounds\n"
        "of --blocks (default 94, about 1 s) 512-sample blocks at 48 kHz with this thread's CPU\n"
        "clock, the instances taking turns within each round. Prints the medians as x real time\n"
        "and as CPU seconds per audio second divided by the notes held. --cpu K pins the process\n"
        "to processor K. A synth that stays silent is not measured and makes the exit status 1.\n"
        "\n"
        "  --talveren BUNDLE  our TALVEREN.vst3, once per --sound (a \"Sound\" choice by name);\n"
        "                     it plays only the notes sent, with the transport stopped and Live off\n"
        "  --vst3 BUNDLE      another VST3 synth, default program\n"
        "  --lv2 URI          an LV2 synth from the system's LV2 path, default patch\n"
        "  --dssi LIBRARY     a DSSI synth, its ports at their default values\n"
        "\n"
        "Build it with: cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTV_BUILD_PEERBENCH=ON\n"
        "               cmake --build build --target tv_peerbench\n"
        "The side-by-side run, from the build folder (about 20 s):\n"
        "  tools/peerbench/tv_peerbench --talveren TALVEREN_artefacts/Release/VST3/TALVEREN.vst3 \\\n"
        "    --sound \"Dark Choir Pad\" --sound \"Glass Chords\" --sound \"Kawaii Pluck\" \\\n"
        "    --lv2 http://synthv1.sourceforge.net/lv2 --lv2 http://padthv1.sourceforge.net/lv2 \\\n"
        "    --dssi /usr/lib/dssi/amsynth_dssi.so --rounds 21\n"
        "The peers come from Debian's synthv1-lv2, padthv1-lv2 and amsynth. amsynth comes only as\n"
        "DSSI and VST2: JUCE hosts no DSSI and its VST2 hosting needs an SDK Debian does not ship,\n"
        "so the bench loads DSSI itself, compiled in when dssi-dev and ladspa-sdk are installed\n"
        "at configure time. None of them is part of the project's setup.");
}

// One synth as the command line asks for it. The sample rate and block size are filled in later,
// on the copy main makes for loading.
struct SynthSpec
{
    peerbench::LoadRequest request;
};

// Turns CPU seconds per audio second into speeds: 0.02 becomes 50.0x. The vector must hold at
// least one value, because front() and back() are read.
juce::String formatRatio (const std::vector<double>& cpuPerAudio)
{
    std::vector<double> speeds;
    for (auto c : cpuPerAudio)
        speeds.push_back (c > 0.0 ? 1.0 / c : 0.0);
    // The reciprocal turns the order round, so the costliest round ends up first, as the minimum,
    // and the cheapest last, as the maximum.
    std::sort (speeds.begin(), speeds.end());
    return juce::String (peerbench::median (speeds), 1) + "x (" + juce::String (speeds.front(), 1) + "-"
           + juce::String (speeds.back(), 1) + ")";
}

juce::String dBFS (float peak)
{
    // Full scale, 1.0, gives 0.0 and a peak of 0.5 gives -6.0. Zero has no finite logarithm, so
    // silence gets its own text.
    return peak > 0.0f ? juce::String (20.0 * std::log10 (peak), 1) : juce::String ("-inf");
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<SynthSpec> specs;
    peerbench::BenchSettings settings;
    // Any negative number means the process is not pinned.
    int cpu = -1;
    // Stays set from one option to the next, so several --sound options can share one bundle, and
    // a later --talveren applies only to the sounds after it.
    juce::String talverenBundle;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String key (juce::CharPointer_UTF8 (argv[i]));
        if (key == "--help" || key == "-h")
        {
            usage();
            return 0;
        }
        // Apart from the help options each one takes a value, so a key in last place is an error
        // whatever it is.
        if (i + 1 >= argc)
        {
            usage();
            return 2;
        }
        // Steps past the value, so that the loop's own increment lands on the next key.
        const juce::String value (juce::CharPointer_UTF8 (argv[++i]));
        // Worked out for each option but used only by those that name a file. An absolute path
        // stays as it is; --lv2 takes the raw value, since a URI is not a path.
        const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (value).getFullPathName();

        auto add = [&] (const char* format, const juce::String& identifier, const juce::String& sound) {
            SynthSpec s;
            s.request.format = format;
            s.request.identifier = identifier;
            s.request.sound = sound;
            specs.push_back (s);
        };

        // Numbers outside their range are clamped, not refused: --rounds 0 runs one round, and so
        // does a value that is not a number, because it reads as 0.
        if (key == "--talveren") talverenBundle = path;
        else if (key == "--sound")
        {
            if (talverenBundle.isEmpty())
            {
                std::fputs ("--sound needs --talveren BUNDLE before it\n", stderr);
                return 2;
            }
            add ("VST3", talverenBundle, value);
        }
        else if (key == "--vst3") add ("VST3", path, {});
        else if (key == "--lv2") add ("LV2", value, {});
        else if (key == "--dssi") add ("DSSI", path, {});
        else if (key == "--rounds") settings.rounds = juce::jlimit (1, 1000, value.getIntValue());
        else if (key == "--blocks") settings.blocksPerRound = juce::jlimit (1, 100000, value.getIntValue());
        else if (key == "--warmup") settings.warmupSeconds = juce::jlimit (0.0, 600.0, value.getDoubleValue());
        else if (key == "--cpu") cpu = value.getIntValue();
        else
        {
            usage();
            return 2;
        }
    }

    // A --talveren without any --sound ends up here too, as it adds no synth by itself.
    if (specs.empty())
    {
        usage();
        return 2;
    }

    // Process id 0 stands for the calling thread. Threads started later inherit its mask, so this
    // has to come before JUCE and the plug-ins can start any. The call fails when the machine has
    // no such processor.
    if (cpu >= 0)
    {
        cpu_set_t set;
        CPU_ZERO (&set);
        CPU_SET (cpu, &set);
        if (sched_setaffinity (0, sizeof (set), &set) != 0)
        {
            std::fprintf (stderr, "cannot pin to processor %d\n", cpu);
            return 2;
        }
    }

    // The bench opens no window, so it uses no display: Xlib ends the process
    // when the display it opened goes away, which a borrowed one may do in
    // the middle of a run. Some synths link a GUI toolkit that ends the
    // process when it finds no display; it draws offscreen instead.
    setenv ("DISPLAY", "none", 1);
    // The final 0 keeps a platform already set in the environment, whereas DISPLAY is replaced
    // whatever it was.
    setenv ("QT_QPA_PLATFORM", "offscreen", 0);

    // Declared before the formats and the cases so that it is destroyed after them: plug-ins need
    // the message manager while they load, settle and close.
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::LV2PluginFormat());
    // Hosted plug-ins keep a pointer to this as their play head, so it must outlive the cases
    // declared below it.
    peerbench::StoppedTransport transport;

    std::vector<peerbench::BenchCase> cases;
    int failures = 0;

    for (const auto& spec : specs)
    {
        auto request = spec.request;
        request.sampleRate = settings.sampleRate;
        request.blockSize = settings.blockSize;

        // The chord and the single note each get an instance of their own, so no instance has to
        // change its notes between rounds.
        for (const auto& notes : { peerbench::chordNotes(), peerbench::singleNote() })
        {
            juce::String error;
            auto synth = request.format == "DSSI" ? peerbench::loadDssi (request, error)
                                                  : peerbench::loadHosted (formats, request, transport, error);
            // The break skips the remaining note set, so a synth that cannot be loaded is reported
            // and counted once. A chord case that loaded before a failed second attempt stays in
            // the run.
            if (synth == nullptr)
            {
                std::fprintf (stderr, "not measured: %s %s: %s\n", request.format.toRawUTF8(),
                              request.identifier.toRawUTF8(), error.toRawUTF8());
                ++failures;
                break;
            }

            peerbench::BenchCase c;
            // Has to be built before the synth is moved into the case below. A request with a
            // sound reads "name sound (VST3)", one without just "name (VST3)".
            c.label = synth->name() + (request.sound.isNotEmpty() ? " " + request.sound : juce::String())
                      + " (" + request.format + ")";
            c.synth = std::move (synth);
            c.notes = notes;
            cases.push_back (std::move (c));
        }
    }

    // With the defaults a round is 94 * 512 / 48000, about 1.00 s of audio. The temporary string
    // behind the last argument lives until the end of this statement, so printf can still read it.
    std::printf ("%d synth instance(s), %.0f Hz, %d-sample blocks, %.1f s held before timing, "
                 "%d interleaved round(s) of %d blocks (%.2f s of audio each)%s\n",
                 (int) cases.size(), settings.sampleRate, settings.blockSize, settings.warmupSeconds, settings.rounds,
                 settings.blocksPerRound, settings.blocksPerRound * settings.blockSize / settings.sampleRate,
                 cpu >= 0 ? (", pinned to processor " + juce::String (cpu)).toRawUTF8() : "");
    // Shows the settings before the long run, even when the output goes to a pipe or file and is
    // buffered.
    std::fflush (stdout);

    peerbench::runBench (cases, settings);

    std::puts ("\n| synth | notes | x real time, median (min-max) | CPU s per audio s | per voice | peak dBFS (held / timed) |");
    std::puts ("|---|---|---|---|---|---|");

    for (const auto& c : cases)
    {
        const auto voices = (int) c.notes.size();
        const auto cpuPerAudio = peerbench::median (c.threadCpuPerAudioSecond);
        // This clock covers all threads of the process. The note under a row appears only when it
        // exceeds the thread's figure by more than a tenth plus 0.001: for 0.020 on this thread,
        // above 0.023.
        const auto processPerAudio = peerbench::median (c.processCpuPerAudioSecond);

        // A case without a usable measurement keeps its row and its peaks, which show whether it
        // sounded at all, but gets no figures and counts as a failure.
        const auto reason = peerbench::notMeasuredReason (c);
        if (reason.isNotEmpty())
        {
            std::printf ("| %s | %d | not measured: %s | | | %s / %s |\n", c.label.toRawUTF8(), voices,
                         reason.toRawUTF8(), dBFS (c.warmupPeak).toRawUTF8(),
                         dBFS (c.timedPeak).toRawUTF8());
            ++failures;
            continue;
        }

        // The per voice figure divides by the notes sent, not by voices the synth reports: 0.024
        // for the 24-note chord gives 0.00100.
        std::printf ("| %s | %d | %s | %.5f | %.5f | %s / %s |\n", c.label.toRawUTF8(), voices,
                     formatRatio (c.threadCpuPerAudioSecond).toRawUTF8(), cpuPerAudio, cpuPerAudio / voices,
                     dBFS (c.warmupPeak).toRawUTF8(), dBFS (c.timedPeak).toRawUTF8());

        // Work a synth hands to threads of its own escapes this thread's
        // clock; the process clock shows it.
        if (processPerAudio > cpuPerAudio * 1.1 + 0.001)
            std::printf ("|   ^ the process spent %.5f CPU s per audio s while this one ran: other threads worked too | | | | | |\n",
                         processPerAudio);
    }

    std::fflush (stdout);
    // Synths that did not load and cases that were not measured both count, so a single one makes
    // the status 1 even though the other rows were printed.
    return failures == 0 ? 0 : 1;
}
