// Runs a real processor in whatever home and temporary folder the caller set
// (HOME, TMPDIR), so that it writes its piano-roll files there, optionally
// exports MIDI files, and describes what it generated as JSON for the Python
// checks:
//   processor_fixture_writer --json out.json [--mood m] [--bars b]
//       [--rhythm r] [--melody 0|1] [--bass 0|1] [--export]

#include "engine/MoodTable.h"
#include "processor/TalverenProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
juce::var noteJson (const tv::NoteEv& n)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("start", n.start);
    o->setProperty ("length", n.length);
    o->setProperty ("note", n.note);
    o->setProperty ("velocity", (double) n.velocity);
    o->setProperty ("chord", n.chordIndex);
    o->setProperty ("bass", n.isBass);
    o->setProperty ("melody", n.isMelody);
    return juce::var (o);
}

juce::var chordJson (const tv::ChordEvent& c)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("start", c.start);
    o->setProperty ("name", c.name);
    return juce::var (o);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    const auto jsonAt = args.indexOf ("--json");
    if (jsonAt < 0 || jsonAt + 1 >= args.size())
    {
        std::cerr << "usage: processor_fixture_writer --json out.json [--mood m] [--bars b] [--rhythm r] [--melody 0|1] [--bass 0|1] [--export]\n";
        return 2;
    }

    int code = 0;
    {
        TalverenProcessor processor;

        for (auto id : { tv::ParamIds::mood, tv::ParamIds::bars, tv::ParamIds::rhythm, tv::ParamIds::melody, tv::ParamIds::bass })
        {
            const auto at = args.indexOf ("--" + juce::String (id));
            if (at >= 0 && at + 1 < args.size())
                processor.setParam (id, args[at + 1].getFloatValue());
        }

        // Construction and the parameter update both regenerate, and every
        // regeneration writes the piano-roll files.
        processor.handleUpdateNowIfNeeded();

        auto* root = new juce::DynamicObject();
        juce::var json (root);
        const auto& progression = processor.progression;
        root->setProperty ("moodName", juce::String (tv::moodTable()[(size_t) progression.mood].name));
        root->setProperty ("keyName", progression.keyName);
        root->setProperty ("bpm", processor.hostBpm.load());
        root->setProperty ("stem", processor.midiFileName());
        root->setProperty ("legalStem", juce::File::createLegalFileName (processor.midiFileName()));

        juce::Array<juce::var> chords, notes;
        for (const auto& c : progression.chords)
            chords.add (chordJson (c));
        for (const auto& n : processor.currentNotes())
            notes.add (noteJson (n));
        root->setProperty ("chords", chords);
        root->setProperty ("notes", notes);

        if (args.contains ("--export"))
        {
            root->setProperty ("saved", processor.exportMidiFile (true).getFullPathName());
            root->setProperty ("saved2", processor.exportMidiFile (true).getFullPathName());
            processor.exportMidiFile (false);
            root->setProperty ("dragged", processor.exportMidiFile (false).getFullPathName());
        }

        if (! juce::File (args[jsonAt + 1]).replaceWithText (juce::JSON::toString (json)))
            code = 1;
    }

    return code;
}
