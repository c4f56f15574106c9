// Speed of the processor: instance creation (constructor to the first
// regenerated progression); processBlock at 48 kHz / 512 samples with the
// loop holding 24 notes, against the synthesizer alone rendering the same
// notes on the same voices from the same seeds and pump position (the
// overhead per preset is the ratio of the two; same_as_synth 1 shows the two
// wrote the same bits); an instance in silence, its chain skipped at rest and
// run in full; and sixteen instances in silence together. Reports
// x_realtime, audio seconds per second of CPU time, and for the silent
// instances cpu_per_audio_second.

#include "processor/TalverenProcessor.h"
#include "ScratchFolders.h"
#include "sound/VoiceDriver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double beatsPerBlock = blockSize * 120.0 / 60.0 / sampleRate;

class PlayingHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }

    double ppq = 0.0;
};

void setPreset (TalverenProcessor& p, int preset)
{
    auto* param = p.parameters.getParameter (tv::ParamIds::preset);
    param->setValueNotifyingHost (param->convertTo0to1 ((float) preset));
    p.handleUpdateNowIfNeeded();
}

constexpr int numNotes = 24;
int noteNumber (int v) { return 36 + (v * 7) % 48; }

// Longer than any run, so the notes start once and are never ended, wrapped or
// chased: the synth-only case starts them once too.
constexpr double loopBeats = 1.0e6;

/** The velocity the synthesizer gets for a loop note of velocity 0.8 (it
    travels as a 7-bit MIDI value). */
float synthVelocity() { return (float) juce::MidiMessage::floatValueToMidiByte (0.8f) / 127.0f; }

/** Fixed seeds for every voice, so both cases draw the same phases. */
void seedVoices (tv::SynthEngine& synth)
{
    for (size_t i = 0; i < synth.voices.size(); ++i)
        synth.voices[i].random.setSeed ((juce::int64) i + 1);
}

/** A loop of one chord of 24 notes held over its whole (very long) length. */
void holdTwentyFourNotes (TalverenProcessor& p)
{
    std::vector<tv::NoteEv> notes;
    for (int v = 0; v < numNotes; ++v)
    {
        tv::NoteEv n;
        n.start = 0.0;
        n.length = loopBeats;
        n.note = noteNumber (v);
        n.velocity = 0.8f;
        notes.push_back (n);
    }

    const juce::SpinLock::ScopedLockType lock (p.playbackLock);
    p.playNotes = notes;
    p.chordStarts = { 0.0 };
    p.chordSpans = { { 0.0, loopBeats } };
    p.loopLengthBeats = loopBeats;
    p.resetRequested = true;
}

/** A processor prepared at 48 kHz / 512 on a preset, transport playing at
    120 BPM, "live" as given; the preset switch has been applied. */
struct PlayingProcessor
{
    ScratchFolders folders { false };
    TalverenProcessor p;
    PlayingHead head;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;

    PlayingProcessor (int preset, bool liveOn)
    {
        p.setPlayHead (&head);
        p.setRateAndBufferSizeDetails (sampleRate, blockSize);
        p.prepareToPlay (sampleRate, blockSize);
        setPreset (p, preset);
        auto* live = p.parameters.getParameter (tv::ParamIds::live);
        live->setValueNotifyingHost (liveOn ? 1.0f : 0.0f);
        p.handleUpdateNowIfNeeded();
        midi.ensureSize (65536);
        processOneBlock();
    }

    ~PlayingProcessor() { p.setPlayHead (nullptr); }

    void processOneBlock()
    {
        midi.clear();
        p.processBlock (buffer, midi);
        head.ppq += beatsPerBlock;
    }
};

void createInstance (benchmark::State& state)
{
    const ScratchFolders folders (false);

    for (auto _ : state)
    {
        auto p = std::make_unique<TalverenProcessor>();
        benchmark::DoNotOptimize (p->generationCounter);
    }
}

