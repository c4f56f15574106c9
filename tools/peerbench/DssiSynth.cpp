// A minimal DSSI host for one instance: JUCE hosts no DSSI plug-ins, and some
// synths on Linux come only in that form (or as VST2, whose SDK JUCE needs
// and Debian does not ship). Control ports start at the values their range
// hints name as defaults, as a DSSI host's first run does.

#include "BenchSynth.h"

#if TV_PEERBENCH_DSSI
 #include <alsa/asoundlib.h>
 #include <dlfcn.h>
 #include <dssi.h>

 #include <cmath>
 #include <vector>
#endif

namespace peerbench
{
#if TV_PEERBENCH_DSSI
namespace
{
/** The default a LADSPA host gives a control port from its range hint. */
float portDefault (const LADSPA_PortRangeHint& hint, double sampleRate)
{
    const auto h = hint.HintDescriptor;
    // With this hint the bounds are multiples of the sample rate: an upper bound of 0.5 means
    // 24000 at 48000 Hz.
    const auto scale = LADSPA_IS_HINT_SAMPLE_RATE (h) ? (float) sampleRate : 1.0f;
    // A port without a lower bound is taken to start at 0, and one without an upper bound to end
    // at 1, before scaling.
    const auto lo = (LADSPA_IS_HINT_BOUNDED_BELOW (h) ? hint.LowerBound : 0.0f) * scale;
    const auto hi = (LADSPA_IS_HINT_BOUNDED_ABOVE (h) ? hint.UpperBound : 1.0f) * scale;
    // Both ends must be above 0, as the logarithm of 0 is not finite; otherwise the range is
    // treated as linear.
    const bool logarithmic = LADSPA_IS_HINT_LOGARITHMIC (h) && lo > 0.0f && hi > 0.0f;

    // Interpolates from lo at t = 0 to hi at t = 1. Halfway between 20 and 20000 is about 632 on
    // the logarithmic scale and 10010 on the linear one.
    auto between = [&] (float t) {
        return logarithmic ? std::exp (std::log (lo) * (1.0f - t) + std::log (hi) * t) : lo * (1.0f - t) + hi * t;
    };

    // Stays at the lower bound when the port names no default. The fixed defaults 0, 1, 100 and
    // 440 are used as they are, neither scaled nor clamped to the bounds.
    float value = lo;
    if (LADSPA_IS_HINT_DEFAULT_MINIMUM (h)) value = lo;
    else if (LADSPA_IS_HINT_DEFAULT_LOW (h)) value = between (0.25f);
    else if (LADSPA_IS_HINT_DEFAULT_MIDDLE (h)) value = between (0.5f);
    else if (LADSPA_IS_HINT_DEFAULT_HIGH (h)) value = between (0.75f);
    else if (LADSPA_IS_HINT_DEFAULT_MAXIMUM (h)) value = hi;
    else if (LADSPA_IS_HINT_DEFAULT_0 (h)) value = 0.0f;
    else if (LADSPA_IS_HINT_DEFAULT_1 (h)) value = 1.0f;
    else if (LADSPA_IS_HINT_DEFAULT_100 (h)) value = 100.0f;
    else if (LADSPA_IS_HINT_DEFAULT_440 (h)) value = 440.0f;

    // Halves round away from zero: the middle of 0 to 127 is 63.5 and becomes 64.
    return LADSPA_IS_HINT_INTEGER (h) ? std::round (value) : value;
}

class DssiSynth final : public BenchSynth
{
public:
    // The instance goes before the library, because deactivate and cleanup are code inside it. The
    // null checks let this run after an open that stopped early.
    ~DssiSynth() override
    {
        if (handle != nullptr)
        {
            if (ladspa->deactivate != nullptr)
                ladspa->deactivate (handle);
            ladspa->cleanup (handle);
        }
        if (library != nullptr)
            dlclose (library);
    }

