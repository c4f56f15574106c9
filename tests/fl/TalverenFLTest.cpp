// The plug-in object in process: what the host messages store, the tempo and
// position a render hands the processor, how far it prepares, and the
// piano-roll writer's refusals. The real library through its exports is the
// fake FL host's part (tools/flhost).

#include "fl/FlNativeLog.h"
#include "fl/TalverenFL.h"
#include "flhost/FakeFlHost.h"
#include "processor/ScratchFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace
{
class TalverenFLTest : public ::testing::Test
{
protected:
    // 0x51 is an arbitrary host tag that TheObjectAsTheHostSeesIt expects to find again in the
    // object.
    TalverenFLTest() : folders (false), fl (host.hostObject(), 0x51) {}

    intptr_t send (uintptr_t id, intptr_t value) { return fl.handleHostMessage (id, 0, value); }

    // The message value carries the float's bit pattern, not its number: 250.0f travels as
    // 0x437A0000. A plain cast would send 250. Going through uint32_t also keeps the sign bit of a
    // negative float from being extended into the upper half.
    intptr_t sendFloat (uintptr_t id, float value)
    {
        uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        return send (id, (intptr_t) bits);
    }

    // Renders into a freshly zeroed buffer of two interleaved floats per frame and returns the
    // length as the plug-in left it, so a test can see whether the whole request was filled.
    int render (int frames)
    {
        buffer.assign ((size_t) frames * 2, 0.0f);
        int32_t length = frames;
        fl.renderOutput (buffer.data(), &length);
        return length;
    }

    // The order of these members matters: fl is built from host, so host must come first, and
    // destruction in reverse order takes the plug-in away while its host and the scratch folders
    // still exist.
    ScratchFolders folders;
    flhost::FakeFlHost host;
    TalverenFL fl;
    std::vector<float> buffer;
};

constexpr float hostNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float hostInfinity = std::numeric_limits<float>::infinity();
} // namespace

TEST_F (TalverenFLTest, MessagesStoreOnlyValuesInRange)
{
    namespace msg = fl::pluginmsg;

    // Sample rates and block sizes size buffers on the audio thread.
    struct Case
    {
        uintptr_t id;
        intptr_t value;
        double sampleRate;
        int blockSize;
    };
    // The rows run in order on one object, so each expects what the earlier ones left. Rates
    // outside 8000 to 768000 are refused and the old one stays. Block sizes below 1 are refused,
    // while those above 65536 are lowered to it. 0xffffffff counts as refused, being -1 in a
    // signed 32-bit integer, whereas 0x7fffffff is merely too large.
    const Case cases[] = {
        { msg::setSampleRateMessage, 48000, 48000.0, 512 },     { msg::setSampleRateMessage, 0, 48000.0, 512 },
        { msg::setSampleRateMessage, -44100, 48000.0, 512 },    { msg::setSampleRateMessage, 7999, 48000.0, 512 },
        { msg::setSampleRateMessage, 768001, 48000.0, 512 },    { msg::setSampleRateMessage, 8000, 8000.0, 512 },
        { msg::setSampleRateMessage, 768000, 768000.0, 512 },   { msg::setBlockSizeMessage, 256, 768000.0, 256 },
        { msg::setBlockSizeMessage, 0, 768000.0, 256 },         { msg::setBlockSizeMessage, -512, 768000.0, 256 },
        { msg::setBlockSizeMessage, 0xffffffffLL, 768000.0, 256 }, { msg::setBlockSizeMessage, 65537, 768000.0, 65536 },
        { msg::setBlockSizeMessage, 1, 768000.0, 1 },           { msg::setBlockSizeMessage, 262144, 768000.0, 65536 },
        { msg::setBlockSizeMessage, 65536, 768000.0, 65536 },   { msg::setBlockSizeMessage, 0x7fffffffLL, 768000.0, 65536 },
    };

    for (const auto& c : cases)
    {
        // The answer is 0 for refused values too, so it says nothing about whether a value was
        // stored.
        EXPECT_EQ (send (c.id, c.value), 0);
        EXPECT_EQ (fl.sampleRate.load(), c.sampleRate) << c.id << " " << c.value;
        EXPECT_EQ (fl.blockSize.load(), c.blockSize) << c.id << " " << c.value;
    }

    // The message passes the address of a record whose third integer holds the ticks. Both ends,
    // 24 and 9600, are accepted; the final 0 must leave the 9600 stored just before it.
    for (int32_t ticks : { 23, 9601, 24, 9600, 0 })
    {
        const int32_t before = fl.ppq.load();
        int32_t record[3] = { 0, 0, ticks };
        send (msg::setPpqMessage, reinterpret_cast<intptr_t> (record));
        EXPECT_EQ (fl.ppq.load(), ticks >= 24 && ticks <= 9600 ? ticks : before) << ticks;
    }
    // A null record address has to be survived; the check is simply that the call returns.
    send (msg::setPpqMessage, 0);

    // 250 goes first so that the four unusable values after it have a known good value to leave in
    // place.
    for (float samples : { 250.0f, hostInfinity, hostNaN, 0.0f, -3.0f })
    {
        const float before = fl.samplesPerTick.load();
        sendFloat (msg::setSamplesPerTickMessage, samples);
        EXPECT_EQ (fl.samplesPerTick.load(), samples == 250.0f ? 250.0f : before) << samples;
    }

    // 2 must count as playing, so the flag cannot be a comparison with 1.
    send (msg::setPlayingMessage, 2);
    EXPECT_TRUE (fl.playHead.playing.load());
    send (msg::setPlayingMessage, 0);
    EXPECT_FALSE (fl.playHead.playing.load());
}

