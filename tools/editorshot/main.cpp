// Draws the editor the way a host would show it, into a PNG, without a
// display: the plug-in's saved state (as the headless host's render writes
// it) is restored into an in-process instance, whose editor opens at the
// state's UI scale and is painted after a few animation frames.

#include "processor/TalverenProcessor.h"
#include "ui/TalverenEditor.h"

#include <cstdio>
#include <cstdlib>

namespace
{
void usage()
{
    std::puts ("usage: tv_editorshot --png FILE [--state FILE]\n"
               "Without --state the editor shows a fresh instance's progression.");
}

/** Keeps the instance away from the user's settings and from the update
    server: a scratch home whose update check has just run. */
juce::File useScratchHome()
{
    auto home = juce::File::createTempFile ("tv-editorshot");
    const auto settings = home.getChildFile (".config/TALVEREN/settings.txt");
    settings.getParentDirectory().createDirectory();
    settings.replaceWithText ("lastUpdateCheck=" + juce::String (juce::Time::currentTimeMillis()) + "\r\n");
    home.getChildFile ("tmp").createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", settings.getParentDirectory().getParentDirectory().getFullPathName().toRawUTF8(), 1);
    ::setenv ("TMPDIR", home.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);
    return home;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    juce::File png, state;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String key (argv[i]), value (juce::CharPointer_UTF8 (argv[i + 1]));
        if (key == "--png") png = cwd.getChildFile (value);
        else if (key == "--state") state = cwd.getChildFile (value);
        else { usage(); return 2; }
    }
    if (png == juce::File())
    {
        usage();
        return 2;
    }

    const auto home = useScratchHome();
    int result = 0;
    {
        TalverenProcessor processor;
        if (state != juce::File())
        {
            juce::MemoryBlock bytes;
            if (! state.loadFileAsData (bytes))
            {
                std::fprintf (stderr, "cannot read %s\n", state.getFullPathName().toRawUTF8());
                home.deleteRecursively();
                return 1;
            }
            processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        if (auto* ed = dynamic_cast<TalverenEditor*> (editor.get()))
            for (int frame = 0; frame < 6; ++frame)
                ed->timerCallback();

        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        png.deleteFile();
        juce::FileOutputStream out (png);
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        {
            std::fprintf (stderr, "cannot write %s\n", png.getFullPathName().toRawUTF8());
            result = 1;
        }
        else
        {
            std::printf ("editor at %d x %d: %s\n", image.getWidth(), image.getHeight(), png.getFullPathName().toRawUTF8());
        }
        processor.editorBeingDeleted (editor.get());
    }
    home.deleteRecursively();
    return result;
}
