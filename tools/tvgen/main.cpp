// tvgen: a developer tool that runs the engine once from the command line.
// Prints the progression and its notes as JSON on stdout and, with --midi,
// writes them as a type-1 MIDI file. Exit codes: 0 done, 1 the MIDI file
// could not be written, 2 bad arguments.

#include "engine/MidiFileBuilder.h"
#include "tools/tvgen/ProgressionJson.h"

#include <iostream>

namespace
{
bool writeMidiFile (const tvgen::TvgenOptions& options, const tvgen::TvgenResult& result, std::string& error)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (options.midiPath.c_str()));

    if (file.isDirectory())
    {
        error = "is a directory";
        return false;
    }

    const auto midi = tv::buildMidiFile (result.progression, result.notes, options.tempo,
                                         file.getFileNameWithoutExtension());
    juce::MemoryOutputStream bytes;

    if (! midi.writeTo (bytes, 1))
    {
        error = "the MIDI data could not be made";
        return false;
    }

    if (const auto made = file.getParentDirectory().createDirectory(); made.failed())
    {
        error = made.getErrorMessage().toStdString();
        return false;
    }

    // Written whole through a temporary file, so a failure leaves any old file intact.
    if (! file.replaceWithData (bytes.getData(), bytes.getDataSize()))
    {
        error = "could not write the file";
        return false;
    }

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<std::string> args (argv + 1, argv + argc);
    tvgen::TvgenOptions options;
    std::string error;

    if (! tvgen::parseTvgenArgs (args, options, error))
    {
        std::cerr << "tvgen: " << error << "\n";
        return 2;
    }

    if (options.help)
    {
        std::cout << tvgen::tvgenUsage();
        return 0;
    }

    const auto result = tvgen::runTvgen (options);
    std::cout << tvgen::toolOutputJson (options, result) << std::flush;

    if (! options.midiPath.empty())
    {
        if (! writeMidiFile (options, result, error))
        {
            std::cerr << "tvgen: " << options.midiPath << ": " << error << "\n";
            return 1;
        }

        std::cerr << "tvgen: wrote " << options.midiPath << "\n";
    }

    return 0;
}