    // On failure the members set so far stay as they are and the destructor releases them. The
    // other methods need an open that returned true.
    bool open (const LoadRequest& request, juce::String& error)
    {
        library = dlopen (request.identifier.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            error = "cannot open " + request.identifier + ": " + juce::String (dlerror());
            return false;
        }

        // Only the library's first plug-in, index 0, is asked for.
        auto entry = (DSSI_Descriptor_Function) dlsym (library, "dssi_descriptor");
        dssi = entry != nullptr ? entry (0) : nullptr;
        // Either run function is enough; render picks whichever exists.
        if (dssi == nullptr || dssi->LADSPA_Plugin == nullptr || (dssi->run_synth == nullptr && dssi->run_multiple_synths == nullptr))
        {
            error = request.identifier + " is not a DSSI synth";
            return false;
        }

        ladspa = dssi->LADSPA_Plugin;
        handle = ladspa->instantiate (ladspa, (unsigned long) request.sampleRate);
        if (handle == nullptr)
        {
            error = "the DSSI plug-in could not be created";
            return false;
        }

        const auto ports = (size_t) ladspa->PortCount;
        // Both vectors get their final size before any port is connected. The plug-in is handed
        // the addresses of their elements, so a later resize would leave it with dangling
        // pointers. They are indexed by port number, and slots of the other kind go unused.
        controls.resize (ports, 0.0f);
        audio.assign (ports, {});

        for (size_t i = 0; i < ports; ++i)
        {
            const auto d = ladspa->PortDescriptors[i];
            if (LADSPA_IS_PORT_CONTROL (d))
            {
                controls[i] = portDefault (ladspa->PortRangeHints[i], request.sampleRate);
                ladspa->connect_port (handle, (unsigned long) i, &controls[i]);
            }
            else if (LADSPA_IS_PORT_AUDIO (d))
            {
                // Each buffer holds exactly blockSize samples, which is the most render may ask
                // for. Input ports get one as well, and since this class never writes to it, it
                // starts out silent.
                audio[i].assign ((size_t) request.blockSize, 0.0f);
                ladspa->connect_port (handle, (unsigned long) i, audio[i].data());
                if (LADSPA_IS_PORT_OUTPUT (d))
                    outputs.push_back (i);
            }
        }

        if (outputs.empty())
        {
            error = "the DSSI plug-in has no audio output";
            return false;
        }

        // activate is optional in LADSPA, hence the check, and it comes after the ports are
        // connected.
        if (ladspa->activate != nullptr)
            ladspa->activate (handle);

        // Sets the event limit per block: render stops adding at this capacity, so the vector
        // never reallocates while being timed.
        events.reserve (256);
        return true;
    }

    juce::String name() const override { return juce::String (juce::CharPointer_UTF8 (ladspa->Name)); }

    int bufferChannels() const override { return 2; }

    void render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) override
    {
        // Must not exceed the block size given to open, as the plug-in writes n samples into each
        // connected output.
        const auto n = buffer.getNumSamples();
        events.clear();

        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            // Controllers and other messages are dropped, as are notes beyond the reserved
            // capacity.
            if (! m.isNoteOnOrOff() || events.size() == events.capacity())
                continue;

            snd_seq_event_t e {};
            // JUCE treats a note-on with velocity 0 as a note-off, so it is sent as one.
            e.type = m.isNoteOn() ? SND_SEQ_EVENT_NOTEON : SND_SEQ_EVENT_NOTEOFF;
            // DSSI reads the tick as a frame offset within the block.
            e.time.tick = (unsigned int) meta.samplePosition;
            // JUCE counts channels from 1, ALSA from 0.
            e.data.note.channel = (unsigned char) (m.getChannel() - 1);
            e.data.note.note = (unsigned char) m.getNoteNumber();
            e.data.note.velocity = m.isNoteOn() ? m.getVelocity() : 0;
            events.push_back (e);
        }

        // A variable and not a temporary, because run_multiple_synths takes the address of an
        // array of counts.
        auto count = (unsigned long) events.size();
        if (dssi->run_synth != nullptr)
            dssi->run_synth (handle, (unsigned long) n, events.data(), count);
        else
        {
            // The multi-instance call expects one entry per instance in each array, so with a
            // single synth the addresses of plain variables serve as arrays of length 1.
            auto* events0 = events.data();
            dssi->run_multiple_synths (1, &handle, (unsigned long) n, &events0, &count);
        }

        // A mono synth sounds on both sides.
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, audio[outputs[juce::jmin ((size_t) c, outputs.size() - 1)]].data(), n);
    }

private:
    // Has to stay loaded as long as dssi and ladspa are used, since both point into it.
    void* library = nullptr;
    const DSSI_Descriptor* dssi = nullptr;
    const LADSPA_Descriptor* ladspa = nullptr;
    LADSPA_Handle handle = nullptr;
    // Storage the plug-in reads its control values from; control outputs are connected here too.
    std::vector<float> controls;
    std::vector<std::vector<float>> audio;
    // Port numbers of the audio outputs in port order. open fails when there are none, so render
    // can subtract 1 from the size.
    std::vector<size_t> outputs;
    std::vector<snd_seq_event_t> events;
};
} // namespace

bool dssiAvailable() { return true; }

std::unique_ptr<BenchSynth> loadDssi (const LoadRequest& request, juce::String& error)
{
    auto synth = std::make_unique<DssiSynth>();
    // Returning here destroys the half-opened synth, which frees whatever open had acquired.
    if (! synth->open (request, error))
        return {};
    return synth;
}
#else
bool dssiAvailable() { return false; }

// Keeps the same signature as the real loader, so callers get an ordinary load failure with a
// reason and need no conditional code.
std::unique_ptr<BenchSynth> loadDssi (const LoadRequest&, juce::String& error)
{
    error = "this build has no DSSI loader (dssi.h and ladspa.h were missing when it was configured)";
    return {};
}
#endif
} // namespace peerbench
