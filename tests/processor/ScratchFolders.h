#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** Points the home folder (and with it documents, application data and
    FL Studio's settings folder) and the temporary folder at a fresh scratch
    folder for one test, and puts the real values back afterwards. JUCE reads
    HOME and TMPDIR on every special-folder lookup, so this takes effect at
    once. */
class ScratchFolders
{
public:
    explicit ScratchFolders (bool withFlStudio)
        : root (juce::File::createTempFile ("tv-scratch"))
    {
        remember ("HOME");
        remember ("TMPDIR");
        remember ("XDG_CONFIG_HOME");

        home().createDirectory();
        temp().createDirectory();
        ::setenv ("HOME", home().getFullPathName().toRawUTF8(), 1);
        ::setenv ("TMPDIR", temp().getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home().getChildFile (".config").getFullPathName().toRawUTF8(), 1);

        if (withFlStudio)
            flSettings().createDirectory();
    }

    ~ScratchFolders()
    {
        for (int i = 0; i < names.size(); ++i)
        {
            if (hadValue[i])
                ::setenv (names[i].toRawUTF8(), values[i].toRawUTF8(), 1);
            else
                ::unsetenv (names[i].toRawUTF8());
        }

        root.deleteRecursively();
    }

    juce::File home() const       { return root.getChildFile ("home"); }
    juce::File temp() const       { return root.getChildFile ("tmp"); }
    juce::File documents() const  { return home().getChildFile ("Documents"); }
    juce::File flSettings() const { return documents().getChildFile ("Image-Line/FL Studio/Settings"); }
    juce::File pianoRollFolder() const { return flSettings().getChildFile ("Piano roll scripts/TALVEREN"); }

private:
    void remember (const char* name)
    {
        const char* v = std::getenv (name);
        names.add (name);
        hadValue.add (v != nullptr);
        values.add (v != nullptr ? juce::String (juce::CharPointer_UTF8 (v)) : juce::String());
    }

    juce::File root;
    juce::StringArray names, values;
    juce::Array<bool> hadValue;

    JUCE_DECLARE_NON_COPYABLE (ScratchFolders)
};