TEST_F (TalverenFLTest, TempoComesFromSamplesPerTickWithinTwentyTo999)
{
    send (fl::pluginmsg::setSampleRateMessage, 48000);
    int32_t record[3] = { 0, 0, 96 };
    send (fl::pluginmsg::setPpqMessage, reinterpret_cast<intptr_t> (record));

    // With 48000 × 60 / 96 = 30000, the tempo is 30000 / samplesPerTick: 250 gives 120 and 200
    // gives 150. 3000 gives 10, raised to 20, and 6 gives 5000, lowered to 999.
    struct Case
    {
        float samplesPerTick;
        double bpm;
    };
    // bpm = 48000 × 60 / (96 × samplesPerTick)
    for (const auto& c : { Case { 250.0f, 120.0 }, Case { 3000.0f, 20.0 }, Case { 6.0f, 999.0 }, Case { 200.0f, 150.0 } })
    {
        sendFloat (fl::pluginmsg::setSamplesPerTickMessage, c.samplesPerTick);
        // The tempo is read after a render, because that is where it reaches the play head and the
        // processor.
        ASSERT_EQ (render (64), 64);
        EXPECT_NEAR (fl.playHead.bpm.load(), c.bpm, 1.0e-9) << c.samplesPerTick;
        // The processor has a narrower range of its own, 30 to 300, so the play head's 20 becomes
        // 30 here and its 999 becomes 300.
        EXPECT_NEAR (fl.processor->hostBpm.load(), juce::jlimit (30.0, 300.0, c.bpm), 1.0e-9) << "the processor plays at the clamped tempo";
    }
}

TEST_F (TalverenFLTest, SongPositionOnlyWhilePlayingAndOnlyWhenUsable)
{
    send (fl::pluginmsg::setPlayingMessage, 1);

    for (const auto& [answer, expected] : { std::pair { 3.5, 3.5 }, std::pair { -1.0, 3.5 }, std::pair { (double) hostNaN, 3.5 },
                                            std::pair { (double) hostInfinity, 3.5 }, std::pair { 0.0, 0.0 } })
    {
        // The first answer stores 3.5, and the negative, NaN and infinite answers after it must
        // leave that in place. The closing 0.0 shows that the song's very start is a usable
        // position.
        host.songPosition = answer;
        render (512);
        EXPECT_EQ (fl.playHead.ppqPosition.load(), expected) << answer;
    }
    // Five renders ask once each, including those whose answer was then discarded.
    EXPECT_EQ (host.count (fl::hostmsg::songPositionMessage), 5);

    const auto info = fl.playHead.getPosition();
    ASSERT_TRUE (info.hasValue());
    EXPECT_TRUE (info->getIsPlaying());
    EXPECT_EQ (info->getTimeSignature()->numerator, 4);
    EXPECT_EQ (info->getTimeSignature()->denominator, 4);
    EXPECT_FALSE (info->getTimeInSamples().hasValue());

    send (fl::pluginmsg::setPlayingMessage, 0);
    // A new answer is waiting, but a stopped render must not ask for it, so the count stays at 5.
    host.songPosition = 9.0;
    render (512);
    EXPECT_EQ (host.count (fl::hostmsg::songPositionMessage), 5);
    EXPECT_FALSE (fl.playHead.getPosition()->getIsPlaying());
}

