// The side-by-side bench's own guards: the notes it gives, the fairness of
// its rounds, and that a synth which does not sound is never reported as
// cheap.

#include "Bench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
using peerbench::BenchCase;
using peerbench::BenchSettings;

/** A stand-in synth: records what it is given and plays a level of its own. */
class FakeSynth final : public peerbench::BenchSynth
{
public:
    // toneAndOwnNotes plays the same 0.25 level as tone, so the two differ only in the count that
    // ownNotesPlayed reports.
    enum class Output { tone, silence, nan, toneAndOwnNotes };

    FakeSynth (int synthId, Output o, std::vector<int>* callOrder) : id (synthId), output (o), order (callOrder) {}

    juce::String name() const override { return "fake"; }
    // The count grows by one with each rendered block, so it is zero until render has run.
    int ownNotesPlayed() const override { return output == Output::toneAndOwnNotes ? blocks : 0; }
    int bufferChannels() const override { return 2; }

    void render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) override
    {
        if (order != nullptr)
            order->push_back (id);

        // Events are read before blocks goes up, so a note sent with the first render is recorded
        // as block 0.
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            if (m.isNoteOn())
                noteOns.push_back ({ blocks, m.getNoteNumber() });
            else if (m.isNoteOff())
                ++noteOffs;
        }
        ++blocks;

        // The level is constant and ignores the notes, so a tone case sounds from its first block
        // whether or not a note was sent.
        const auto value = output == Output::silence ? 0.0f
                           : output == Output::nan   ? std::numeric_limits<float>::quiet_NaN()
                                                     : 0.25f;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, buffer.getNumSamples());
    }

    struct NoteOn
    {
        int block, note;
    };

    int id;
    Output output;
    // Borrowed and may be null. When set, the list gets one id per render call and has to outlive
    // the synth.
    std::vector<int>* order;
    std::vector<NoteOn> noteOns;
    int noteOffs = 0;
    int blocks = 0;
};

BenchCase makeCase (int id, FakeSynth::Output output, std::vector<int> notes, std::vector<int>* order = nullptr)
{
    BenchCase c;
    c.label = "fake " + juce::String (id);
    c.synth = std::make_unique<FakeSynth> (id, output, order);
    c.notes = std::move (notes);
    return c;
}

// Four rounds of three blocks make 12 timed blocks per synth. With three synths, four rounds also
// bring the rotation back to its first starter.
BenchSettings quick()
{
    BenchSettings s;
    s.warmupSeconds = 0.05;
    s.blocksPerRound = 3;
    s.rounds = 4;
    return s;
}

// The cast is unchecked, so this holds only for cases built by makeCase.
FakeSynth& fake (BenchCase& c) { return static_cast<FakeSynth&> (*c.synth); }
} // namespace

TEST (PeerBench, TheChordIsTwentyFourDifferentNotesInsideMidi36To83)
{
    // A repeated note would leave fewer voices sounding than the per-voice
    // figure divides by.
    const auto notes = peerbench::chordNotes();
    ASSERT_EQ (notes.size(), 24u);
    // A set drops repeats, so its size is 24 only when no note occurs twice.
    EXPECT_EQ (std::set<int> (notes.begin(), notes.end()).size(), 24u);
    EXPECT_EQ (notes.front(), 36);
    EXPECT_EQ (notes.back(), 83);
}

TEST (PeerBench, NotesAreStruckOnceInTheFirstBlockAndHeldThroughTheTimedRounds)
{
    std::vector<BenchCase> cases;
    cases.push_back (makeCase (0, FakeSynth::Output::tone, peerbench::chordNotes()));
    cases.push_back (makeCase (1, FakeSynth::Output::tone, peerbench::singleNote()));
    const auto settings = quick();

    peerbench::runBench (cases, settings);

    // A partial block counts as a whole one. For example, 0.05 s at 48000 Hz is 2400 samples,
    // which is 4.7 blocks of 512 and so 5 warm-up blocks.
    const auto warmupBlocks = (int) std::ceil (settings.warmupSeconds * settings.sampleRate / settings.blockSize);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        auto& f = fake (cases[i]);
        std::vector<int> struck;
        for (const auto& on : f.noteOns)
        {
            EXPECT_EQ (on.block, 0);
            struck.push_back (on.note);
        }
        // The comparison covers order as well as content, so a note struck twice, left out or
        // moved fails here.
        EXPECT_EQ (struck, cases[i].notes);
        EXPECT_EQ (f.noteOffs, 0);
        // One block for the strike, then the warm-up, then 4 * 3 = 12 timed blocks. An extra or
        // missing render call changes the sum.
        EXPECT_EQ (f.blocks, 1 + warmupBlocks + settings.rounds * settings.blocksPerRound);
        EXPECT_EQ (cases[i].threadCpuPerAudioSecond.size(), (size_t) settings.rounds);
        EXPECT_EQ (cases[i].processCpuPerAudioSecond.size(), (size_t) settings.rounds);
    }
}

