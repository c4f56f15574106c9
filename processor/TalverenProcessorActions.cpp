// The editing actions the editor calls: new chords, mood, reroll, audition,
// move and copy, lock, new melody, preset, parameter and scale.

#include "processor/TalverenProcessor.h"

#include "engine/ChordReroll.h"
#include "engine/ChordTokens.h"
#include "engine/MoodTable.h"
#include "engine/ProgressionGenerator.h"
#include "processor/Settings.h"

namespace
{
constexpr size_t maxBoundedHistory = 40;

/** Appends a snapshot; a bounded push then drops the oldest entry when the
    history holds more than 40. Rerolls and moves push unbounded, so after a
    run of them a bounded push keeps the length rather than cutting back. */
void pushHistory (TalverenProcessor& p, bool bounded)
{
    p.history.push_back (p.makeHistoryEntry());
    if (bounded && p.history.size() > maxBoundedHistory)
        p.history.erase (p.history.begin());
}

template <typename T>
void extendTo (std::vector<T>& list, size_t n, const T& filler)
{
    if (list.size() < n)
        list.resize (n, filler);
}

bool slotLocked (const TalverenProcessor& p, size_t i)
{
    return i < p.locks.size() && p.locks[i];
}

juce::String tokenOf (const TalverenProcessor& p, size_t i)
{
    return tv::overrideToken (p.progression.chords[i].spec);
}
} // namespace

void TalverenProcessor::newChords()
{
    pushHistory (*this, true);
    const auto n = progression.chords.size();

    if (anyChordLocked())
    {
        // Locked chords stay, with their key and chord-change rhythm;
        // tokens that earlier rerolls left in unlocked slots go.
        if (rhythmSeed == 0)
            rhythmSeed = seed;

        lockTonic = progression.tonic;
        lockMinor = progression.minor;

        std::vector<juce::String> kept (n);
        for (size_t i = 0; i < n; ++i)
            if (slotLocked (*this, i))
                kept[i] = tokenOf (*this, i);
        overrides = std::move (kept);
    }
    else
    {
        clearLocksAndOverrides();
    }

    // Reseed until some unlocked chord is named differently, so the button
    // never seems to do nothing; with every slot locked all draws are made.
    const auto before = unlockedChordKey();
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        seed = drawSeed();
        progression = tv::generateProgression (makeGenParams());
        if (unlockedChordKey() != before)
            break;
    }

    // The last attempt generated the progression for the current state.
    melSeed = drawSeed();
    installProgression();
}

void TalverenProcessor::selectMood (int moodIndex)
{
    // Clamped before the comparison: an out-of-range index that the
    // parameter would clamp to the current mood is the same mood again, and
    // must not leave the one-shot skip flag set by a change that never comes.
    const auto mood = juce::jlimit (0, (int) tv::moodTable().size() - 1, moodIndex);

    if (mood == (int) rawParam (tv::ParamIds::mood))
    {
        newChords();
        return;
    }

    pushHistory (*this, true);
    seed = drawSeed();
    clearLocksAndOverrides();

    // The asynchronous update this change triggers must keep the seed above.
    skipMoodReseed = true;
    setParameterGesture (tv::ParamIds::mood, (float) mood);
    regenerate();
}

void TalverenProcessor::rerollChordAt (int chordIndex)
{
    const auto n = progression.chords.size();
    if (chordIndex < 0 || (size_t) chordIndex >= n)
        return;

    const auto i = (size_t) chordIndex;
    pushHistory (*this, false);
    extendTo (overrides, n, juce::String());
    overrides[i] = tv::rerollChord (progression, chordIndex, juce::Random::getSystemRandom().nextInt());

    if (i < locks.size())
        locks[i] = false;

    regenerate();

    // Re-rolling the chord that is being auditioned stops it; otherwise the
    // new chord is heard.
    auditionRequest = (chordIndex == auditionedChord.load()) ? -2 : chordIndex;
}

int TalverenProcessor::auditionChord (int chordIndex)
{
    // No range check: the audio callback drops an index without a chord.
    const auto current = auditionedChord.load();
    auditionRequest = (chordIndex == current) ? -2 : chordIndex;
    return current;
}

void TalverenProcessor::moveChord (int sourceIndex, int targetIndex, bool copy)
{
    const auto n = (int) progression.chords.size();
    if (sourceIndex < 0 || targetIndex < 0 || sourceIndex >= n || targetIndex >= n || sourceIndex == targetIndex)
        return;

    const auto a = (size_t) sourceIndex, b = (size_t) targetIndex;
    pushHistory (*this, false);
    extendTo (overrides, (size_t) n, juce::String());

    const auto tokenA = tokenOf (*this, a), tokenB = tokenOf (*this, b);
    overrides[b] = tokenA;
    if (! copy)
        overrides[a] = tokenB;

    extendTo (locks, (size_t) n, false);
    if (copy)
    {
        locks[b] = locks[a];
    }
    else
    {
        const bool lockA = locks[a];
        locks[a] = locks[b];
        locks[b] = lockA;
    }

    regenerate();
}

void TalverenProcessor::toggleLock (int chordIndex)
{
    const auto n = progression.chords.size();
    if (chordIndex < 0 || (size_t) chordIndex >= n)
        return;

    const auto i = (size_t) chordIndex;
    extendTo (locks, n, false);
    locks[i] = ! locks[i];

    if (locks[i])
    {
        extendTo (overrides, n, juce::String());
        overrides[i] = tokenOf (*this, i);
        if (rhythmSeed == 0)
            rhythmSeed = seed;
    }

    // Unlocking keeps the token, so the chord stays until something else
    // replaces or clears it.
    if (! anyChordLocked())
        lockTonic = -1;

    // The progression does not change, so nothing regenerates; saving must
    // still see the new locks.
    publishSavedState();
}

void TalverenProcessor::newMelody()
{
    melSeed = drawSeed();
    if ((int) rawParam (tv::ParamIds::melody) == 0)
        setParameterGesture (tv::ParamIds::melody, 1.0f);
    regenerate();
}

void TalverenProcessor::loadPreset (int presetIndex)
{
    setParameterGesture (tv::ParamIds::preset, (float) presetIndex);
}

void TalverenProcessor::setParam (const juce::String& id, float plainValue)
{
    // Callers may name any text; only the 18 ids reach the gesture.
    if (tv::ParamIds::isKnown (id.toRawUTF8()))
        setParameterGesture (id, plainValue);
}

void TalverenProcessor::setUiScale (float scale, bool persist)
{
    uiScale = juce::jlimit (0.5f, 1.25f, scale);
    if (persist)
        tv::writeSetting ("scale", juce::String (uiScale, 2));
    publishSavedState();
}
