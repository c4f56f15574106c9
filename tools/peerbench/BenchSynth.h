#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace peerbench
{
/** One synthesizer instance the bench drives: hosted through JUCE's plug-in
    formats, or through the bench's own DSSI loader. Everything runs on the
    one thread that times it. */
class BenchSynth
{
public:
    virtual ~BenchSynth() = default;

    /** The name the results table shows. */
    virtual juce::String name() const = 0;

    /** Channels the buffer handed to render must have (outputs and inputs). */
    virtual int bufferChannels() const = 0;

    /** Renders buffer.getNumSamples() samples with the MIDI events of this
        block; the buffer comes cleared and its first two channels are read
        as the output. */
    virtual void render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) = 0;

    /** Note-ons the synth put out of its own accord (a pattern, a loop or an
        arpeggio playing), which would make it cost more than the notes sent. */
    virtual int ownNotesPlayed() const { return 0; }
};

/** The host's stopped transport, so that no plug-in plays a pattern or an
    arpeggio of its own: only the notes the bench sends sound. */
class StoppedTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setPpqPosition (0.0);
        info.setTimeInSamples (0);
        info.setIsPlaying (false);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature {});
        return info;
    }
};

/** What a setting up of one synth needs and returns. */
struct LoadRequest
{
    juce::String format;     ///< "VST3", "LV2" or "DSSI"
    juce::String identifier; ///< bundle path, LV2 URI or DSSI library path
    juce::String sound;      ///< for our plug-in: the "Sound" choice to select; else empty
    double sampleRate = 48000.0;
    int blockSize = 512;
};

/** Loads and prepares one instance; nullptr with error set when it cannot.
    Message thread. */
std::unique_ptr<BenchSynth> loadHosted (juce::AudioPluginFormatManager& formats, const LoadRequest& request,
                                        StoppedTransport& transport, juce::String& error);

/** True when this build carries the DSSI loader. */
bool dssiAvailable();

std::unique_ptr<BenchSynth> loadDssi (const LoadRequest& request, juce::String& error);
} // namespace peerbench