TEST_F (TalverenFLTest, PreparesForAtMostTheLargestBlockAndRendersLongerRequestsInChunks)
{
    send (fl::pluginmsg::setSampleRateMessage, 44100);
    send (fl::pluginmsg::setBlockSizeMessage, 32);

    // Both the request of 16 and the host block of 32 lie below the smallest preparation, so 64 is
    // used.
    EXPECT_EQ (render (16), 16);
    EXPECT_EQ (fl.preparedBlock, 64) << "at least 64";
    EXPECT_EQ (fl.preparedRate, 44100.0);

    // The note is still queued when the next render prepares for a larger block, so it has to
    // survive that preparation and sound in the first chunk.
    fl.startVoice (nullptr, 1);
    // With chunks of at most 65536 frames this takes three full ones and a remainder of 200000 -
    // 196608 = 3392.
    EXPECT_EQ (render (200000), 200000);
    EXPECT_EQ (fl.preparedBlock, TalverenFL::maxBlockSize);
    EXPECT_LE (fl.processor->getBlockSize(), TalverenFL::maxBlockSize);

    // The voice sounds in the first chunk and still at the end of the last one.
    const auto peakIn = [this] (size_t from, size_t to)
    {
        float p = 0.0f;
        for (size_t i = from; i < to; ++i)
            p = std::max (p, std::abs (buffer[i]));
        return p;
    };
    EXPECT_GT (peakIn (0, 2 * 4096), 0.001f);
    EXPECT_GT (peakIn (2 * 190000, 2 * 200000), 0.001f);

    // 512 frames fit the existing preparation, so here the changed rate alone is the cause.
    send (fl::pluginmsg::setSampleRateMessage, 96000);
    render (512);
    EXPECT_EQ (fl.preparedRate, 96000.0) << "a new sample rate prepares again";
}

TEST_F (TalverenFLTest, PianoRollWriterRefusesOffTheMessageThread)
{
    // An empty list is no refusal: the host still gets one message, with the 52-byte block of
    // header and zeros.
    EXPECT_EQ (fl.writePianoRollNotes ({}), 0);
    // Asserted because back() on an empty call list would be undefined.
    ASSERT_EQ (host.count (fl::hostmsg::addPianoRollNotesMessage), 1);
    EXPECT_EQ (host.calls().back().noteBlock.size(), 52u);

    const auto lines = juce::StringArray::fromLines (fl::nativeLogFile().loadFileAsString());
    // No ppq message was sent in this test, so 96 is the value the object starts with.
    EXPECT_TRUE (lines.joinIntoString ("\n").contains ("PIANO ROLL: wrote 0 notes (ppq 96)"));

    int answer = 0;
    // The join makes the other thread's answer visible before it is read. Off the message thread
    // the writer answers -2 and the host's call count stays at 1.
    std::thread ([&] { answer = fl.writePianoRollNotes ({}); }).join();
    EXPECT_EQ (answer, -2);
    EXPECT_EQ (host.count (fl::hostmsg::addPianoRollNotesMessage), 1);

    // The processor's insert goes through the writer.
    EXPECT_GT (fl.processor->insertIntoHostPianoRoll(), 0);
    EXPECT_EQ (host.count (fl::hostmsg::addPianoRollNotesMessage), 2);
}

TEST_F (TalverenFLTest, TheObjectAsTheHostSeesIt)
{
    // The host holds just the address of the embedded object, so its owner must be recoverable
    // from that address.
    EXPECT_EQ (TalverenFL::fromObject (&fl.object), &fl);
    EXPECT_EQ (fl.object.table, &TalverenFL::operationTable());
    EXPECT_EQ (fl.object.hostTag, 0x51);
    EXPECT_EQ (fl.object.info, &TalverenFL::infoRecord());
    EXPECT_TRUE (fl.processor->insideFlWrapper);
    EXPECT_TRUE (static_cast<bool> (fl.processor->pianoRollWriter));
    // The processor points at a member of the plug-in object, so the play head has to stay at this
    // address while the processor uses it.
    EXPECT_EQ (fl.processor->getPlayHead(), &fl.playHead);
    ASSERT_NE (fl.statLogger, nullptr);
    EXPECT_TRUE (fl.statLogger->isTimerRunning());
    EXPECT_TRUE (fl.abiOk);
}

