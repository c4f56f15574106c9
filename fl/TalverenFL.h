#pragma once

#include "fl/FLPlayHead.h"
#include "fl/FlHostInterface.h"
#include "fl/FlVoices.h"
#include "fl/StatLogger.h"
#include "processor/TalverenProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

/** The FL Studio native plug-in object: one per instance, made by
    CreatePlugInstance. It owns the processor, its editor while open, the JUCE
    GUI run time of the instance and the voice statistics timer, and turns
    the host's operations and messages into processor calls.

    The host reads `object`'s fields directly and passes its address back as
    the first argument of every operation, so `object` is the first member.

    Threads: construction, destruction, the editor and the piano-roll insert
    on the message thread (the host's main thread); host messages and voice
    operations on any host thread; renderOutput on the audio thread. */
class TalverenFL
{
public:
    /** Asks the host for its interface version, starts JUCE, builds the
        processor and installs the play head and piano-roll writer, logs the
        load line and, on the message thread, starts the statistics timer.
        May throw (allocation): CreatePlugInstance catches. */
    TalverenFL (fl::HostObject* host, intptr_t hostTag);

    /** Timer, editor, processor, JUCE run time, in that order. Message thread. */
    ~TalverenFL();

    /** The instance behind the object the host holds. */
    static TalverenFL* fromObject (fl::PluginObject* object) noexcept;

    /** The operation table every instance shares. */
    static const fl::PluginTable& operationTable() noexcept;

    /** The static info record, with the name buffers it points to set. */
    static const fl::PluginInfoRecord& infoRecord() noexcept;

    //==============================================================================
    /** Host messages 0, 3, 4, 12, 14, 20 and 50; every other id answers 0. Any thread. */
    intptr_t handleHostMessage (uintptr_t messageId, intptr_t index, intptr_t value);

    /** Saves (save non-zero) or loads the state chunk. A chunk that fails a
        check leaves the state as it was. Host thread. */
    void saveOrLoadState (fl::Stream* stream, int32_t save);

    /** Renders *length frames into the interleaved stereo buffer, in chunks
        of what the processor is prepared for; while FL plays, each chunk
        plays at the song position the chunks before it reached. Audio thread. */
    void renderOutput (float* buffer, int32_t* length);

    /** Voice operations (FlVoices). Host threads. */
    intptr_t startVoice (const void* voiceParams, intptr_t voiceTag) noexcept { return voices.startVoice (voiceParams, voiceTag); }
    void releaseVoice (intptr_t handle) noexcept { voices.releaseVoice (handle); }
    void freeVoice (intptr_t handle) noexcept { voices.freeVoice (handle); }

    /** The processor's piano-roll writer: sends the notes to the host with
        message 17 and returns their number, or -2 without a matching host,
        off the message thread or when the block cannot be allocated. */
    int writePianoRollNotes (const std::vector<tv::NoteEv>& notes);

    /** Hands the editor back to the processor and deletes it; the editor
        window becomes 0. Message thread. */
    void closeEditor();

    /** True when a JUCE message manager exists and this is its thread. */
    static bool onMessageThread() noexcept;

    //==============================================================================
    /** Bounds of what the host may set: sample rates in Hz, block sizes in frames. */
    static constexpr int minSampleRate = 8000, maxSampleRate = 768000;
    static constexpr int maxBlockSize = 65536;
    static constexpr int defaultPpq = 96;

    fl::PluginObject object {};
    fl::HostObject* host = nullptr;
    bool abiOk = false;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> guiInitialiser;
    std::unique_ptr<TalverenProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    FLPlayHead playHead;
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int32_t> blockSize { 512 };
    double preparedRate = 0.0;
    int32_t preparedBlock = 0;
    juce::AudioBuffer<float> renderBuffer;
    std::atomic<float> samplesPerTick { 0.0f };
    std::atomic<int32_t> ppq { defaultPpq };
    FlVoices voices;
    std::unique_ptr<StatLogger> statLogger;

private:
    void showEditor (intptr_t parentWindow);
    void prepareFor (int frames);
    void followHostTransport();
    void renderChunks (float* buffer, int frames);

    intptr_t dispatch (intptr_t messageId, intptr_t value) const;

    /** The host window the editor is attached to, 0 when none. */
    intptr_t attachedParent = 0;

    /** The queued voice events for the first chunk of a render; reserved
        once so that the audio thread does not allocate for them. */
    juce::MidiBuffer renderMidi;

    JUCE_DECLARE_NON_COPYABLE (TalverenFL)
};