/** The synthesizer alone, set up as the processor sets it up for the loop
    below: the preset switched, one silent block rendered (the processor's
    first block, whose silence moves the multiband's gains), the same voice
    seeds, the same 24 notes at the same velocity through the processor's
    voice allocation (one legato voice for the glide presets), the same
    amounts and the same pump positions. */
struct SynthAlone
{
    std::unique_ptr<tv::SynthEngine> engine = std::make_unique<tv::SynthEngine>();
    tv::test::VoiceDriver driver { *engine };
    std::vector<float> left = std::vector<float> (blockSize), right = std::vector<float> (blockSize);
    tv::FxParams fx;
    double ppq = 0.0;

    explicit SynthAlone (int preset)
    {
        engine->prepare (sampleRate, blockSize);
        driver.switchPreset (preset);
        fx = driver.presetFx (0.8f);
        renderOneBlock();

        seedVoices (*engine);
        for (int v = 0; v < numNotes; ++v)
            driver.startNote (noteNumber (v), synthVelocity());
    }

    void renderOneBlock()
    {
        engine->render (left.data(), right.data(), blockSize, {}, fx, ppq, 120.0);
        ppq += beatsPerBlock;
    }
};

/** The processor playing the 24-note loop; the notes start in the block
    after the set-up (its second). "live" goes on only then, so that no note
    of the progression made at construction sounds first. */
struct LoopingProcessor : PlayingProcessor
{
    explicit LoopingProcessor (int preset)
        : PlayingProcessor (preset, false)
    {
        seedVoices (p.synth);
        holdTwentyFourNotes (p);
        p.parameters.getParameter (tv::ParamIds::live)->setValueNotifyingHost (1.0f);
        p.handleUpdateNowIfNeeded();
    }
};

constexpr int warmUpBlocks = 200; // past every attack, so the steady state is timed

/** 1 when the processor's first blocks are bit for bit the synthesizer's
    alone: the two cases then render the same notes, voices and phases. */
int sameOutputAsSynthAlone (int preset)
{
    LoopingProcessor pp (preset);
    SynthAlone alone (preset);

    for (int i = 0; i < warmUpBlocks; ++i)
    {
        pp.processOneBlock();
        alone.renderOneBlock();

        for (int c = 0; c < 2; ++c)
            if (std::memcmp (pp.buffer.getReadPointer (c), c == 0 ? alone.left.data() : alone.right.data(),
                             sizeof (float) * blockSize) != 0)
                return 0;
    }

    return 1;
}

/** Renders the warm-up blocks, times the following ones and reports the
    preset's name, the voices sounding on engine and x_realtime. */
template <typename RenderOneBlock>
void timeBlocks (benchmark::State& state, int preset, const tv::SynthEngine& engine, RenderOneBlock renderOneBlock)
{
    for (int i = 0; i < warmUpBlocks; ++i)
        renderOneBlock();

    for (auto _ : state)
        renderOneBlock();

    int active = 0;
    for (const auto& v : engine.voices)
        active += v.isActive() ? 1 : 0;

    state.SetLabel (tv::presetTable()[(size_t) preset].name);
    state.counters["voices"] = active;
    state.counters["x_realtime"] = benchmark::Counter ((double) blockSize / sampleRate,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}

void processBlockWithLoop (benchmark::State& state)
{
    const int preset = (int) state.range (0);
    LoopingProcessor pp (preset);
    timeBlocks (state, preset, pp.p.synth, [&pp] { pp.processOneBlock(); });
    state.counters["same_as_synth"] = sameOutputAsSynthAlone (preset);
}

void synthOnly (benchmark::State& state)
{
    const int preset = (int) state.range (0);
    const juce::ScopedNoDenormals noDenormals;
    SynthAlone alone (preset);
    timeBlocks (state, preset, *alone.engine, [&alone] { alone.renderOneBlock(); });
}

/** Host MIDI for a four-note chord: its note-ons, or its note-offs. */
void addChord (juce::MidiBuffer& midi, bool on)
{
    for (int note : { 48, 60, 64, 67 })
        midi.addEvent (on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, note), 0);
}