// The logger is a timer, and away from the message thread it is left out, so code using statLogger
// has to expect null.
TEST (TalverenFLThreads, MadeOffTheMessageThreadItHasNoStatisticsTimer)
{
    const ScratchFolders folders (false);
    flhost::FakeFlHost host;
    // Declared after the host, so the instance made on the other thread is destroyed on this one
    // while its host still exists.
    std::unique_ptr<TalverenFL> made;
    std::thread ([&] { made = std::make_unique<TalverenFL> (host.hostObject(), 1); }).join();
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->statLogger, nullptr);
}

TEST (TalverenFLSound, RendersWhatTheProcessorPlaysForTheSameNotes)
{
    // 24 FL voices and the same 24 notes as host MIDI into a processor of
    // its own: the interleaved output is the processor's, sample for sample.
    const ScratchFolders folders (false);
    flhost::FakeFlHost host;
    TalverenFL fl (host.hostObject(), 1);
    fl.handleHostMessage (fl::pluginmsg::setSampleRateMessage, 0, 48000);
    fl.handleHostMessage (fl::pluginmsg::setBlockSizeMessage, 0, 512);

    TalverenProcessor processor;
    // In JUCE, prepareToPlay does not itself record the rate and block size in the processor, so
    // they are set first.
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    std::vector<float> interleaved (2 * 512);
    juce::AudioBuffer<float> planar (2, 512);
    juce::MidiBuffer midi;

    // One silent block each (preparation and the preset switch reset the
    // voices), then the voices' random phases seeded alike.
    int32_t length = 512;
    // Both sides spend this block before the seeds are set; seeding earlier would be undone by the
    // reset, and the random phases would then differ.
    fl.renderOutput (interleaved.data(), &length);
    processor.processBlock (planar, midi);
    for (size_t v = 0; v < processor.synth.voices.size(); ++v)
    {
        fl.processor->synth.voices[v].random.setSeed ((juce::int64) v + 1);
        processor.synth.voices[v].random.setSeed ((juce::int64) v + 1);
    }

    for (int v = 0; v < 24; ++v)
    {
        // 7 shares no factor with 48, so the 24 notes are all different and lie between 36 and 83:
        // voice 0 gets 36, voice 1 gets 43 and voice 7 gets 36 + 49 % 48 = 37.
        const int note = 36 + (v * 7) % 48;
        const float record[3] = { 0.0f, 0.8f, (float) note * 100.0f };
        fl.startVoice (record, v + 1);
        // Added in the same order as the voices and at sample 0, with the record's pitch being 100
        // times this note number.
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
    }

    int differing = 0;
    float peak = 0.0f;

    for (int block = 0; block < 50; ++block)
    {
        length = 512;
        fl.renderOutput (interleaved.data(), &length);
        processor.processBlock (planar, midi);
        // The note-ons belong to the first block; left in the buffer they would be played again in
        // the next one.
        midi.clear();

        for (int i = 0; i < 512; ++i)
        {
            // Compared exactly, without a tolerance: frame i has its left sample at 2i and its
            // right one at 2i + 1.
            differing += interleaved[(size_t) (2 * i)] != planar.getSample (0, i) ? 1 : 0;
            differing += interleaved[(size_t) (2 * i + 1)] != planar.getSample (1, i) ? 1 : 0;
            peak = std::max (peak, std::abs (planar.getSample (0, i)));
        }
    }

    EXPECT_EQ (differing, 0);
    // Two silent outputs would also agree, so the notes have to be heard.
    EXPECT_GT (peak, 0.01f);
}

namespace
{
/** One instance in a host of its own, with a render that returns the frames. */
struct HostedFL
{
    HostedFL() : fl (host.hostObject(), 1) {}

    std::vector<float> render (int frames)
    {
        std::vector<float> out ((size_t) frames * 2, 0.0f);
        int32_t length = frames;
        fl.renderOutput (out.data(), &length);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_EQ (length, frames);
        return out;
    }

    // The host comes before fl, which is constructed from it and must be destroyed first.
    flhost::FakeFlHost host;
    TalverenFL fl;
};

// Peak over both channels from the given frame on; a start past the end gives 0.
float peakOf (const std::vector<float>& interleaved, size_t fromFrame = 0)
{
    float peak = 0.0f;
    for (size_t i = 2 * fromFrame; i < interleaved.size(); ++i)
        peak = std::max (peak, std::abs (interleaved[i]));
    return peak;
}
} // namespace

