// Speed of the FL binding: CreatePlugInstance (construction to a ready
// instance) and renderOutput of 512 frames at 48 kHz with 24 FL voices,
// against the processor's processBlock (what the VST3 build runs) playing the
// same 24 notes as host MIDI. Per preset; the heaviest is the one to compare.

#include "fl/FlExports.h"
#include "fl/TalverenFL.h"
#include "flhost/FakeFlHost.h"
#include "processor/ScratchFolders.h"

#include <benchmark/benchmark.h>

TV_FL_EXPORT fl::PluginObject* CreatePlugInstance (fl::HostObject* host, intptr_t hostTag);

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

int noteOf (int voice) { return 36 + (voice * 7) % 48; } // 24 distinct notes

void setPreset (TalverenProcessor& p, int preset)
{
    auto* param = p.parameters.getParameter (tv::ParamIds::preset);
    param->setValueNotifyingHost (param->convertTo0to1 ((float) preset));
    p.handleUpdateNowIfNeeded();
}

void createPlugInstance (benchmark::State& state)
{
    const ScratchFolders folders (false);
    flhost::FakeFlHost host;

    for (auto _ : state)
    {
        auto* object = CreatePlugInstance (host.hostObject(), 1);
        benchmark::DoNotOptimize (object);
        object->table->destroyInstance (object);
    }
}

void flRenderOutput (benchmark::State& state)
{
    const ScratchFolders folders (false);
    flhost::FakeFlHost host;
    TalverenFL fl (host.hostObject(), 1);
    fl.handleHostMessage (fl::pluginmsg::setSampleRateMessage, 0, (intptr_t) sampleRate);
    fl.handleHostMessage (fl::pluginmsg::setBlockSizeMessage, 0, blockSize);
    setPreset (*fl.processor, (int) state.range (0));

    for (int v = 0; v < 24; ++v)
    {
        const float record[3] = { 0.0f, 0.8f, (float) noteOf (v) * 100.0f };
        fl.startVoice (record, v + 1);
    }

    std::vector<float> buffer (2 * blockSize);
    int32_t length = blockSize;
    fl.renderOutput (buffer.data(), &length);

    for (auto _ : state)
    {
        length = blockSize;
        fl.renderOutput (buffer.data(), &length);
        benchmark::DoNotOptimize (buffer.data());
    }

    state.counters["x_realtime"] = benchmark::Counter ((double) blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

void processorProcessBlock (benchmark::State& state)
{
    const ScratchFolders folders (false);
    TalverenProcessor p;
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
    setPreset (p, (int) state.range (0));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (65536);
    for (int v = 0; v < 24; ++v)
        midi.addEvent (juce::MidiMessage::noteOn (1, noteOf (v), 0.8f), 0);
    p.processBlock (buffer, midi);

    for (auto _ : state)
    {
        midi.clear();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["x_realtime"] = benchmark::Counter ((double) blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (createPlugInstance)->Unit (benchmark::kMillisecond);
BENCHMARK (flRenderOutput)->DenseRange (0, 14)->Unit (benchmark::kMicrosecond);
BENCHMARK (processorProcessBlock)->DenseRange (0, 14)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
