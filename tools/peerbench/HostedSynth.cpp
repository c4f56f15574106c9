#include "BenchSynth.h"

namespace peerbench
{
namespace
{
class HostedSynth final : public BenchSynth
{
public:
    explicit HostedSynth (std::unique_ptr<juce::AudioPluginInstance> p) : plugin (std::move (p)) {}

    ~HostedSynth() override { plugin->releaseResources(); }

    juce::String name() const override { return plugin->getName(); }

    int bufferChannels() const override
    {
        return juce::jmax (2, plugin->getTotalNumOutputChannels(), plugin->getTotalNumInputChannels());
    }

    void render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) override
    {
        // The plug-in may write its MIDI output into the buffer it is given,
        // so it gets a copy; the copy's storage is reserved once and reused.
        scratchMidi.clear();
        scratchMidi.addEvents (midi, 0, buffer.getNumSamples(), 0);
        plugin->processBlock (buffer, scratchMidi);

        // Only blocks without input count, so a synth that echoes its
        // input to its output is not taken for one playing on its own.
        if (midi.isEmpty())
            for (const auto meta : scratchMidi)
                if (meta.getMessage().isNoteOn())
                    ++ownNotes;
    }

    int ownNotesPlayed() const override { return ownNotes; }

    juce::AudioPluginInstance& instance() { return *plugin; }

    /** Runs about ms of silent blocks, then the message loop for ms, so that
        parameter changes and whatever the plug-in does asynchronously
        after them have happened before anything is measured. */
    void settle (double sampleRate, int blockSize, int ms)
    {
        juce::AudioBuffer<float> buffer (bufferChannels(), blockSize);
        const juce::MidiBuffer none;
        for (int done = 0; done < sampleRate * ms / 1000.0; done += blockSize)
        {
            buffer.clear();
            render (buffer, none);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
        buffer.clear();
        render (buffer, none);
    }

private:
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::MidiBuffer scratchMidi;
    int ownNotes = 0;
};

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;

    return nullptr;
}

void setNormalised (juce::AudioProcessorParameter& p, float value)
{
    p.beginChangeGesture();
    p.setValueNotifyingHost (value);
    p.endChangeGesture();
}

/** Our plug-in plays only the host's notes with its transport stopped and
    preview off; "Live" off keeps it from following a transport at all. The
    sound is chosen by its "Sound" choice text. */
bool chooseSound (juce::AudioPluginInstance& plugin, const juce::String& sound, juce::String& error)
{
    auto* choice = parameterNamed (plugin, "Sound");
    if (choice == nullptr)
    {
        error = "the plug-in has no \"Sound\" parameter";
        return false;
    }

    // Hosted VST3 parameters do not say they are discrete, so their choice
    // texts are read step by step.
    juce::StringArray names;
    const auto steps = choice->getNumSteps();
    for (int i = 0; i < steps && steps < 1000; ++i)
        names.add (choice->getText ((float) i / (float) juce::jmax (1, steps - 1), 100));

    const auto index = names.indexOf (sound);
    if (index < 0 || names.size() < 2)
    {
        error = "no sound named \"" + sound + "\" (there are: " + names.joinIntoString (", ") + ")";
        return false;
    }

    if (auto* live = parameterNamed (plugin, "Live (play with FL)"))
        setNormalised (*live, 0.0f);

    setNormalised (*choice, (float) index / (float) (names.size() - 1));
    return true;
}
} // namespace

std::unique_ptr<BenchSynth> loadHosted (juce::AudioPluginFormatManager& formats, const LoadRequest& request,
                                        StoppedTransport& transport, juce::String& error)
{
    juce::AudioPluginFormat* format = nullptr;
    for (auto* f : formats.getFormats())
        if (f->getName() == request.format)
            format = f;

    if (format == nullptr)
    {
        error = "this build hosts no " + request.format + " plug-ins";
        return {};
    }

    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, request.identifier);
    if (types.isEmpty())
    {
        error = "no " + request.format + " plug-in found at " + request.identifier;
        return {};
    }

    auto instance = format->createInstanceFromDescription (*types.getFirst(), request.sampleRate, request.blockSize, error);
    if (instance == nullptr)
    {
        if (error.isEmpty())
            error = "the plug-in could not be created";
        return {};
    }

    // Stereo out, no input where the plug-in lets the host choose.
    instance->enableAllBuses();
    instance->setPlayHead (&transport);
    instance->setNonRealtime (false);
    instance->setRateAndBufferSizeDetails (request.sampleRate, request.blockSize);
    instance->prepareToPlay (request.sampleRate, request.blockSize);

    if (request.sound.isNotEmpty() && ! chooseSound (*instance, request.sound, error))
        return {};

    auto synth = std::make_unique<HostedSynth> (std::move (instance));
    synth->settle (request.sampleRate, request.blockSize, 300);

    if (request.sound.isNotEmpty())
    {
        auto* choice = parameterNamed (synth->instance(), "Sound");
        const auto playing = choice->getText (choice->getValue(), 100);
        if (playing != request.sound)
        {
            error = "the plug-in plays \"" + playing + "\", not \"" + request.sound + "\"";
            return {};
        }
    }

    return synth;
}
} // namespace peerbench
