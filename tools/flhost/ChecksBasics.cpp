// The plug-in object as the host reads it, the interface check with message
// 84, and the answers of the host messages.

#include "Checks.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace flhost
{
namespace
{
// Copies the bytes out with memcpy, so the offset need not suit the alignment of T. The info
// record needs this: its first name pointer sits at offset 4.
template <typename T>
T readAt (const void* base, size_t offset)
{
    T value {};
    std::memcpy (&value, static_cast<const uint8_t*> (base) + offset, sizeof (T));
    return value;
}

// The range is half open: from 32 to 420 covers the 388 bytes 32 to 419.
bool allZero (const void* base, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (static_cast<const uint8_t*> (base)[i] != 0)
            return false;
    return true;
}

// Compares all 16 bytes, not just the text: the array's initialiser fills the 8 places after the 8
// letters with zeros, so junk behind the terminator fails. A null buffer is a plain false.
bool nameBufferHolds (const char* buffer)
{
    static const char expected[16] = "TALVEREN";
    return buffer != nullptr && std::memcmp (buffer, expected, 16) == 0;
}
} // namespace

void checkObjectAndAbi (Context& c)
{
    auto& r = c.report;
    r.section ("plug-in object and interface check");

    FakeFlHost host;
    const auto started = std::chrono::steady_clock::now();
    // The tag 0x5eed is looked for again at offset 8 of the object and as the sender tag of
    // message 84.
    Instance a (c.library, host, 0x5eed);
    const auto took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
    if (! r.check (a.valid(), "CreatePlugInstance makes an instance"))
        return;
    std::printf ("info  the first CreatePlugInstance (JUCE's start included) took %.1f ms\n", took);

    const void* o = a.object;
    const auto* table = readAt<const fl::PluginTable*> (o, 0);
    const auto* info = readAt<const uint8_t*> (o, 16);
    r.check (table != nullptr && table->destroyInstance != nullptr && table->renderOutput != nullptr, "offset 0 holds the operation table");
    r.check (readAt<intptr_t> (o, 8) == 0x5eed, "offset 8 holds the host tag");
    r.check (info != nullptr, "offset 16 holds the info record's address");
    r.check (readAt<intptr_t> (o, 24) == 0, "offset 24 (editor window) is 0 with no editor");
    r.check (allZero (o, 32, 420), "the 388 reserved bytes from offset 32 are zero");

    // A failed check above does not leave the function, so the reads through info need their own
    // guard.
    if (info != nullptr)
    {
        r.check (readAt<int32_t> (info, 0) == 1, "info record: 1 at offset 0");
        // With 8-byte pointers the two names fill offsets 4 to 11 and 12 to 19, which puts the
        // flags at 20 with no gap.
        const auto* longName = readAt<const char*> (info, 4);
        const auto* shortName = readAt<const char*> (info, 12);
        r.check (nameBufferHolds (longName) && nameBufferHolds (shortName) && longName != shortName,
                 "info record: two 16-byte name buffers holding TALVEREN and zeros (offsets 4 and 12)");
        r.check (readAt<int32_t> (info, 20) == 0x200011, "info record: flags 0x200011 at offset 20");
        r.check (allZero (info, 24, 160), "info record: 136 zero bytes from offset 24");
    }

    // Copied before the second instance is made on the same host, so the list holds the calls of
    // the first one alone.
    const auto calls = host.calls();
    r.check (calls.size() == 1 && calls[0].messageId == 84 && calls[0].senderTag == 0x5eed && calls[0].index == 0 && calls[0].value == -1,
             "construction sends message 84 once (sender tag, index 0, value -1) and nothing else");

    Instance b (c.library, host, 0x5eee);
    r.check (b.valid() && readAt<const void*> (b.object, 16) == info && readAt<const void*> (b.object, 0) == table,
             "a second instance shares the info record and the table");

    // The answer to 84 decides whether the host is served in full.
    struct AbiCase
    {
        intptr_t answer;
        const char* line;
    };
    // Answers 1 to 4095 count as a match, and both ends are tried with their neighbours 0 and
    // 4096. The last case differs from 1 only above bit 31: the line prints palette 1 yet must say
    // MISMATCH, so the comparison has to use the full pointer-size answer.
    const AbiCase cases[] = {
        { 1, "TALVEREN native loaded (abi ok, palette 1)" },
        { 4095, "TALVEREN native loaded (abi ok, palette 4095)" },
        { 0, "TALVEREN native loaded (abi MISMATCH, palette 0)" },
        { 4096, "TALVEREN native loaded (abi MISMATCH, palette 4096)" },
        { -1, "TALVEREN native loaded (abi MISMATCH, palette -1)" },
        { (intptr_t) 0x100000001LL, "TALVEREN native loaded (abi MISMATCH, palette 1)" },
    };

    for (const auto& abi : cases)
    {
        FakeFlHost answering;
        // Set before the instance exists, because message 84 is sent during construction.
        answering.abiAnswer = abi.answer;
        Instance x (c.library, answering);
        // The log gathers lines from the earlier instances too, so the newest matching line is the
        // one that belongs to x.
        const auto lines = logTexts (c.nativeLogPath(), "TALVEREN native loaded");
        r.check (x.valid() && ! lines.empty() && lines.back() == abi.line, std::string ("answer ") + std::to_string (abi.answer) + ": \"" + abi.line + "\"");
    }

    // Without a matching host nothing but message 84 is ever sent.
    FakeFlHost mismatched;
    mismatched.abiAnswer = 0;
    Instance m (c.library, mismatched);
    setTransport (m, 48000, 512, 96, 120.0);
    // Playing is switched on because a matching host would then be asked for the song position on
    // a render; the zero count of message 36 below depends on it.
    m.message (fl::pluginmsg::setPlayingMessage, 1);
    const auto voice = m.startVoice (0.8f, 6000.0f, 77);
    std::vector<float> out;
    m.render (out, 512);
    m.releaseVoice (voice);
    m.render (out, 512);
    m.render (out, 512);
    // The insert is reachable through the Linux builds' test export only.
    const bool canInsert = c.library.insertPianoRoll != nullptr;
    // Without the export the expected -2 is filled in, so the combined check below still judges
    // the other conditions.
    const int inserted = canInsert ? c.library.insertPianoRoll (m.object) : -2;
    r.check (mismatched.count (36) == 0 && mismatched.count (17) == 0 && mismatched.endedTags().empty() && inserted == -2,
             std::string ("abi mismatch: no song position, no voice-ended call") + (canInsert ? ", piano-roll insert answers -2" : ""));
    m.freeVoice (voice);

    // Released voices still end (state 3) without a host to tell: with all
    // 512 slots released and rendered, a new voice finds a slot.
    std::vector<intptr_t> handles;
    // Pitches run from 4800 to 7100 in steps of 100, and the tags from 1000 to 1511 stay distinct.
    for (int i = 0; i < 512; ++i)
        handles.push_back (m.startVoice (0.5f, 4800.0f + (float) (i % 24) * 100.0f, 1000 + i));
    // Handle 0 means that no slot was free. This has to be asked before the releases below.
    const bool refusedWhenFull = m.startVoice (0.5f, 6000.0f, 9999) == 0;
    for (auto h : handles)
        m.releaseVoice (h);
    // One block after the release is enough for the voices to end; the new voice in the check
    // relies on that.
    m.render (out, 512);
    r.check (refusedWhenFull && m.startVoice (0.5f, 6000.0f, 9998) != 0 && mismatched.endedTags().empty(),
             "abi mismatch: released voices end untold, and their slots are taken again");
}

void checkMessages (Context& c)
{
    auto& r = c.report;
    r.section ("host messages");

    FakeFlHost host;
    Instance in (c.library, host);
    if (! r.check (in.valid(), "instance for the messages"))
        return;

    r.check (in.message (50, 0) == 1 && in.message (50, 12345) == 1, "message 50 answers 1");

    bool zeros = true;
    // Messages 3, 4, 12 and 20 get the value 0 here, so the answer is tested before the usable
    // settings are sent further down.
    for (uintptr_t id : { 1, 2, 51, 3, 4, 12, 20 })
        zeros = zeros && in.message (id, id == 51 ? 7 : 0) == 0;
    r.check (zeros, "messages 1, 2, 51 and the handled 3, 4, 12, 20 answer 0");

    // The message value is the address of this record, and its third integer is the ticks per
    // quarter note.
    int32_t ppqRecord[3] = { 0, 0, 960 };
    r.check (in.message (14, reinterpret_cast<intptr_t> (ppqRecord)) == 0 && in.message (14, 0) == 0, "message 14 answers 0, also for a null value");

    // A full render cycle after every kind of message works.
    setTransport (in, 96000, 256, 960, 140.0);
    in.message (12, 1);
    host.songPosition = 3.25;
    std::vector<float> out;
    const int rendered = in.render (out, 256);
    // A NaN is the one value that differs from itself, so comparing the peak with itself detects
    // it.
    r.check (rendered == 256 && peakOf (out) == peakOf (out), "renders after sample rate, block size, ppq, tempo and transport messages");
    r.check (host.count (36) == 1, "one song position request per render while FL plays");
    in.message (12, 0);
    in.render (out, 256);
    // The host's count runs on from the render above: still 1 means that the stopped render added
    // no request.
    r.check (host.count (36) == 1, "no song position request while FL is stopped");
}
} // namespace flhost
