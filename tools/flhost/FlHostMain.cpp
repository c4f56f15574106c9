// Fake FL Studio host: loads the real TALVEREN_x64 with dlopen (LoadLibrary
// on Windows, where it runs under wine), hands it a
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

#include "tools/common/WindowsApi.h"

#if defined(_WIN32)
 #include <shlobj.h>
#endif

namespace
{
#if defined(_WIN32)
bool libraryMapped (const std::string& fileName)
{
    return GetModuleHandleA (fileName.c_str()) != nullptr;
}

bool underWine()
{
    auto* ntdll = GetModuleHandleW (L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress (ntdll, "wine_get_version") != nullptr;
}

/** The folder JUCE's userApplicationDataDirectory names (the roaming
    application data), where the library keeps its log and settings. */
std::string applicationDataFolder()
{
    char path[MAX_PATH] = {};
    return SHGetFolderPathA (nullptr, CSIDL_APPDATA, nullptr, 0, path) == S_OK ? std::string (path) : std::string();
}
#else
bool libraryMapped (const std::string& fileName)
{
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    while (std::getline (maps, line))
        if (line.find (fileName) != std::string::npos)
            return true;
    return false;
}
#endif

void removeScratch (const std::string& scratch)
{
    if (! scratch.empty())
        std::filesystem::remove_all (scratch);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 || std::string (argv[1]) != "--check")
    {
        std::puts ("usage: tv_flhost --check PATH/TALVEREN_x64.so (on Windows: TALVEREN_x64.dll)");
        return 2;
    }

    const auto library = std::filesystem::absolute (argv[2]).string();

#if defined(_WIN32)
    // The library writes its log and settings into this user's application
    // data, which no environment variable moves: the checks, which delete
    // and overwrite that log, run only inside wine's private prefix.
    if (! underWine())
    {
        std::puts ("tv_flhost rewrites TALVEREN's log in this user's application data: run it under wine\n"
                   "with a private prefix (scripts/test-windows), not on a user's Windows");
        return 2;
    }
    const std::string scratch;
    const std::string home = applicationDataFolder();
    if (home.empty())
        return 2;
#else
    // The library writes its log and settings under the home folder.
    char scratchTemplate[] = "/tmp/tv-flhost-XXXXXX";
    const char* made = mkdtemp (scratchTemplate);
    if (made == nullptr)
        return 2;
    const std::string scratch = made;
    const std::string home = scratch + "/home";
    std::filesystem::create_directories (home + "/.config");
    setenv ("HOME", home.c_str(), 1);
    setenv ("TMPDIR", scratch.c_str(), 1);
    unsetenv ("XDG_CONFIG_HOME");
#endif

    flhost::Report report;
    flhost::PrivateDisplay display;
    flhost::PluginLibrary plugin;

    if (! report.check (display.start(), "a private Xvfb display (" + display.name + ")")
        || ! report.check (plugin.open (library), "dlopen " + library + (plugin.error.empty() ? "" : ": " + plugin.error)))
    {
        removeScratch (scratch);
        return 1;
    }

    flhost::Context context { report, plugin, display, home };
    flhost::checkObjectAndAbi (context);
    flhost::checkMessages (context);
    flhost::checkVoicesAndRender (context);
    flhost::checkStateChunk (context);
    flhost::checkHostileInput (context);
    flhost::checkUnderMemoryPressure (context);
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
    removeScratch (scratch);
    return report.failures == 0 ? 0 : 1;
}
