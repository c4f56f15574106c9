// Speed of the processor: instance creation (constructor to the first
// regenerated progression) and processBlock at 48 kHz / 512 samples with the
// loop holding 24 voices, against the synthesizer rendering the same voices
// on its own. Reports x_realtime, audio seconds per second of CPU time.

#include "processor/TalverenProcessor.h"
#include "ScratchFolders.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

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

/** A loop of one chord of 24 notes held over its whole length. */
void holdTwentyFourNotes (TalverenProcessor& p)
{
    std::vector<tv::NoteEv> notes;
    for (int v = 0; v < 24; ++v)
    {
        tv::NoteEv n;
        n.start = 0.0;
        n.length = 16.0;
        n.note = 36 + (v * 7) % 48;
        notes.push_back (n);
    }

    const juce::SpinLock::ScopedLockType lock (p.playbackLock);
    p.playNotes = notes;
    p.chordStarts = { 0.0 };
    p.chordSpans = { { 0.0, 16.0 } };
    p.loopLengthBeats = 16.0;
    p.resetRequested = true;
}

void createInstance (benchmark::State& state)
{
    const ScratchFolders folders (false);

    for (auto _ : state)
    {
        auto p = std::make_unique<TalverenProcessor>();
        benchmark::DoNotOptimize (p->generationCounter);
    }
}

void processBlockWithLoop (benchmark::State& state)
{
    const ScratchFolders folders (false);
    TalverenProcessor p;
    PlayingHead head;
    p.setPlayHead (&head);
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
    setPreset (p, (int) state.range (0));
    auto* live = p.parameters.getParameter (tv::ParamIds::live);
    live->setValueNotifyingHost (1.0f);
    p.handleUpdateNowIfNeeded();
    holdTwentyFourNotes (p);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (65536);
    p.processBlock (buffer, midi);

    for (auto _ : state)
    {
        midi.clear();
        p.processBlock (buffer, midi);
        head.ppq += blockSize * 120.0 / 60.0 / sampleRate;
        if (head.ppq >= 15.5)
            head.ppq -= 15.0; // a relocation, not a wrap: the notes stay held (chased)
    }

    int active = 0;
    for (const auto& v : p.synth.voices)
        active += v.ampEnv.state != tv::Envelope::idle ? 1 : 0;

    state.counters["voices"] = active;
    state.counters["x_realtime"] = benchmark::Counter ((double) blockSize / sampleRate,
                                                       benchmark::Counter::kIsIterationInvariantRate);
    p.setPlayHead (nullptr);
}

void synthOnly (benchmark::State& state)
{
    const int preset = (int) state.range (0);
    const juce::ScopedNoDenormals noDenormals;
    auto engine = std::make_unique<tv::SynthEngine>();
    engine->prepare (sampleRate, blockSize);
    engine->currentPreset = preset;
    engine->preset = tv::presetTable()[(size_t) preset];
    engine->allNotesOff (true);
    engine->toneEq.selectPreset (preset);

    for (int v = 0; v < 24; ++v)
    {
        auto& voice = engine->voices[(size_t) v];
        voice.drive = tv::presetExtras (preset).drive;
        voice.noteOn (engine->preset, 36 + (v * 7) % 48, 0.8f, (float) sampleRate, false);
    }

    std::vector<float> left (blockSize), right (blockSize);
    tv::VoiceControls controls;
    tv::FxParams fx;
    fx.width = engine->preset.width;
    fx.reverbSize = engine->preset.reverbSize;
    fx.delay = engine->preset.defaultDelay;
    fx.reverb = engine->preset.defaultReverb;
    fx.pump = engine->preset.defaultPump;
    fx.glue = engine->preset.defaultGlue;
    fx.ott = tv::presetExtras (preset).defaultOtt;
    fx.volumeGain = std::pow (0.8f, 1.6f) * 1.4f;
    double ppq = 0.0;

    for (auto _ : state)
    {
        engine->render (left.data(), right.data(), blockSize, controls, fx, ppq, 120.0);
        ppq += blockSize * 120.0 / 60.0 / sampleRate;
    }

    state.counters["x_realtime"] = benchmark::Counter ((double) blockSize / sampleRate,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (createInstance)->Unit (benchmark::kMillisecond);
BENCHMARK (processBlockWithLoop)->DenseRange (0, 14)->Unit (benchmark::kMicrosecond);
BENCHMARK (synthOnly)->DenseRange (0, 14)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
