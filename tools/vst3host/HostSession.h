#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace vst3host
{
/** A transport the session advances block by block. */
class Transport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = false;
};

/** One note event of the plug-in's MIDI output at an absolute sample. */
struct NoteEvent
{
    long long sample = 0;
    int channel = 1;
    int note = 0;
    int velocity = 0; ///< 0 for a note-off
    bool on = false;
};

/** What a run of blocks produced. */
struct RunResult
{
    std::vector<NoteEvent> events;
    bool finite = true;
    float peak = 0.0f;
    juce::AudioBuffer<float> audio; ///< only when the run was asked to keep it
};

/** The plug-in's own saved state (its IComponent stream), which JUCE's
    VST3 hosting keeps base64-encoded inside an XML block of its own; empty
    when the host block does not carry it. */
juce::MemoryBlock componentState (juce::AudioPluginInstance& plugin);

/** True when a message posted to this thread's message loop arrives within
    timeoutMs while the loop runs. Under wine without a display no window,
    not even JUCE's hidden message window, can be created, so every posted
    message is lost: the plug-in's asynchronous work would never run.
    Message thread. */
bool messageLoopDelivers (int timeoutMs = 2000);

/** Hands exactly these bytes to the plug-in's IComponent setState, through
    JUCE's VST3 hosting (which takes them inside an XML block of its own). */
void restoreComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentBytes);

/** The real TALVEREN.vst3 bundle loaded through JUCE's own VST3 hosting, on
    the message thread, driven like a host drives it. */
class HostSession
{
public:
    /** Loads the first plug-in class of the bundle; error() says why when it fails. */
    explicit HostSession (const juce::File& bundle);

    bool loaded() const { return instance != nullptr; }
    const juce::String& error() const { return loadError; }
    /** Wall time of the factory's createInstance, in milliseconds. */
    double creationMs() const { return createMs; }
    const juce::PluginDescription& description() const { return desc; }
    juce::AudioPluginInstance& plugin() { return *instance; }

    /** (Re)prepares the plug-in for a sample rate and block size. */
    void prepare (double sampleRate, int blockSize);

    /** The hosted parameter whose name is name, or nullptr. */
    juce::AudioProcessorParameter* parameter (const juce::String& name) const;

    /** Sets a parameter by name to a normalised value (0..1). */
    bool setNormalised (const juce::String& name, float value);

    /** Sets a choice or bool parameter by name to an index. */
    bool setIndex (const juce::String& name, int index);

    /** Runs numSamples in blocks of the prepared size (the last may be
        shorter), the transport advancing at its tempo while playing. Host
        MIDI input goes into the first block. */
    RunResult run (long long numSamples, bool keepAudio = false, const juce::MidiBuffer* firstBlockInput = nullptr);

    /** Runs blocks with the transport stopped for about ms milliseconds of
        audio, then runs the message loop for ms of wall time, so that
        parameter changes reach the plug-in and its asynchronous
        regeneration has run. Message thread. */
    void settle (int ms = 300);

    Transport transport;

private:
    juce::VST3PluginFormat format;
    juce::PluginDescription desc;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String loadError;
    double createMs = 0.0;
    double sampleRate = 48000.0;
    int blockSize = 512;
};
} // namespace vst3host
