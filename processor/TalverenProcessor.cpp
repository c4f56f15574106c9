#include "processor/TalverenProcessor.h"

#include "processor/Settings.h"

namespace
{
// Build-time values of the update channel; a build may define them to
// replace these defaults.
#ifndef TV_UPDATE_MANIFEST_URL
 #define TV_UPDATE_MANIFEST_URL "https://updates.talveren-audio.com/updates/win.json"
#endif
#ifndef TV_VERSION_STRING
 #define TV_VERSION_STRING "1.1.2"
#endif
#ifndef TV_UPDATE_PUBLIC_KEY
 #define TV_UPDATE_PUBLIC_KEY "3,c9eaab7f7aaf16851649fa72ddb2b21721b221efbbdb4587c0ccfd3d89731e8afab2dbab2fe92e25199be2e41a13349775fe274338ef5de377b00661180f6cb89c20a27e7ad80dc08c2eb052489810ff3e88acd08016302c9b85aa536250836bc1887cfe9456d9dcfae18681ebe1d5d8d314f55066f1bc17cba2f3d213d4c35f83c2a992066abec442d89313bc755a594166608e32bd1a9db07526fba15b8e45d2b0cdf9e4de94aeebe4dcb3fc3967e0e81a03b35b82b8dfd9ce54bbc54b4e28383164d195637e09d103e7b897d4fa54b6c6fbfe161dd0072b051507cd3fdc5d3ab800ab70de75edf86d04fbf2cf62788a6fac9abdd773173c5a90f74ccc1b59"
#endif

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
      updater (TV_UPDATE_MANIFEST_URL, TV_VERSION_STRING, TV_UPDATE_PUBLIC_KEY)
{
    raw.live = parameters.getRawParameterValue (tv::ParamIds::live);
    raw.preset = parameters.getRawParameterValue (tv::ParamIds::preset);
    raw.tone = parameters.getRawParameterValue (tv::ParamIds::tone);
    raw.detune = parameters.getRawParameterValue (tv::ParamIds::detune);
    raw.ott = parameters.getRawParameterValue (tv::ParamIds::ott);
    raw.pump = parameters.getRawParameterValue (tv::ParamIds::pump);
    raw.reverb = parameters.getRawParameterValue (tv::ParamIds::reverb);
    raw.delay = parameters.getRawParameterValue (tv::ParamIds::delay);
    raw.glue = parameters.getRawParameterValue (tv::ParamIds::glue);
    raw.volume = parameters.getRawParameterValue (tv::ParamIds::volume);

    reserveAudioStorage();

    for (auto* id : listenedIds)
        parameters.addParameterListener (id, this);

    seed = drawSeed();
    melSeed = drawSeed();

    const auto storedScale = tv::readSetting ("scale").getFloatValue();
    if (storedScale >= 0.5f && storedScale <= 1.25f)
        uiScale = storedScale;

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
}

void TalverenProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto n = juce::jmax (64, maximumExpectedSamplesPerBlock);
    synth.prepare (sampleRate, n);

    if (scratchBuffer.getNumChannels() != 2 || scratchBuffer.getNumSamples() != 2 * n)
        scratchBuffer.setSize (2, 2 * n, false, false, false);

    // Preparing silences every voice. The loop notes that were sounding keep
    // their entries: their note-offs still have to reach the host's MIDI
    // track, and the next block sends them (it counts as a jump). Audition
    // notes only ever reached the synthesizer.
    auditionNotes.clear();
    auditionBeats = -1.0;
    expectedBeats = -1.0;
    reserveAudioStorage();
}

bool TalverenProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                          : layouts.outputBuses.getReference (0);
    return mainOutput == juce::AudioChannelSet::stereo();
}

float TalverenProcessor::rawParam (const char* id) const
{
    jassert (tv::ParamIds::isKnown (id));

    if (auto* value = parameters.getRawParameterValue (id))
        return value->load();

    return 0.0f;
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
