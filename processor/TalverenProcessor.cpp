#include "processor/TalverenProcessor.h"

#include "processor/SavedStateReader.h"
#include "processor/Settings.h"
#include "update/UpdateChannel.h"

namespace
{
/** How many loop or audition notes may sound at once before the audio
    thread drops new ones rather than allocate. Far beyond anything a
    progression produces. */
constexpr int maxSoundingNotes = 1024;

/** The nine parameters whose change regenerates, in listening order. */
namespace ids = tv::ParamIds;
const char* const listenedIds[] = { ids::mood, ids::key, ids::bars, ids::flow, ids::rhythm, ids::spice, ids::bass, ids::preset, ids::melody };
} // namespace

TalverenProcessor::TalverenProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TALVEREN", createParameterLayout()),
      updater (tv::UpdateChannel::manifestUrl(), TV_VERSION_STRING, tv::UpdateChannel::publicKey())
{
    raw.live = bindRaw (tv::ParamIds::live);
    raw.preset = bindRaw (tv::ParamIds::preset);
    raw.tone = bindRaw (tv::ParamIds::tone);
    raw.detune = bindRaw (tv::ParamIds::detune);
    raw.ott = bindRaw (tv::ParamIds::ott);
    raw.pump = bindRaw (tv::ParamIds::pump);
    raw.reverb = bindRaw (tv::ParamIds::reverb);
    raw.delay = bindRaw (tv::ParamIds::delay);
    raw.glue = bindRaw (tv::ParamIds::glue);
    raw.volume = bindRaw (tv::ParamIds::volume);

    reserveAudioStorage();

    // What a parameter reports is compared with this before anything follows it.
    for (int i = 0; i < tv::ParamIds::count; ++i)
        if (auto* param = parameters.getParameter (tv::ParamIds::all[i]))
            lastReported[(size_t) i].store (param->convertFrom0to1 (param->getValue()));

    for (auto* id : listenedIds)
        parameters.addParameterListener (id, this);

    seed = drawSeed();
    melSeed = drawSeed();

    // The settings file is outside input like a saved state: its numbers
    // take the same checked reading.
    const auto storedScale = tv::numberFromText (tv::readSetting ("scale"));
    if (storedScale >= 0.5 && storedScale <= 1.25)
        uiScale = (float) storedScale;

    regenerate();
}

TalverenProcessor::~TalverenProcessor()
{
    cancelPendingUpdate();

    for (auto* id : listenedIds)
        parameters.removeParameterListener (id, this);
}

void TalverenProcessor::reserveAudioStorage()
{
    soundingNotes.reserve (maxSoundingNotes);
    auditionNotes.reserve (maxSoundingNotes);
    synthEvents.ensureSize (midiBufferBytes);
    hostEvents.ensureSize (midiBufferBytes);
    pendingHostNotes.ensureSize (midiBufferBytes);
}

void TalverenProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto n = juce::jmax (64, maximumExpectedSamplesPerBlock);
    synth.prepare (sampleRate, n);

    if (scratchBuffer.getNumChannels() != 2 || scratchBuffer.getNumSamples() != 2 * n)
        scratchBuffer.setSize (2, 2 * n, false, false, false);

    // Only JUCE's VST3 wrapper hands over channels as long as the prepared
    // size whatever the block; in-process hosts pass buffers of the block's length.
    if (wrapperType == wrapperType_VST3)
    {
        const auto spill = juce::jmax (oversizeOutputSamples, 2 * n);
        if (oversizeOutput.getNumChannels() != 2 || oversizeOutput.getNumSamples() != spill)
            oversizeOutput.setSize (2, spill, false, false, false);
    }

    // Preparing silences every voice. The loop notes that were sounding keep
    // their entries: their note-offs still have to reach the host's MIDI
    // track, and the next block sends them (it counts as a jump). Audition
    // notes only ever reached the synthesizer.
    auditionNotes.clear();
    auditionBeats = -1.0;
    expectedBeats = -1.0;
    reserveAudioStorage();
    pendingHostNotes.clear();
}

bool TalverenProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                          : layouts.outputBuses.getReference (0);
    return mainOutput == juce::AudioChannelSet::stereo();
}

TalverenProcessor::RawParam TalverenProcessor::bindRaw (const char* id) const
{
    jassert (tv::ParamIds::isKnown (id));
    RawParam bound;

    if (auto* param = parameters.getParameter (id))
    {
        bound.value = parameters.getRawParameterValue (id);
        bound.defaultValue = param->convertFrom0to1 (param->getDefaultValue());
    }

    return bound;
}

float TalverenProcessor::rawParam (const char* id) const
{
    const auto bound = bindRaw (id);
    return bound.value != nullptr ? bound.read() : 0.0f;
}

void TalverenProcessor::setParameterGesture (const juce::String& id, float plainValue)
{
    jassert (tv::ParamIds::isKnown (id.toRawUTF8()));

    if (auto* param = parameters.getParameter (id))
    {
        const auto normalised = param->convertTo0to1 (plainValue);
        param->beginChangeGesture();
        param->setValueNotifyingHost (normalised);
        param->endChangeGesture();
    }
}