TEST (TalverenFLSound, ARenderPastThePreparedLengthPlaysOnAsSuccessiveRendersWould)
{
    // One call against the same frames as calls of at most the largest
    // prepared block, whose song positions advance with the frames at the
    // host's tempo: the loop must go on, not start again at every chunk.
    const ScratchFolders folders (false);
    constexpr double rate = 48000.0, bpm = 120.0, start = 2.25;
    constexpr int chunk = TalverenFL::maxBlockSize;

    juce::MemoryBlock state;
    {
        // One instance supplies the state for all the pairs below, so both sides of each
        // comparison load the same settings. Its scope ends before they are made.
        HostedFL source;
        source.fl.processor->setParameterGesture (tv::ParamIds::live, 1.0f);
        source.fl.processor->getStateInformation (state);
    }

    for (const bool playing : { true, false })
    {
        // One frame past the largest block, exactly two of them, and three with 3392 frames left
        // over.
        for (const int frames : { 65537, 131072, 200000 })
        {
            HostedFL one, many;

            for (auto* h : { &one, &many })
            {
                auto& fl = h->fl;
                fl.processor->setStateInformation (state.getData(), (int) state.getSize());
                fl.handleHostMessage (fl::pluginmsg::setSampleRateMessage, 0, (intptr_t) rate);
                int32_t record[3] = { 0, 0, 96 };
                fl.handleHostMessage (fl::pluginmsg::setPpqMessage, 0, reinterpret_cast<intptr_t> (record));
                // 48000 × 60 / (96 × 120) = 250, which a float holds exactly, so the tempo worked
                // back from it is 120 again.
                const float samplesPerTick = (float) (rate * 60.0 / (96.0 * bpm));
                uint32_t bits = 0;
                std::memcpy (&bits, &samplesPerTick, sizeof (bits));
                fl.handleHostMessage (fl::pluginmsg::setSamplesPerTickMessage, 0, (intptr_t) bits);

                // Prepared for the largest block before anything plays, then
                // the voices' random phases seeded alike.
                h->render (chunk);
                for (size_t v = 0; v < fl.processor->synth.voices.size(); ++v)
                    fl.processor->synth.voices[v].random.setSeed ((juce::int64) v + 7);

                fl.handleHostMessage (fl::pluginmsg::setPlayingMessage, 0, playing ? 1 : 0);
                // The loop runs either by the host's transport or by the preview, so the stopped
                // case has something to compare too.
                fl.processor->previewPlaying.store (! playing);
                h->host.songPosition = start;
            }

            // The fake host's answer stays at 2.25 during this one call, so the later chunks have
            // to get their positions from the frames already rendered.
            const auto whole = one.render (frames);

            std::vector<float> pieces;
            for (int done = 0; done < frames; done += chunk)
            {
                // At 120 bpm a frame is 2 / 48000 beats, so the second piece starts at 2.25 +
                // 65536 / 24000, about 4.98.
                many.host.songPosition = start + (double) done * (bpm / 60.0 / rate);
                const auto part = many.render (std::min (chunk, frames - done));
                pieces.insert (pieces.end(), part.begin(), part.end());
            }

            ASSERT_EQ (whole.size(), pieces.size());
            // The size stands for no difference found. The small tolerance lets the two ways of
            // computing positions round differently.
            size_t firstDiffering = whole.size();
            float largest = 0.0f;
            for (size_t i = 0; i < whole.size(); ++i)
            {
                const auto d = std::abs (whole[i] - pieces[i]);
                if (d > 1.0e-6f && firstDiffering == whole.size())
                    firstDiffering = i;
                largest = std::max (largest, d);
            }

            const auto context = juce::String (playing ? "playing, " : "stopped, ") + juce::String (frames) + " frames";
            EXPECT_EQ (firstDiffering, whole.size()) << context << ": first differing frame " << firstDiffering / 2
                                                      << ", largest difference " << largest;
            EXPECT_GT (peakOf (whole, (size_t) (chunk - 4096)), 0.01f) << context << ": the loop sounds across the first chunk's end";
            EXPECT_EQ (one.fl.processor->playPositionBeats.load(), many.fl.processor->playPositionBeats.load()) << context;
        }
    }
}

