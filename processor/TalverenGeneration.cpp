// Generation state: regeneration, note rendering and the undo history.

#include "processor/TalverenProcessor.h"

#include "engine/NoteRenderer.h"
#include "engine/ProgressionGenerator.h"

// nextInt gives 0 to 1073741823, so a drawn seed lies between 1 and 1073741824 and is never 0.
int TalverenProcessor::drawSeed()
{
    return juce::Random::getSystemRandom().nextInt (1073741824) + 1;
}

tv::GenParams TalverenProcessor::makeGenParams() const
{
    static constexpr int barsByChoice[] = { 2, 4, 8, 16 };

    tv::GenParams params;
    params.mood = (int) rawParam (tv::ParamIds::mood);
    params.key = (int) rawParam (tv::ParamIds::key);
    // The parameter holds a choice index, not a bar count: index 1 means 4 bars. The clamp keeps
    // the array access in range.
    params.bars = barsByChoice[juce::jlimit (0, 3, (int) rawParam (tv::ParamIds::bars))];
    params.flow = (int) rawParam (tv::ParamIds::flow);
    params.spice = rawParam (tv::ParamIds::spice);
    params.seed = seed;
    params.overrides = overrides;
    params.lockTonic = lockTonic;
    params.lockMinor = lockMinor;
    params.rhythmSeed = rhythmSeed;
    return params;
}

std::vector<tv::NoteEv> TalverenProcessor::currentNotes() const
{
    // Renders the stored progression, so regenerate must assign it before installProgression calls
    // this. The melody has its own seed, apart from the one that makes the chords.
    return tv::renderNotes (progression,
                            (int) rawParam (tv::ParamIds::rhythm),
                            (int) rawParam (tv::ParamIds::bass) != 0,
                            (int) rawParam (tv::ParamIds::melody) != 0,
                            melSeed);
}

void TalverenProcessor::regenerate()
{
    progression = tv::generateProgression (makeGenParams());
    installProgression();
}

void TalverenProcessor::installProgression()
{
    // Everything that allocates is done here, before the spin lock is taken, so the lock is held
    // only briefly.
    auto notes = currentNotes();
    std::vector<double> starts;
    std::vector<ChordSpan> spans;
    starts.reserve (progression.chords.size());
    spans.reserve (progression.chords.size());

    for (const auto& chord : progression.chords)
    {
        starts.push_back (chord.start);
        spans.push_back ({ chord.start, chord.start + chord.length });
    }

    {
        // Only swaps under the lock; the old lists are freed after it, in
        // the locals' destructors.
        const juce::SpinLock::ScopedLockType lock (playbackLock);
        playNotes.swap (notes);
        chordStarts.swap (starts);
        chordSpans.swap (spans);
        loopLengthBeats = progression.totalBeats;
        resetRequested = true;
    }

    // Runs after the swap, so whoever reacts to the new count finds the new lists already in
    // place.
    ++generationCounter;
    publishSavedState();
    writePianoRollScript();
}

juce::String TalverenProcessor::unlockedChordKey() const
{
    juce::String key;

    // locks may be shorter than the chord list; a chord without an entry counts as unlocked.
    // Chords Am, F, C with locks { false, true } give "Am|C|".
    for (size_t i = 0; i < progression.chords.size(); ++i)
        if (i >= locks.size() || ! locks[i])
            key << progression.chords[i].name << "|";

    return key;
}

bool TalverenProcessor::anyChordLocked() const
{
    return std::find (locks.begin(), locks.end(), true) != locks.end();
}

// Leaves seed, melSeed and lockMinor alone; a caller that wants other chords must set a new seed
// itself, as the mood change does.
void TalverenProcessor::clearLocksAndOverrides()
{
    overrides.clear();
    locks.clear();
    lockTonic = -1;
    rhythmSeed = 0;
}

void TalverenProcessor::applySlotAndKeyChanges()
{
    // exchange reads and clears the flag in one step, so a change that arrives meanwhile sets it
    // again and is not lost.
    if (slotsChanged.exchange (false))
        clearLocksAndOverrides();

    if (keyChanged.exchange (false))
        lockTonic = -1;
}

HistoryEntry TalverenProcessor::makeHistoryEntry() const
{
    HistoryEntry entry;
    entry.mood = (int) rawParam (tv::ParamIds::mood);
    entry.seed = seed;
    entry.overrides = overrides;
    entry.locks = locks;
    entry.lockTonic = lockTonic;
    entry.lockMinor = lockMinor;
    entry.rhythmSeed = rhythmSeed;
    return entry;
}

void TalverenProcessor::undo()
{
    if (history.empty())
        return;

    // Copied, not referenced, because pop_back destroys the element.
    const auto entry = history.back();
    history.pop_back();

    seed = entry.seed;
    overrides = entry.overrides;
    locks = entry.locks;
    lockTonic = entry.lockTonic;
    lockMinor = entry.lockMinor;
    rhythmSeed = entry.rhythmSeed;

    if ((int) rawParam (tv::ParamIds::mood) != entry.mood)
    {
        // Set before the parameter moves, because that change leads to handleAsyncUpdate, which
        // would otherwise draw a new seed and clear the overrides and locks just restored.
        skipMoodReseed = true;
        setParameterGesture (tv::ParamIds::mood, (float) entry.mood);
    }

    // Rebuilds at once from the restored fields; the chords themselves are not kept in the history
    // entry.
    regenerate();
}