/** An instance in silence (live off, transport playing) on a preset, with
    "ott" at the preset's default or at 0 (ott0 1). played: a chord was held
    for half a second, `silentSeconds` ago; otherwise no note since the
    instance began. */
struct IdleProcessor : PlayingProcessor
{
    IdleProcessor (int preset, bool played, bool ottAtZero, bool skipAtRest, bool snapTails, int silentSeconds)
        : PlayingProcessor (preset, false)
    {
        p.synth.skipAtRest = skipAtRest;
        p.synth.snapTails = snapTails;

        if (ottAtZero)
        {
            p.parameters.getParameter (tv::ParamIds::ott)->setValueNotifyingHost (0.0f);
            p.handleUpdateNowIfNeeded();
        }

        const int blocksPerSecond = (int) (sampleRate / blockSize);
        for (int i = 0; i < silentSeconds * blocksPerSecond; ++i)
        {
            midi.clear();
            if (played && (i == 0 || i == blocksPerSecond / 2))
                addChord (midi, i == 0);
            p.processBlock (buffer, midi);
            head.ppq += beatsPerBlock;
        }
    }
};

/** Reports the CPU time per audio second of one timed iteration, which
    processes one block (of each instance). */
void reportCpuPerAudioSecond (benchmark::State& state)
{
    state.counters["x_realtime"] = benchmark::Counter ((double) blockSize / sampleRate,
                                                       benchmark::Counter::kIsIterationInvariantRate);
    state.counters["cpu_per_audio_second"] = benchmark::Counter ((double) blockSize / sampleRate,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** One idle instance, its chain skipped at rest (skip 1) or run in full (skip 0). */
void idleInstance (benchmark::State& state)
{
    const int preset = (int) state.range (0);
    IdleProcessor pp (preset, state.range (1) != 0, state.range (2) != 0, state.range (3) != 0, true, 120);

    for (auto _ : state)
        pp.processOneBlock();

    state.SetLabel (tv::presetTable()[(size_t) preset].name);
    state.counters["at_rest"] = pp.p.synth.rest.isAtRest() ? 1 : 0;
    reportCpuPerAudioSecond (state);
}

/** Sixteen idle instances in one process, on presets 0 to 14 and 0 again at
    their default amounts, each having held a chord for half a second 30 s
    ago, tails snapped (snap 1) or left to the arithmetic (snap 0); one
    iteration processes one block of each. at_rest counts the instances at
    rest; cpu_per_audio_second is for all sixteen together. */
void sixteenIdleInstances (benchmark::State& state)
{
    constexpr int numInstances = 16;
    std::vector<std::unique_ptr<IdleProcessor>> instances;
    for (int i = 0; i < numInstances; ++i)
        instances.push_back (std::make_unique<IdleProcessor> (i % (int) tv::presetTable().size(), true, false, true,
                                                              state.range (0) != 0, 30));

    for (auto _ : state)
        for (auto& instance : instances)
            instance->processOneBlock();

    int atRest = 0;
    for (const auto& instance : instances)
        atRest += instance->p.synth.rest.isAtRest() ? 1 : 0;

    state.counters["at_rest"] = atRest;
    reportCpuPerAudioSecond (state);
}
} // namespace

BENCHMARK (createInstance)->Unit (benchmark::kMillisecond);
BENCHMARK (processBlockWithLoop)->DenseRange (0, 14)->Unit (benchmark::kMicrosecond);
BENCHMARK (synthOnly)->DenseRange (0, 14)->Unit (benchmark::kMicrosecond);
BENCHMARK (idleInstance)
    ->ArgNames ({ "preset", "played", "ott0", "skip" })
    ->ArgsProduct ({ { 0, 4, 6, 9, 14 }, { 1 }, { 0, 1 }, { 0, 1 } })
    ->Args ({ 0, 0, 0, 0 })
    ->Args ({ 0, 0, 0, 1 })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (sixteenIdleInstances)->ArgName ("snap")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