TEST (PeerBench, RoundsInterleaveTheSynthsAndRotateWhichGoesFirst)
{
    std::vector<int> order;
    std::vector<BenchCase> cases;
    for (int id = 0; id < 3; ++id)
        cases.push_back (makeCase (id, FakeSynth::Output::tone, peerbench::singleNote(), &order));
    const auto settings = quick();

    peerbench::runBench (cases, settings);

    // After the strikes and warm-ups, each round times every synth once, in
    // one run of blocks each, starting one further on every round.
    const auto warmupBlocks = (int) std::ceil (settings.warmupSeconds * settings.sampleRate / settings.blockSize);
    // Each of the three synths adds its id once for the strike and once per warm-up block, so the
    // timed part starts after three times that many entries.
    const auto timedFrom = order.begin() + 3 * (1 + warmupBlocks);
    const std::vector<int> timed (timedFrom, order.end());

    std::vector<int> expected;
    // Round 0 gives 0 0 0 1 1 1 2 2 2 and round 1 gives 1 1 1 2 2 2 0 0 0. Round 3 starts with
    // synth 0 again, since 3 % 3 is 0.
    for (int round = 0; round < settings.rounds; ++round)
        for (int k = 0; k < 3; ++k)
            for (int b = 0; b < settings.blocksPerRound; ++b)
                expected.push_back ((k + round) % 3);

    EXPECT_EQ (timed, expected);
}

TEST (PeerBench, ASynthThatDoesNotPlayJustTheNotesSentIsNotMeasured)
{
    struct Row
    {
        FakeSynth::Output output;
        const char* reason;
    };
    // An empty reason marks the row that has to be accepted. The others name a fragment that the
    // returned text must contain.
    const Row rows[] = { { FakeSynth::Output::tone, "" },
                         { FakeSynth::Output::silence, "silent" },
                         { FakeSynth::Output::nan, "non-finite output" },
                         { FakeSynth::Output::toneAndOwnNotes, "notes of its own" } };

    for (const auto& row : rows)
    {
        std::vector<BenchCase> cases;
        cases.push_back (makeCase (0, row.output, peerbench::chordNotes()));
        peerbench::runBench (cases, quick());
        const auto reason = peerbench::notMeasuredReason (cases[0]);
        if (*row.reason == 0)
            EXPECT_TRUE (reason.isEmpty()) << reason;
        else
            EXPECT_TRUE (reason.contains (row.reason)) << reason;
    }

    // Sound that stops before the end of the warm-up still counts: a held
    // pluck decays to nothing while its voices keep running.
    BenchCase decayed;
    // This case is never run and has no synth set, so the verdict rests on the peaks written here.
    decayed.warmupPeak = 0.5f;
    decayed.timedPeak = 0.0f;
    EXPECT_EQ (peerbench::notMeasuredReason (decayed), juce::String());
}

TEST (PeerBench, MedianOfOddAndEvenCounts)
{
    // An empty list gives 0. The other inputs are unsorted on purpose: 4 1 3 2 sorts to 1 2 3 4,
    // and the mean of the middle pair 2 and 3 is 2.5.
    EXPECT_EQ (peerbench::median ({}), 0.0);
    EXPECT_EQ (peerbench::median ({ 5.0, 1.0, 3.0 }), 3.0);
    EXPECT_EQ (peerbench::median ({ 4.0, 1.0, 3.0, 2.0 }), 2.5);
}
