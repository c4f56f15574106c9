// Speed of the FL binding: CreatePlugInstance (construction to a ready
// instance) and renderOutput of 512 frames at 48 kHz with 24 FL voices,
// against the processor's processBlock (what the VST3 build runs) playing the
// same 24 notes as host MIDI. Per preset; the heaviest is the one to compare.
// The two render the same samples (fl_tests checks it).

#include "fl/FlExports.h"
#include "fl/TalverenFL.h"
#include "flhost/FakeFlHost.h"
#include "processor/ScratchFolders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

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

/** One FL instance holding 24 voices, and one processor that got the same
    24 notes as host MIDI, both prepared for 512 frames at 48 kHz. */
struct SameNotes
{
    explicit SameNotes (int preset) : fl (host.hostObject(), 1)
    {
        fl.handleHostMessage (fl::pluginmsg::setSampleRateMessage, 0, (intptr_t) sampleRate);
        fl.handleHostMessage (fl::pluginmsg::setBlockSizeMessage, 0, blockSize);
        setPreset (*fl.processor, preset);

        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        setPreset (processor, preset);
        midi.ensureSize (65536);

        for (int v = 0; v < 24; ++v)
        {
            const float record[3] = { 0.0f, 0.8f, (float) noteOf (v) * 100.0f };
            fl.startVoice (record, v + 1);
            midi.addEvent (juce::MidiMessage::noteOn (1, noteOf (v), 0.8f), 0);
        }

        renderFl();
        processBlock();
    }

    void renderFl()
    {
        int32_t length = blockSize;
        fl.renderOutput (interleaved.data(), &length);
    }

    void processBlock()
    {
        processor.processBlock (planar, midi);
        midi.clear();
    }

    flhost::FakeFlHost host;
    TalverenFL fl;
    TalverenProcessor processor;
    juce::MidiBuffer midi;
    std::vector<float> interleaved = std::vector<float> (2 * blockSize);
    juce::AudioBuffer<float> planar { 2, blockSize };
};

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** renderOutput and processBlock for the same notes, timed in alternating
    rounds of 64 blocks each (the thread's CPU time), so that a busy machine
    slows both alike. Reports each one's median block time and the
    renderOutput overhead in percent. */
void renderOutputAgainstProcessBlock (benchmark::State& state)
{
    const ScratchFolders folders (false);
    SameNotes same ((int) state.range (0));
    std::vector<double> flTimes, vst3Times;

    for (auto _ : state)
    {
        const double t0 = threadSeconds();
        for (int i = 0; i < 64; ++i)
            same.renderFl();
        const double t1 = threadSeconds();
        for (int i = 0; i < 64; ++i)
            same.processBlock();
        const double t2 = threadSeconds();

        flTimes.push_back ((t1 - t0) / 64.0);
        vst3Times.push_back ((t2 - t1) / 64.0);
    }

    auto median = [] (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };

    const double fl = median (flTimes), vst3 = median (vst3Times);
    state.counters["renderOutput_us"] = fl * 1.0e6;
    state.counters["processBlock_us"] = vst3 * 1.0e6;
    state.counters["overhead_pct"] = vst3 > 0.0 ? 100.0 * (fl - vst3) / vst3 : 0.0;
}
} // namespace

BENCHMARK (createPlugInstance)->Unit (benchmark::kMillisecond);
BENCHMARK (renderOutputAgainstProcessBlock)->DenseRange (0, 14)->Iterations (60)->Unit (benchmark::kMillisecond);
