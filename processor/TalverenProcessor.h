#pragma once

#include "engine/GenRecords.h"
#include "processor/ParamIds.h"
#include "processor/StateHandoff.h"
#include "sound/SynthEngine.h"
#include "update/Updater.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

/** Start and end of one chord, in beats from the loop start. */
struct ChordSpan
{
    double start = 0.0;
    double end = 0.0;
};

/** One undo snapshot of the generation state. The melody seed, the other
    parameters and the progression itself are not part of it. */
struct HistoryEntry
{
    int mood = 0;
    int seed = 1;
    std::vector<juce::String> overrides;
    std::vector<bool> locks;
    int lockTonic = -1;
    bool lockMinor = false;
    int rhythmSeed = 0;
};

/** The host-facing plug-in object of both deliverables: parameters, the
    generation state with its undo history, the loop playback shared with the
    audio thread, the built-in synthesizer and the updater.

    Threads: construction, destruction, every action, state restore and the
    asynchronous parameter update run on the message thread; processBlock on
    the audio thread; parameterChanged on whichever thread changed a
    parameter. The generation state is message-thread only; the playback data
    is guarded by playbackLock (the audio thread only tries it); everything
    else that crosses threads is atomic. */
class TalverenProcessor : public juce::AudioProcessor,
                          public juce::AudioProcessorValueTreeState::Listener,
                          public juce::AsyncUpdater
{
public:
    /** Builds the parameters, draws the seeds, reads the UI scale from the
        settings file and regenerates once. Message thread. */
    TalverenProcessor();

    /** Cancels a pending update, stops listening, and lets the updater end
        a running pass (it cancels its network stream and joins its thread
        without killing it). Message thread. */
    ~TalverenProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "TALVEREN"; }

    /** Prepares the synthesizer for max(64, maximumExpectedSamplesPerBlock)
        samples and sizes every buffer the audio callback uses. Called by the
        host while no block is processed. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}

    /** The audio callback: loop scheduling, auditions, host notes, voice
        allocation, rendering and the loop's MIDI output. A block longer than
        prepared is scheduled as one and rendered in pieces; a block without
        samples keeps the host's notes for the next block. Audio thread;
        allocates nothing (once prepared) and never waits. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    /** While the host bypasses the instrument: silence, none of the host's
        MIDI passes through, and the loop notes sent so far end at sample 0
        so none hangs on the host's track. Audio thread, no allocation
        beyond the host's own MIDI buffer. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 3.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** Applies uiScale to an open editor at once (after a state restore).
        Inside the FL wrapper the scale is only stored: the window keeps its
        size until it is opened again. Defined beside the editor, so the
        processor never includes the user interface. Message thread. */
    void rescaleOpenEditor();

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    /** The one program carries the plug-in's name: a VST3 host lists it in
        its program list, and an unnamed program fails conformance checks. */
    const juce::String getProgramName (int) override { return getName(); }
    void changeProgramName (int, const juce::String&) override {}

    /** Saved state: the parameter tree plus a "GEN" child. Message thread. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Makes the current seeds, locks, tokens, locked key and scale what a
        save from another thread sees. Message thread, after every change of
        them (regenerate, toggleLock, setUiScale, restore). */
    void publishSavedState();

    /** True only for a stereo main output; input buses are not examined. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Records which generation input changed and triggers the asynchronous
        update; a value equal to the one the parameter reported last is no
        change and records nothing. Touches atomics only. Any thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Applies a new preset's effect defaults and the consequences of a new
        mood, length, flow or key, then regenerates. Message thread. */
    void handleAsyncUpdate() override;

    //==============================================================================
    /** The 18 parameters, in host order. Called once, when `parameters` is built. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Sets a parameter to a plain value as one host gesture; an id the tree
        does not hold is skipped. Message thread. */
    void setParameterGesture (const juce::String& id, float plainValue);

    /** A parameter's current plain value (0 for an unknown id); a value that
        is not finite reads as the parameter's default. Any thread. */
    float rawParam (const char* id) const;

    /** The output gain handed to the synthesizer for a "volume" value 0..1:
        volume^1.6 × 1.4, so 0.8 gives about 0.98 and 1 gives 1.4. Any thread. */
    static float volumeGain (float volume) noexcept { return std::pow (volume, 1.6f) * 1.4f; }

    //==============================================================================
    // Generation state, regeneration and history. Message thread.

    /** The generation inputs for the current parameters and state. */
    tv::GenParams makeGenParams() const;

    /** Rebuilds the progression, the notes and the playback data, raises
        generationCounter and rewrites the piano-roll files. */
    void regenerate();

    /** The part of regenerate after generation: renders the notes of the
        current progression, swaps them into the playback data, raises
        generationCounter and rewrites the piano-roll files. For callers that
        have just generated the progression for the current state. */
    void installProgression();

    /** The current progression's notes for the current style, bass and
        melody switches and melSeed. */
    std::vector<tv::NoteEv> currentNotes() const;

    /** The names of the unlocked chords of the current progression, each
        followed by "|". */
    juce::String unlockedChordKey() const;

    /** True when at least one slot is locked. */
    bool anyChordLocked() const;

    /** Drops every lock, override token and the locked tonic, and lets the
        chord-change rhythm follow the seed again. Message thread. */
    void clearLocksAndOverrides();

    /** Applies a recorded "bars"/"flow" change (locks and overrides go) and
        "key" change (the locked tonic goes), consuming both flags. Message
        thread. */
    void applySlotAndKeyChanges();

    /** A snapshot of the current generation state. */
    HistoryEntry makeHistoryEntry() const;

    /** Restores the newest history entry and regenerates; nothing on an empty history. */
    void undo();

    /** A new seed: an integer below 2^30 from the system generator, plus 1. */
    static int drawSeed();

    //==============================================================================
    // Editing actions. Message thread.

    /** New seeds until an unlocked chord changes (at most 8 draws), keeping
        locked chords; pushes history and regenerates. */
    void newChords();
    /** Another mood (0..7) with a new seed and no locks; the current mood
        again means newChords. Pushes history and regenerates. */
    void selectMood (int moodIndex);
    /** Replaces chord chordIndex (0..n-1) with a new one from the mood's
        vocabulary, regenerates and auditions it; other indices do nothing. */
    void rerollChordAt (int chordIndex);
    /** Requests (or stops) an audition; returns the chord that was being auditioned. */
    int auditionChord (int chordIndex);
    /** Exchanges two chords with their locks, or copies one over the other;
        out-of-range or equal indices do nothing. */
    void moveChord (int sourceIndex, int targetIndex, bool copy);
    /** Locks or unlocks a chord slot; takes effect at the next regeneration. */
    void toggleLock (int chordIndex);
    /** A new melody seed, switching "melody" on; not part of the history. */
    void newMelody();
    /** Sets "preset" (0..14) as one host gesture. */
    void loadPreset (int presetIndex);
    /** Sets a parameter to a plain value as one host gesture; unknown ids do nothing. */
    void setParam (const juce::String& id, float plainValue);
    /** The editor scale, clamped to 0.5..1.25, stored in the settings file
        with two decimals when persist is set. */
    void setUiScale (float scale, bool persist);

    //==============================================================================
    // MIDI export and piano-roll files. Message thread.

    /** "TALVEREN <Mood> <Key> <bars>bars <tempo>bpm", without extension. */
    juce::String midiFileName() const;
    /** Writes the notes as a MIDI file into the documents folder (save) or
        the temporary folder (drag) and returns it. */
    juce::File exportMidiFile (bool save);
    /** Writes FL Studio's piano-roll script and exchange file when FL
        Studio's settings folder exists; true when the exchange file was written. */
    bool writePianoRollScript();
    /** The piano-roll writer's result for the current notes, 0 without one. */
    int insertIntoHostPianoRoll();

    //==============================================================================
    /** Installed only by the FL native binding; returns the notes sent, -2 when
        it may not call the host. */
    std::function<int (const std::vector<tv::NoteEv>&)> pianoRollWriter;
    /** Set by the FL native binding. */
    bool insideFlWrapper = false;

    juce::AudioProcessorValueTreeState parameters;

    /** Chord under the play position, -1 when nothing plays. Written by the audio thread. */
    std::atomic<int> currentChordIndex { -1 };
    /** Loop (or audition) position in beats, -1 when nothing plays. Audio thread writes. */
    std::atomic<float> playPositionBeats { -1.0f };
    /** Host tempo clamped to 30..300 BPM, as the audio thread saw it last. */
    std::atomic<double> hostBpm { 120.0 };
    /** Chord being auditioned, -1 none. Audio thread writes. */
    std::atomic<int> auditionedChord { -1 };

    tv::Updater updater;

    // Generation state: message thread only.
    std::vector<HistoryEntry> history;
    tv::Progression progression;
    int seed = 1;
    int melSeed = 1;
    int rhythmSeed = 0;
    std::vector<juce::String> overrides;
    std::vector<bool> locks;
    int lockTonic = -1;
    bool lockMinor = false;
    int generationCounter = 0;
    bool skipMoodReseed = false;
    float uiScale = 0.5f;

    /** The built-in synthesizer. Audio thread (prepared from prepareToPlay). */
    tv::SynthEngine synth;

    // Playback data: written by regenerate and read by processBlock, both
    // only while holding playbackLock.
    juce::SpinLock playbackLock;
    std::vector<tv::NoteEv> playNotes;
    std::vector<double> chordStarts;
    std::vector<ChordSpan> chordSpans;
    double loopLengthBeats = 16.0;
    bool resetRequested = false;

    /** The editor's PLAY switch: the loop plays without the host transport. */
    std::atomic<bool> previewPlaying { false };
    /** -1 none, -2 stop the audition, otherwise the chord to audition. Exchanged on both sides. */
    std::atomic<int> auditionRequest { -1 };

    // Audio-thread state: only processBlock and prepareToPlay touch it.
    double freeRunBeats = 0.0;
    double expectedBeats = -1.0;
    bool wasPlaying = false;
    bool hostNotesSeen = false;
    std::vector<int> soundingNotes;
    double auditionBeats = -1.0;
    double auditionEndBeats = 0.0;
    int auditionChordIndex = -1;
    std::vector<int> auditionNotes;
    juce::AudioBuffer<float> scratchBuffer;

    // Parameter change bookkeeping.
    std::atomic<int> pendingPreset { -1 };
    std::atomic<bool> moodChanged { false };
    std::atomic<bool> slotsChanged { false };
    std::atomic<bool> keyChanged { false };
    int lastAppliedPreset = 0;

    /** The plain value each parameter last reported to parameterChanged (its
        default until then), indexed like tv::ParamIds::all. */
    std::array<std::atomic<float>, tv::ParamIds::count> lastReported {};

    /** MIDI bytes reserved for each per-block event list; the audio thread
        drops events beyond it rather than allocate. */
    static constexpr int midiBufferBytes = 65536;

    /** True when an event of numBytes still fits the reserved storage of an
        event list (each event costs its position, its size and its bytes). */
    static bool fitsReserved (const juce::MidiBuffer& events, int numBytes) noexcept
    {
        return events.data.size() + (int) (sizeof (int32_t) + sizeof (uint16_t)) + numBytes <= midiBufferBytes;
    }