TEST (TalverenFLSound, EveryPreparationAgainLeavesNothingOfWhatSounded)
{
    // A voice held long enough for the reverb and the echoes to carry it,
    // then each way the processor is prepared again: a new rate, a larger
    // host block, a render longer than the last preparation. The voice,
    // its reverb and its echoes are gone with the preparation.
    const ScratchFolders folders (false);

    enum class Way { newRate, largerHostBlock, longerRender };
    for (const auto way : { Way::newRate, Way::largerHostBlock, Way::longerRender })
    {
        HostedFL h;
        auto& fl = h.fl;
        fl.handleHostMessage (fl::pluginmsg::setSampleRateMessage, 0, 48000);
        fl.handleHostMessage (fl::pluginmsg::setBlockSizeMessage, 0, 4096);
        // Prepares for 4096 frames before the note starts, so holding the voice in blocks of that
        // length causes no further preparation.
        h.render (4096);
        ASSERT_EQ (fl.preparedBlock, 4096);

        fl.startVoice (nullptr, 1);
        float held = 0.0f;
        // 12 × 4096 = 49152 frames, a little over a second at 48000. The voice is never released,
        // so it would go on sounding if a preparation kept it.
        for (int b = 0; b < 12; ++b)
            held = std::max (held, peakOf (h.render (4096)));
        ASSERT_GT (held, 0.05f) << "the voice sounds";

        if (way == Way::newRate)
            fl.handleHostMessage (fl::pluginmsg::setSampleRateMessage, 0, 44100);
        if (way == Way::largerHostBlock)
            fl.handleHostMessage (fl::pluginmsg::setBlockSizeMessage, 0, 8192);

        // For longerRender nothing was sent beforehand: this call, twice the prepared 4096 frames,
        // is itself the cause.
        const auto after = h.render (8192);
        EXPECT_EQ (fl.preparedBlock, 8192);
        // Exactly 0, since even a faint reverb or echo tail would mean that something was carried
        // over.
        EXPECT_EQ (peakOf (after), 0.0f) << "way " << (int) way << ", the voice peaked at " << held;
    }
}

TEST (TalverenFLSound, AHostBlockAboveTheLargestIsTheLargest)
{
    // A host block of 131072 or 262144 frames plays exactly as one of the
    // largest size the binding prepares for: prepared once, before the
    // first sound, and never again, so held voices and the loop go on
    // through calls of any length up to the host's block.
    const ScratchFolders folders (false);
    constexpr int cap = TalverenFL::maxBlockSize;

    juce::MemoryBlock state;
    HostedFL().fl.processor->getStateInformation (state);

    for (const int hostBlock : { 131072, 262144 })
    {
        HostedFL atCap, above;

        for (auto* h : { &atCap, &above })
        {
            auto& fl = h->fl;
            fl.processor->setStateInformation (state.getData(), (int) state.getSize());
            fl.handleHostMessage (fl::pluginmsg::setSampleRateMessage, 0, 48000);
            fl.handleHostMessage (fl::pluginmsg::setBlockSizeMessage, 0, h == &atCap ? cap : hostBlock);
            // Although only 512 frames are asked for, this must already prepare for the host's
            // block, limited to the largest size. Otherwise a longer call later would prepare
            // again and cut the held voice.
            h->render (512);
            for (size_t v = 0; v < fl.processor->synth.voices.size(); ++v)
                fl.processor->synth.voices[v].random.setSeed ((juce::int64) v + 7);
            fl.processor->previewPlaying.store (true);
            const float voiceParams[3] = { 0.0f, 0.8f, 9800.0f }; // note 98, above the loop's notes
            fl.startVoice (voiceParams, 1);
        }

        // Long and short calls alternate; the long ones take two chunks of 65536 for 131072 frames
        // and four for 262144.
        for (const int frames : { 512, hostBlock, 512, hostBlock, 1 })
        {
            const auto context = juce::String (hostBlock) + "-frame host block, a call of " + juce::String (frames);
            const auto expected = atCap.render (frames);
            const auto rendered = above.render (frames);

            EXPECT_EQ (above.fl.preparedBlock, cap) << context;
            // Exact equality is possible because both instances get calls of the same lengths and
            // differ just in the host block they were told.
            EXPECT_TRUE (rendered == expected) << context;
            // Looks at the last 256 frames of the call, or at the whole of a shorter one: for 1
            // frame the start is 1 - 1 = 0.
            EXPECT_GT (peakOf (rendered, (size_t) frames - std::min (frames, 256)), 0.01f) << context;
            const auto& voices = above.fl.processor->synth.voices;
            // The loop alone could keep the output loud, so the held voice is looked up by its
            // note number, which the loop does not use.
            EXPECT_TRUE (std::any_of (voices.begin(), voices.end(), [] (const auto& v) { return v.isActive() && v.note == 98; }))
                << context << ": the host's voice is held";
            EXPECT_EQ (above.fl.processor->playPositionBeats.load(), atCap.fl.processor->playPositionBeats.load()) << context;
        }
    }
}
