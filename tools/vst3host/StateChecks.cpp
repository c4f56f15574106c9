/*
 * Checks that a saved state carries the whole loop from one plug-in instance to another, and that
 * broken states are ignored. Instance a is configured, saved and played; its state goes into b,
 * which must then match it in saved bytes, parameter values and MIDI. After that b is handed
 * damaged blocks and compared with its own earlier state. Each change is followed by settle,
 * because the plug-in regenerates its loop asynchronously and would otherwise be compared too
 * early.
 */
#include "StateChecks.h"
#include "CheckLine.h"
#include "HostSession.h"

#include <cstdio>

namespace vst3host
{
namespace
{
int check (bool ok, const juce::String& what) { return checkLine (ok, what); }

juce::MemoryBlock save (HostSession& s)
{
    return componentState (s.plugin());
}

void restore (HostSession& s, const juce::MemoryBlock& componentBytes)
{
    restoreComponentState (s.plugin(), componentBytes);
}

/** Two bars of the loop from beat 0, then one stopped block. */
std::vector<NoteEvent> playTwoBars (HostSession& s)
{
    s.transport.playing = true;
    s.transport.ppq = 0.0;
    // Four seconds at 48000 Hz; at the transport's default 120 BPM that is 8 beats, two bars of
    // 4/4.
    auto result = s.run (48000 * 4);
    s.transport.playing = false;
    // One sample is enough to collect the note-offs that stopping causes, so held notes have their
    // ends in the list too.
    const auto tail = s.run (1);
    result.events.insert (result.events.end(), tail.events.begin(), tail.events.end());
    return result.events;
}

// Order matters and positions must agree to the sample; the channel is not compared.
bool sameEvents (const std::vector<NoteEvent>& a, const std::vector<NoteEvent>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].sample != b[i].sample || a[i].note != b[i].note || a[i].on != b[i].on || a[i].velocity != b[i].velocity)
            return false;
    return true;
}

// Values come in the plug-in's parameter order, so two instances of one bundle can be compared
// index by index.
std::vector<float> parameterValues (HostSession& s)
{
    std::vector<float> values;
    for (auto* p : s.plugin().getParameters())
        values.push_back (p->getValue());
    return values;
}
} // namespace

int runStateChecks (const juce::File& bundle)
{
    int failures = 0;
    HostSession a (bundle), b (bundle);
    if (! a.loaded() || ! b.loaded())
        return check (false, "two instances load for the state checks");

    a.setIndex ("Mood", 3);
    a.setIndex ("Length", 0);
    a.setIndex ("Melody", 1);
    a.setIndex ("Style", 5);
    a.setIndex ("Live (play with FL)", 1);
    a.setNormalised ("Reverb", 0.05f);
    a.setNormalised ("Volume", 0.6f);
    a.settle();
    b.setIndex ("Live (play with FL)", 1);
    b.settle();

    const auto saved = save (a);
    const auto before = playTwoBars (a);
    failures += check (saved.getSize() > 100 && ! before.empty(), "a configured instance saves a state and plays");
    // If b already played the same notes, the equality after the restore would prove nothing.
    failures += check (! sameEvents (before, playTwoBars (b)), "a fresh instance plays something else (its own seeds)");

    restore (b, saved);
    b.settle();
    failures += check (save (b) == saved, "restored into a fresh instance, it saves the same state");
    failures += check (parameterValues (b) == parameterValues (a), "the same parameter values");
    failures += check (sameEvents (playTwoBars (b), before), "the same MIDI output (same progression, notes and melody)");

    // Garbage must leave the instance exactly as it was.
    const auto reference = save (b);
    const auto referenceEvents = playTwoBars (b);
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    juce::Random random (2026);
    juce::MemoryBlock noise (700);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    // The plug-in's own block comes first, its header giving its length;
    // JUCE's wrapper appends private data after it.
    const auto ownLength = 8 + (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (reference.getData(), 4));
    // The cuts are measured from ownLength so that they fall inside the plug-in's own block and
    // not in the wrapper's data behind it. With a length field of 1000, ownLength is 1008, half is
    // 504 and the last case keeps 1005 bytes. The 4-byte case ends before the length field, the
    // 9-byte one just after the header.
    struct Case { const char* what; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "random bytes", noise },
        { "an empty block", juce::MemoryBlock() },
        { "the first 4 bytes", juce::MemoryBlock (reference.getData(), 4) },
        { "the first 9 bytes", juce::MemoryBlock (reference.getData(), 9) },
        { "half the block", juce::MemoryBlock (reference.getData(), ownLength / 2) },
        { "all but the end of the XML", juce::MemoryBlock (reference.getData(), ownLength - 3) },
    };

    // The cases run one after another on the same instance against one reference, so a change that
    // sticks also fails the cases after it.
    for (const auto& c : cases)
    {
        restore (b, c.bytes);
        b.settle (100);
        failures += check (save (b) == reference, "restoring " + juce::String (c.what) + " changes nothing");
    }
    failures += check (sameEvents (playTwoBars (b), referenceEvents), "after all of them, the same MIDI output");

    return failures;
}
} // namespace vst3host
