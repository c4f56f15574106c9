// The editor in real X11 parent windows (message 0), the scale a restore
// brings while it is open, and the piano-roll insert through message 17.

#include "Checks.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace flhost
{
// One instance is led through opening, moving, closing, reopening, restoring and destruction, and
// each stage starts from the window the last one left. The pump calls between the steps let the
// message loop run before the X11 windows are queried.
void checkEditor (Context& c)
{
    auto& r = c.report;
    r.section ("editor");

    FakeFlHost host;
    Instance in (c.library, host);
    if (! r.check (in.valid(), "instance for the editor"))
        return;

    const auto parent = c.display.createParentWindow (1400, 1000);
    const auto secondParent = c.display.createParentWindow (1400, 1000);
    // Reads the field anew on each call, since closing sets it to 0 and reopening may give another
    // window.
    auto editorWindow = [&in] { return (uintptr_t) in.object->editorWindow; };

    // From another thread message 0 is ignored.
    std::thread ([&in, parent] { in.message (fl::pluginmsg::showEditorMessage, (intptr_t) parent); }).join();
    // The thread has been joined by now, so the field is read after the ignored message has
    // returned.
    r.check (editorWindow() == 0, "message 0 from a thread that is not the message thread opens nothing");

    r.check (in.message (fl::pluginmsg::showEditorMessage, (intptr_t) parent) == 0 && editorWindow() != 0, "message 0 with a parent window opens the editor");
    c.library.pump (400);
    auto info = c.display.query (editorWindow());
    r.check (info.exists && info.parent == parent, "the editor's window is a child of the host's window");
    r.check (info.width == 520 && info.height == 360, "at the default scale 0.5 the window is 520 x 360 (" + std::to_string (info.width) + " x " + std::to_string (info.height) + ")");

    // Sent without closing first, so this exercises the move of an open editor rather than a new
    // one.
    in.message (fl::pluginmsg::showEditorMessage, (intptr_t) secondParent);
    c.library.pump (100);
    info = c.display.query (editorWindow());
    r.check (editorWindow() != 0 && info.exists && info.parent == secondParent, "message 0 with another parent moves the open editor there");

    in.message (fl::pluginmsg::showEditorMessage, 0);
    c.library.pump (100);
    // Both parents are queried: the window has lived in each of them, and a leftover in either
    // would go unnoticed otherwise.
    r.check (editorWindow() == 0 && c.display.query (secondParent).children == 0 && c.display.query (parent).children == 0,
             "message 0 with 0 closes the editor: window 0, no child window left");

    in.message (fl::pluginmsg::showEditorMessage, (intptr_t) parent);
    c.library.pump (200);
    // Exactly one child also rules out a window surviving from the first show.
    r.check (editorWindow() != 0 && c.display.query (parent).children == 1, "a second show makes a new editor");

    // A restore that brings another scale stores it; the open window keeps
    // its size until the editor is opened again.
    const auto chunk = in.save();
    // The text has to match the saved attribute exactly. If it is not found the result is empty,
    // and the check below then keeps an empty chunk from being loaded.
    const auto bigger = editChunk (chunk, "uiScale=\"0.5\"", "uiScale=\"1.0\"");
    if (r.check (! bigger.empty(), "the saved state holds uiScale 0.5"))
    {
        in.load (bigger);
        c.library.pump (200);
        info = c.display.query (editorWindow());
        r.check (info.width == 520 && info.height == 360, "a restore with scale 1.0 leaves the open window at 520 x 360");
        // Closing and showing again is what applies the stored scale. Doubling it from 0.5 to 1.0
        // doubles both sides, 520 x 360 to 1040 x 720.
        in.message (fl::pluginmsg::showEditorMessage, 0);
        in.message (fl::pluginmsg::showEditorMessage, (intptr_t) parent);
        c.library.pump (200);
        info = c.display.query (editorWindow());
        r.check (info.width == 1040 && info.height == 720, "reopened, the editor shows the restored scale: 1040 x 720 (" + std::to_string (info.width) + " x " + std::to_string (info.height) + ")");
    }

    // Some frames with sound playing while the editor is open.
    const auto voice = in.startVoice (0.8f, 6000.0f, 3);
    std::vector<float> out;
    // Rendering and pumping alternate on this one thread, so the editor's work falls between
    // blocks, not during them.
    for (int i = 0; i < 20; ++i)
    {
        in.render (out, 512);
        c.library.pump (20);
    }
    in.releaseVoice (voice);
    r.check (peakOf (out) == peakOf (out), "rendering while the editor animates stays finite");

    // Destroyed with the editor open: the window goes with it.
    in.destroy();
    c.library.pump (100);
    r.check (c.display.query (parent).children == 0, "destroying the instance with the editor open removes its window");

    // The parents go last because the queries above still need them.
    c.display.destroyWindow (parent);
    c.display.destroyWindow (secondParent);
}

void checkPianoRoll (Context& c)
{
    auto& r = c.report;
    r.section ("piano-roll insert");

    if (c.library.insertPianoRoll == nullptr)
    {
        r.skip ("the insert is triggered through the library's test export, which only Linux builds have");
        return;
    }

    FakeFlHost host;
    Instance in (c.library, host);
    if (! r.check (in.valid(), "instance for the piano roll"))
        return;

    // Clears the host's record, inserts once and returns the block's header, with the plug-in's
    // answer in notes. If there was not exactly one message 17 with room for a header, the header
    // stays all zero and the comparisons on it fail. The host keeps the block until the next
    // clear, so callers can fetch the records afterwards.
    auto insert = [&] (int& notes) -> fl::PianoRollNoteBlockHeader
    {
        host.clear();
        notes = c.library.insertPianoRoll (in.object);
        fl::PianoRollNoteBlockHeader h {};
        const auto calls = host.calls();
        if (calls.size() == 1 && calls[0].messageId == 17 && calls[0].noteBlock.size() >= sizeof (h))
            std::memcpy (&h, calls[0].noteBlock.data(), sizeof (h));
        return h;
    };

    int n = 0;
    const auto h = insert (n);
    // This copy outlives the later inserts, which clear the host's own list.
    const auto calls = host.calls();
    r.check (n > 0 && calls.size() == 1 && calls[0].messageId == 17 && calls[0].index == 0, "the insert sends message 17 once (" + std::to_string (n) + " notes)");
    r.check (h.one1 == 1 && h.one2 == 1 && h.minusOne1 == -1 && h.minusOne2 == -1 && h.noteCount == n, "the block's header holds 1, 1, -1, -1 and the note count");

    // The size is a 20-byte header, 32 bytes per note and 32 closing bytes: 8 notes make 20 + 256
    // + 32 = 308. Checking it first keeps the reads in the loop inside the block.
    bool recordsOk = ! calls.empty() && calls[0].noteBlock.size() == fl::pianoRollNoteBlockSize ((size_t) n);
    // Taken before any message 14 is sent, so these positions are in the default 96 ticks per
    // quarter note.
    std::vector<fl::PianoRollNoteRecord> at96;
    for (int i = 0; recordsOk && i < n; ++i)
    {
        fl::PianoRollNoteRecord rec {};
        // Record i starts at byte 20 + 32 i, so record 2 starts at byte 84.
        std::memcpy (&rec, calls[0].noteBlock.data() + 20 + 32 * (size_t) i, sizeof (rec));
        static const uint8_t zeros[12] = {};
        recordsOk = rec.position >= 0 && rec.length >= 1 && rec.zero == 0 && rec.velocity >= 0.0f && rec.velocity <= 1.0f && rec.note >= 0
                 && rec.note <= 127 && (rec.colour == 0 || rec.colour == 3 || rec.colour == 5) && std::memcmp (rec.padding, zeros, 12) == 0;
        at96.push_back (rec);
    }
    // Reached only with the size confirmed, at least 52 bytes, so subtracting 32 cannot wrap
    // around.
    if (recordsOk)
        for (size_t i = calls[0].noteBlock.size() - 32; i < calls[0].noteBlock.size(); ++i)
            recordsOk = recordsOk && calls[0].noteBlock[i] == 0;
    r.check (recordsOk, "52 + 32 n bytes: every record well formed, 32 zero bytes after the last");

    // An empty string stands for no such line, so the comparison fails instead of reading the back
    // of an empty list.
    auto lastLine = [&c] { const auto l = logTexts (c.nativeLogPath(), "PIANO ROLL"); return l.empty() ? std::string() : l.back(); };
    r.check (lastLine() == "PIANO ROLL: wrote " + std::to_string (n) + " notes (ppq 96)", "logged: \"" + lastLine() + "\"");

    // Ticks per quarter from message 14: 23 and 9601 are refused.
    struct PpqCase
    {
        int32_t sent, expected;
    };
    // The order matters, because a refused value leaves the previous one in force: 23 keeps 96,
    // and 9601 keeps the 9600 set just before. The last case, 960, leaves its block in the host
    // for the comparison below.
    for (const auto& p : { PpqCase { 23, 96 }, PpqCase { 24, 24 }, PpqCase { 9600, 9600 }, PpqCase { 9601, 9600 }, PpqCase { 960, 960 } })
    {
        int32_t record[3] = { 0, 0, p.sent };
        in.message (fl::pluginmsg::setPpqMessage, reinterpret_cast<intptr_t> (record));
        insert (n);
        r.check (lastLine() == "PIANO ROLL: wrote " + std::to_string (n) + " notes (ppq " + std::to_string (p.expected) + ")",
                 "message 14 with " + std::to_string (p.sent) + ": ppq " + std::to_string (p.expected));
    }

    // At 960 ticks every position is ten times the one at 96, within rounding.
    const auto blockAt960 = host.calls();
    // The loop has overwritten n, so the number of notes must still equal that of the first insert
    // before records are paired.
    bool scaled = ! blockAt960.empty() && (int) at96.size() == n;
    for (int i = 0; scaled && i < n; ++i)
    {
        fl::PianoRollNoteRecord rec {};
        std::memcpy (&rec, blockAt960[0].noteBlock.data() + 20 + 32 * (size_t) i, sizeof (rec));
        // Rounding to a tick at 96 is off by up to half a tick, which is 5 ticks at 960. A
        // position of 24 may therefore become 235 to 245.
        scaled = std::abs (rec.position - 10 * at96[(size_t) i].position) <= 5 && rec.note == at96[(size_t) i].note;
    }
    r.check (scaled, "positions follow the host's ticks per quarter note");

    // Starts at 0, so the -2 checked below must have come from the thread.
    int offThread = 0;
    host.clear();
    std::thread ([&] { offThread = c.library.insertPianoRoll (in.object); }).join();
    r.check (offThread == -2 && host.calls().empty(), "off the message thread the insert answers -2 and sends nothing");
}
} // namespace flhost
