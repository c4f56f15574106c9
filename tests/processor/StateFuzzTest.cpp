// Damaged saved states through a whole processor: a refused block changes
// nothing; a block that restores leaves a state whose next save is clean
// (one finite value in range per parameter, lists no longer than a
// progression) and a processor that plays finite sound.

#include "ProcessorTestSupport.h"
#include "StateMutator.h"

#include "processor/SavedStateReader.h"

#include <cmath>

namespace
{
juce::MemoryBlock savedState (TalverenProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Reads the layout of JUCE's binary XML: four bytes of marker, the text's length as a
// little-endian integer at offset 4, the text from offset 8. The length is taken from the header
// unchecked, so pass blocks that came from a real save, not damaged ones.
std::string textOf (const juce::MemoryBlock& block)
{
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
    return std::string (static_cast<const char*> (block.getData()) + 8, length);
}

/** What is wrong with a saved state, or an empty string. */
std::string problemsOf (TalverenProcessor& p, const juce::MemoryBlock& saved)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    if (xml == nullptr)
        return "the save does not parse";

    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (ranged == nullptr)
            continue;

        int count = 0;
        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        {
            if (child->getStringAttribute ("id") != ranged->paramID)
                continue;
            ++count;
            const auto v = (float) child->getDoubleAttribute ("value");
            const auto& range = ranged->getNormalisableRange();
            // NaN makes both range comparisons false, so without the isfinite test it would pass
            // as in range.
            if (! std::isfinite (v) || v < range.start || v > range.end)
                return "a value not finite or out of range: " + ranged->paramID.toStdString();
        }

        // Zero means the save lost the parameter; two or more means a duplicate PARAM survived
        // into it.
        if (count != 1)
            return "not one PARAM for " + ranged->paramID.toStdString();
    }

    // These lists come from the live processor, not from the parsed save, so p must still be in
    // the state that was saved.
    if (p.locks.size() > tv::maxSavedListEntries || p.overrides.size() > tv::maxSavedListEntries)
        return "a list longer than a progression";

    return {};
}
} // namespace

TEST (StateFuzz, DamagedBlocksThroughTheProcessor)
{
    // Declared before the processor and therefore destroyed after it.
    ScratchFolders folders (false);
    TalverenProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.setParameterGesture (tv::ParamIds::live, 1.0f);
    p.locks = { true, false, true };
    p.overrides = { "#3:7:-1:1:IV7", "", "bVII" };
    p.regenerate();

    const auto reference = savedState (p);
    const auto base = textOf (reference);
    // With a fixed seed the block number in a failure message is enough to reproduce the damage.
    tvtest::StateMutator mutator (77);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    int refused = 0, restored = 0;

    for (int block = 0; block < 3000; ++block)
    {
        const auto bytes = mutator.blockFor (mutator.mutate (base));
        const auto before = savedState (p);
        // Running the reader alone on the same bytes decides which outcome to demand of the
        // processor: nothing changed, or a full restore.
        const bool readable = tv::readSavedState (bytes.getData(), bytes.getSize(), {}).has_value();

        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        // Runs any pending asynchronous update now, since the loop never returns to a message
        // loop; the save below then includes its effects.
        p.handleUpdateNowIfNeeded();
        const auto after = savedState (p);

        if (! readable)
        {
            ++refused;
            ASSERT_EQ (after, before) << "block " << block << " was refused but changed the state";
            // No reset is needed here, as the state was just shown to equal the one before the
            // block.
            continue;
        }

        ++restored;
        const auto problem = problemsOf (p, after);
        ASSERT_TRUE (problem.empty()) << "block " << block << ": " << problem;

        midi.clear();
        p.processBlock (audio, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (c, i))) << "block " << block;

        // Returning to the undamaged state keeps one block's damage from carrying over into the
        // next comparison.
        p.setStateInformation (reference.getData(), (int) reference.getSize());
        p.handleUpdateNowIfNeeded();
    }

    std::printf ("3000 damaged blocks through the processor: %d refused, %d restored\n", refused, restored);
    // Both floors keep the test from passing emptily: if every block were refused, the checks on
    // restored states would never run.
    EXPECT_GT (refused, 100);
    EXPECT_GT (restored, 100);
}
