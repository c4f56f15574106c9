// tvsign: the maker's signing command for update packages.
//
//   tvsign keygen --private <key file>
//       Makes a 2048-bit key pair, writes both halves to the new key file
//       (owner-only, refused inside a git working tree) and prints the
//       public half, the value of the CMake setting TV_UPDATE_PUBLIC_KEY.
//   tvsign manifest --private <key file> --package <zip> --version <v>
//                   --url <https://...> [--out <file>]
//       Prints (or writes) the manifest JSON for the package: "version",
//       "url", "sha256" and "sig", served as /updates/win.json.
//
// Exit codes: 0 done, 1 failed, 2 bad arguments.

#include "tools/tvsign/ManifestSigner.h"

#include <iostream>
#include <map>

namespace
{
const char* const usage =
    "usage: tvsign keygen --private <key file>\n"
    "       tvsign manifest --private <key file> --package <zip> --version <v> --url <https://...> [--out <file>]\n";

juce::File fileArg (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

int failWith (const juce::String& message)
{
    std::cerr << "tvsign: " << message << "\n";
    return 1;
}

int keygen (const std::map<juce::String, juce::String>& options)
{
    const auto keyFile = fileArg (options.at ("--private"));

    juce::String error;

    // Checked before the slow key generation, and again when writing.
    if (! tvsign::canWritePrivateFile (keyFile, error))
        return failWith (error);

    std::cerr << "tvsign: making a 2048-bit key pair (takes a while)...\n";
    const auto key = tvsign::SigningKey::create();

    if (! key)
        return failWith ("cannot read the system's random source");

    if (! tvsign::writePrivateFile (keyFile, key->toFileText(), error))
        return failWith (error);

    std::cerr << "tvsign: key pair written to " << keyFile.getFullPathName() << "\n"
              << "tvsign: configure the build with -DTV_UPDATE_PUBLIC_KEY=<the line below>\n";
    std::cout << key->publicKey << "\n";
    return 0;
}

int manifest (const std::map<juce::String, juce::String>& options)
{
    for (const char* required : { "--package", "--version", "--url" })
        if (options.count (required) == 0)
        {
            std::cerr << usage;
            return 2;
        }

    const auto key = tvsign::SigningKey::fromFileText (fileArg (options.at ("--private")).loadFileAsString());

    if (! key)
        return failWith ("the key file is missing or is not one tvsign keygen wrote");

    juce::MemoryBlock package;

    if (! fileArg (options.at ("--package")).loadFileAsData (package) || package.isEmpty())
        return failWith ("cannot read the package " + options.at ("--package"));

    juce::String json, error;

    if (! tvsign::makeManifest (*key, options.at ("--version"), options.at ("--url"), package, json, error))
        return failWith (error);

    if (options.count ("--out") == 0)
    {
        std::cout << json << "\n";
        return 0;
    }

    const auto out = fileArg (options.at ("--out"));
    return out.replaceWithText (json + "\n") ? 0 : failWith ("cannot write " + out.getFullPathName());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || (juce::String (argv[1]) != "keygen" && juce::String (argv[1]) != "manifest") || (argc % 2) != 0)
    {
        std::cerr << usage;
        return 2;
    }

    const juce::String command (argv[1]);
    std::map<juce::String, juce::String> options;

    for (int i = 2; i + 1 < argc; i += 2)
        options[juce::String (argv[i])] = juce::String::fromUTF8 (argv[i + 1]);

    const juce::StringArray known { "--private", "--package", "--version", "--url", "--out" };

    for (const auto& [name, value] : options)
        if (! known.contains (name) || value.isEmpty())
        {
            std::cerr << usage;
            return 2;
        }

    if (options.count ("--private") == 0)
    {
        std::cerr << usage;
        return 2;
    }

    return command == "keygen" ? keygen (options) : manifest (options);
}
