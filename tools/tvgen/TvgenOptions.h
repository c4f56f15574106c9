#pragma once

#include "engine/GenRecords.h"

#include <string>
#include <vector>

namespace tvgen
{

/** Every input of one tvgen run: generation, rendering and MIDI output. */
struct TvgenOptions
{
    tv::GenParams params;           ///< generation inputs, engine defaults unless given
    int rhythm = 0;                 ///< rhythm style 0..6 (other values: bass and melody only)
    bool bass = true;               ///< render the bass line
    bool melody = false;            ///< render the melody
    int32_t melSeed = 1;            ///< melody seed
    std::string midiPath;           ///< write a type-1 MIDI file here when not empty
    double tempo = 120.0;           ///< beats per minute for the MIDI file
    bool help = false;              ///< --help was given: print usage and do nothing else
};

/** A generated progression and its rendered notes. */
struct TvgenResult
{
    tv::Progression progression;
    std::vector<tv::NoteEv> notes;
};

/** Parses command-line arguments (without the program name) into options.
    Returns false and fills error with a one-line message on the first bad
    argument; options then holds what was parsed before it. */
bool parseTvgenArgs (const std::vector<std::string>& args, TvgenOptions& options, std::string& error);

/** Splits a one-line argument string at spaces (no quoting) and parses it;
    the golden-file cases are written this way. */
bool parseTvgenArgLine (const std::string& line, TvgenOptions& options, std::string& error);

/** The --help text, one option per line. */
std::string tvgenUsage();

/** Runs generateProgression and renderNotes for the options. */
TvgenResult runTvgen (const TvgenOptions& options);

} // namespace tvgen
