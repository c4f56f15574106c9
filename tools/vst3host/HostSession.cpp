/*
 * Hosts a VST3 plug-in and runs it block by block under a simulated transport. The constructor
 * creates the instance, gives it the transport as play head and prepares it; run then sends blocks
 * through it, gathers notes, peak and optional audio, and moves the transport on while it plays.
 * Parameter changes go in from the host side, and settle gives the plug-in processing and message
 * time to act on them. The state helpers convert between the component's raw bytes and the XML
 * that JUCE's hosting wraps around them.
 */
#include "HostSession.h"

#include <atomic>
#include <cmath>
#include <memory>

namespace vst3host
{
juce::Optional<juce::AudioPlayHead::PositionInfo> Transport::getPosition() const
{
    PositionInfo info;
    info.setBpm (bpm);
    info.setPpqPosition (ppq);
    info.setIsPlaying (playing);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature {});
    return info;
}

// JUCE's host stores the component state as base64 text in an IComponent element. If the XML or
// that element is absent, the result is an empty block.
juce::MemoryBlock componentState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostBlock, bytes;
    plugin.getStateInformation (hostBlock);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostBlock.getData(), (int) hostBlock.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            bytes.fromBase64Encoding (component->getAllSubText());
    return bytes;
}

void restoreComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentBytes)
{
    // Builds the same wrapping that componentState takes apart, with the IComponent element alone.
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (componentBytes.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    plugin.setStateInformation (block.getData(), (int) block.getSize());
}

HostSession::HostSession (const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        // No instance is created on this path, and prepare, parameter and run use it unchecked, so
        // callers must look at the load result first.
        loadError = "no VST3 plug-in class found in " + bundle.getFullPathName();
        return;
    }

    desc = *types.getFirst();
    // Times the creation alone, leaving out the scan before it and the prepare after it.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    instance = format.createInstanceFromDescription (desc, sampleRate, blockSize, loadError);
    createMs = juce::Time::getMillisecondCounterHiRes() - start;

    if (instance != nullptr)
    {
        instance->setPlayHead (&transport);
        prepare (sampleRate, blockSize);
    }
}

void HostSession::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    instance->releaseResources();
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
}

juce::AudioProcessorParameter* HostSession::parameter (const juce::String& name) const
{
    for (auto* p : instance->getParameters())
        if (p->getName (100) == name)
            return p;

    return nullptr;
}

bool HostSession::setNormalised (const juce::String& name, float value)
{
    if (auto* p = parameter (name))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (value);
        p->endChangeGesture();
        return true;
    }

    return false;
}

bool HostSession::setIndex (const juce::String& name, int index)
{
    if (auto* p = parameter (name))
    {
        // Spreads the indices evenly over 0 to 1: with 4 steps, index 2 becomes 2/3. The minimum
        // of 2 keeps the divisor above zero.
        const auto steps = juce::jmax (2, p->getNumSteps());
        return setNormalised (name, (float) index / (float) (steps - 1));
    }

    return false;
}

RunResult HostSession::run (long long numSamples, bool keepAudio, const juce::MidiBuffer* firstBlockInput)
{
    RunResult result;
    const auto channels = juce::jmax (2, instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, juce::jmax (1, blockSize));
    juce::MidiBuffer midi;

    if (keepAudio)
    {
        result.audio.setSize (2, (int) numSamples);
        result.audio.clear();
    }

    for (long long done = 0; done < numSamples;)
    {
        const auto n = (int) juce::jmin ((long long) blockSize, numSamples - done);
        // A view onto the same memory, so a short last block needs no new buffer: 1000 samples at
        // block size 512 run as 512 and 488.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, n);
        view.clear();
        midi.clear();

        // Input positioned beyond the first block's n samples is not sent.
        if (done == 0 && firstBlockInput != nullptr)
            midi.addEvents (*firstBlockInput, 0, n, 0);

        // The MIDI buffer carries input in and the plug-in's output back, which is why it is
        // cleared for each block.
        instance->processBlock (view, midi);

        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();

            // Positions count from the block's start, so adding done makes them absolute over the
            // run. A note-on with velocity 0 is recorded as a note-off, as JUCE reads it.
            if (m.isNoteOnOrOff())
                result.events.push_back ({ done + meta.samplePosition, m.getChannel(), m.getNoteNumber(),
                                           m.isNoteOn() ? m.getVelocity() : 0, m.isNoteOn() });
        }

        for (int c = 0; c < juce::jmin (2, channels); ++c)
        {
            const auto* data = view.getReadPointer (c);

            for (int i = 0; i < n; ++i)
            {
                // A NaN or infinity clears the flag but stays out of the peak, which remains a
                // usable number.
                if (! std::isfinite (data[i]))
                    result.finite = false;
                else
                    result.peak = juce::jmax (result.peak, std::abs (data[i]));
            }

            if (keepAudio)
                result.audio.copyFrom (c, (int) done, view, c, 0, n);
        }

        // Moves on only after the block, so the play head reports the position of the block's
        // first sample. 480 samples at 120 bpm and 48000 Hz add 0.02 beats.
        if (transport.playing)
            transport.ppq += n * transport.bpm / 60.0 / sampleRate;

        done += n;
    }

    return result;
}

void HostSession::settle (int ms)
{
    // With the transport stopped, the blocks below leave the song position where it was.
    const auto wasPlaying = transport.playing;
    transport.playing = false;
    run ((long long) (sampleRate * ms / 1000.0));
    // The message loop runs instead of a sleep: on Windows the plug-in's
    // message thread is this host thread, so its asynchronous work (the
    // regeneration after a Length or Mood change) runs only while this
    // thread dispatches messages. On Linux JUCE's VST3 wrapper gives the
    // plug-in a message thread of its own, which hid the difference.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    // One more stopped block lets the processing side run after the messages have been handled.
    run (blockSize);
    transport.playing = wasPlaying;
}

bool messageLoopDelivers (int timeoutMs)
{
    // Shared, so that a message delivered after the wait touches no dead local.
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });

    // Waits in 10 ms slices, so it returns soon after delivery instead of using up the whole
    // timeout.
    for (int waited = 0; waited < timeoutMs && ! delivered->load(); waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return delivered->load();
}
} // namespace vst3host
