// Fake FL Studio host: loads the real TALVEREN_x64 with dlopen, hands it a
// host object of its own and drives its table the way FL Studio does, then
// with input no host should send. Plain C++, no JUCE: it sees the library
// only through its exports and our host-interface header.
//
//   tv_flhost --check PATH/TALVEREN_x64.so
//
// Runs against a scratch home folder and a private Xvfb; prints one line per
// check and the hostile inputs tried; exits non-zero when a check fails.

#include "Checks.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
bool libraryMapped (const std::string& fileName)
{
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    while (std::getline (maps, line))
        if (line.find (fileName) != std::string::npos)
            return true;
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 || std::string (argv[1]) != "--check")
    {
        std::puts ("usage: tv_flhost --check PATH/TALVEREN_x64.so");
        return 2;
    }

    const auto library = std::filesystem::absolute (argv[2]).string();

    // The library writes its log and settings under the home folder.
    char scratchTemplate[] = "/tmp/tv-flhost-XXXXXX";
    const char* scratch = mkdtemp (scratchTemplate);
    if (scratch == nullptr)
        return 2;
    const std::string home = std::string (scratch) + "/home";
    std::filesystem::create_directories (home + "/.config");
    setenv ("HOME", home.c_str(), 1);
    setenv ("TMPDIR", scratch, 1);
    unsetenv ("XDG_CONFIG_HOME");

    flhost::Report report;
    flhost::PrivateDisplay display;
    flhost::PluginLibrary plugin;

    if (! report.check (display.start(), "a private Xvfb display (" + display.name + ")")
        || ! report.check (plugin.open (library), "dlopen " + library + (plugin.error.empty() ? "" : ": " + plugin.error)))
    {
        std::filesystem::remove_all (scratch);
        return 1;
    }

    flhost::Context context { report, plugin, display, home };
    flhost::checkObjectAndAbi (context);
    flhost::checkMessages (context);
    flhost::checkVoicesAndRender (context);
    flhost::checkStateChunk (context);
    flhost::checkHostileInput (context);
    flhost::checkEditor (context);
    flhost::checkPianoRoll (context);
    flhost::checkLogAndStatistics (context);

    report.section ("unloading");
    plugin.pump (100);
    const auto fileName = std::filesystem::path (library).filename().string();
    report.check (plugin.close() && ! libraryMapped (fileName), "the library unloads: dlclose succeeds and it is no longer mapped");

    report.section ("hostile inputs tried");
    int total = 0;
    for (const auto& [kind, n] : report.hostile)
    {
        std::printf ("%7d  %s\n", n, kind.c_str());
        total += n;
    }
    std::printf ("%7d  in all\n", total);
    std::printf ("\n%d check(s) failed; X errors seen (all handled): %d\n", report.failures, flhost::PrivateDisplay::errorCount());

    display.stop();
    std::filesystem::remove_all (scratch);
    return report.failures == 0 ? 0 : 1;
}
