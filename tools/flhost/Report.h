#pragma once

#include <cstdio>
#include <map>
#include <string>

namespace flhost
{
/** One line per check, and the tally of hostile inputs tried by kind. */
class Report
{
public:
    /** Prints "ok" or "FAIL" with what was checked; returns passed. */
    bool check (bool passed, const std::string& what)
    {
        std::printf ("%s  %s\n", passed ? "ok  " : "FAIL", what.c_str());
        std::fflush (stdout);
        if (! passed)
            ++failures;
        return passed;
    }

    /** Prints what this build cannot check, and why. */
    void skip (const std::string& what)
    {
        std::printf ("skip  %s\n", what.c_str());
        std::fflush (stdout);
    }

    /** Counts one hostile input of a kind. */
    void tried (const std::string& kind, int count = 1) { hostile[kind] += count; }

    void section (const char* name)
    {
        std::printf ("\n== %s\n", name);
        std::fflush (stdout);
    }

    int failures = 0;
    std::map<std::string, int> hostile;
};
} // namespace flhost