private:
    friend class PlaybackBlock;

    /** Per-block event lists, kept as members with reserved storage so that
        the audio callback never allocates; pendingHostNotes holds the host's
        notes from a block without samples until the next block. */
    juce::MidiBuffer synthEvents, hostEvents, pendingHostNotes;

    /** The sound of a VST3 block longer than the host prepared for, which the
        host's buffer cannot hold; sized in prepareToPlay, VST3 build only. */
    juce::AudioBuffer<float> oversizeOutput;

    /** Blocks up to this many samples still get their whole sound in the VST3
        build when the host passes more than it prepared for. */
    static constexpr int oversizeOutputSamples = 65536;

    /** One parameter's plain value as the audio thread reads it: a value
        that is not finite reads as the parameter's default, so none ever
        reaches the synthesizer. */
    struct RawParam
    {
        std::atomic<float>* value = nullptr;
        float defaultValue = 0.0f;

        float read() const noexcept
        {
            const auto v = value->load();
            return std::isfinite (v) ? v : defaultValue;
        }
    };

    /** The values processBlock reads, looked up once. */
    struct RawParams
    {
        RawParam live, preset, tone, detune, ott, pump, reverb, delay, glue, volume;
    } raw;

    /** The raw value and plain default of a parameter of the tree. */
    RawParam bindRaw (const char* id) const;

    /** Capacity every audio-thread list and event buffer is reserved to. */
    void reserveAudioStorage();

    // Audio-thread helpers (TalverenVoices.cpp).

    /** Copies the host's note-ons, note-offs, all-notes-off and all-sound-off
        into synthEvents; notes a note-on that arrives while the host plays. */
    void addHostMidi (const juce::MidiBuffer& hostMidi, bool hostPlaying) noexcept;
    /** Voice allocation: mono legato on voice 0 for glide presets, otherwise
        polyphonic with retrigger and stealing. velocity 0..1. */
    void startNote (int note, float velocity) noexcept;
    void stopNote (int note) noexcept;
    /** Where a block's sound goes: channel pointers holding at least
        `writable` samples each. */
    struct OutputTarget
    {
        float* const* channels = nullptr;
        int numChannels = 0;
        int writable = 0;
        bool spilled = false; ///< the sound goes to oversizeOutput
    };

    /** The output for a block of numSamples in buffer. Normally the buffer
        itself; a VST3 block longer than the host prepared for goes to
        oversizeOutput instead (or, when even that is too short, only the
        prepared length of the buffer is written), because JUCE's VST3
        wrapper hands over channels only as long as the prepared size. */
    OutputTarget outputFor (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Renders numSamples through scratchBuffer in pieces as long as it,
        playing synthEvents in order at their sample positions, and copies
        each piece into target (silence in channels beyond the second).
        basePpq is the beat at sample 0. */
    void renderWithEvents (int numSamples, double basePpq, double beatsPerSample, double tempo,
                           const OutputTarget& target) noexcept;

    /** Keeps the host's note events of a block without samples for sample 0
        of the next block. */
    void keepHostNotes (const juce::MidiBuffer& hostMidi) noexcept;

    /** Applies a block that setStateInformation received on another thread. Message thread. */
    void restoreStateBlock (const juce::MemoryBlock& block);

    /** Hands saving and restoring between host threads and the message
        thread (TalverenProcessorState.cpp). Declared last, so it is
        destroyed first and no handed-over restore runs on a dying object. */
    StateHandoff stateHandoff { [this] (const juce::MemoryBlock& block) { restoreStateBlock (block); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalverenProcessor)
};
