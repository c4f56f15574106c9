// Makes the updater tests' two signing key pairs, as tvsign would, into the
// key files named on the command line. Run once per build folder: making a
// 2048-bit pair takes seconds, far too long to repeat in every test.

#include "tools/tvsign/SigningKey.h"

#include <iostream>

int main (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const auto key = tvsign::SigningKey::create();
        const juce::File file (juce::String::fromUTF8 (argv[i]));

        if (! key || ! file.replaceWithText (key->toFileText()))
        {
            std::cerr << "cannot make " << argv[i] << "\n";
            return 1;
        }
    }

    return 0;
}
