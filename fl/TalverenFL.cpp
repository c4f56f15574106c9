// The FL plug-in object: construction and destruction, host messages, the
// editor window, the state chunk and the piano-roll insert. Rendering is in
// TalverenFLRender.cpp, the operation table in FlOperationTable.cpp.

#include "fl/TalverenFL.h"

#include "fl/FlNativeLog.h"
#include "fl/FlStateChunk.h"
#include "fl/PianoRollNoteBlock.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

// The host passes back the address of `object`, and `object` is the first
// member of a class with no base and no virtual functions, so that address
// is the instance's on every ABI.
#if defined(__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert (offsetof (TalverenFL, object) == 0, "the host reads the plug-in object at the instance's address");
#if defined(__GNUC__)
 #pragma GCC diagnostic pop
#endif
static_assert (! std::is_polymorphic_v<TalverenFL>);
static_assert (std::is_standard_layout_v<fl::PluginObject>);

namespace
{
// The info record and its two name buffers: writable statics, as the host
// expects them.
char longNameBuffer[16] = "TALVEREN";
char shortNameBuffer[16] = "TALVEREN";
fl::PluginInfoRecord info { 1, nullptr, nullptr, 0x200011, {} };
} // namespace

const fl::PluginInfoRecord& TalverenFL::infoRecord() noexcept
{
    info.longName = longNameBuffer;
    info.shortName = shortNameBuffer;
    return info;
}

TalverenFL* TalverenFL::fromObject (fl::PluginObject* pluginObject) noexcept
{
    return reinterpret_cast<TalverenFL*> (pluginObject);
}

bool TalverenFL::onMessageThread() noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

TalverenFL::TalverenFL (fl::HostObject* hostObject, intptr_t tag)
    : host (hostObject)
{
    object.table = &operationTable();
    object.hostTag = tag;
    object.info = &infoRecord();
    object.editorWindow = 0;

    const auto answer = dispatch (fl::hostmsg::abiCheckMessage, -1);
    abiOk = answer >= fl::hostmsg::abiOkLowest && answer <= fl::hostmsg::abiOkHighest;

    // Room for everything a render hands the processor (the voice events)
    // and gets back from it (the loop's notes, discarded here).
    renderMidi.ensureSize ((size_t) TalverenProcessor::midiBufferBytes);

    guiInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    processor = std::make_unique<TalverenProcessor>();
    processor->setPlayHead (&playHead);

    // Captures only this object's address.
    auto* self = this;
    processor->pianoRollWriter = [self] (const std::vector<tv::NoteEv>& notes) { return self->writePianoRollNotes (notes); };
    processor->insideFlWrapper = true;

    fl::writeNativeLog ("TALVEREN native loaded (abi " + juce::String (abiOk ? "ok" : "MISMATCH") + ", palette "
                        + juce::String ((int32_t) (uint32_t) (uint64_t) answer) + ")");

    if (onMessageThread())
    {
        statLogger = std::make_unique<StatLogger> (voices.counters);
        statLogger->startTimer (StatLogger::periodMs);
    }
}

TalverenFL::~TalverenFL()
{
    statLogger.reset();
    closeEditor();

    if (processor != nullptr)
    {
        processor->pianoRollWriter = nullptr;
        processor->setPlayHead (nullptr);
    }

    processor.reset();
    guiInitialiser.reset();
}

intptr_t TalverenFL::dispatch (intptr_t messageId, intptr_t value) const
{
    if (host == nullptr || host->table == nullptr || host->table->hostDispatch == nullptr)
        return 0;

    return host->table->hostDispatch (host, object.hostTag, messageId, 0, value);
}

//==============================================================================
intptr_t TalverenFL::handleHostMessage (uintptr_t messageId, intptr_t /*index*/, intptr_t value)
{
    namespace msg = fl::pluginmsg;

    switch (messageId)
    {
        case msg::showEditorMessage:
            // Windows are made and shown on the message thread only.
            if (onMessageThread())
            {
                if (value != 0)
                    showEditor (value);
                else
                    closeEditor();
            }
            return 0;

        case msg::setBlockSizeMessage:
        {
            // The render prepares for this many frames on the audio thread,
            // never more than maxBlockSize. A larger host block is that
            // size: refusing it would leave a smaller preparation that the
            // first long render replaces, silencing what sounds; longer
            // renders are played in chunks.
            const auto frames = (int32_t) (uint32_t) (uint64_t) value;
            if (value > 0 && frames >= 1)
                blockSize.store (std::min (frames, (int32_t) maxBlockSize));
            return 0;
        }

        case msg::setSampleRateMessage:
            if (value >= minSampleRate && value <= maxSampleRate)
                sampleRate.store ((double) value);
            return 0;

        case msg::setPlayingMessage:
            playHead.playing.store (value != 0);
            return 0;

        case msg::setPpqMessage:
            if (value != 0)
            {
                int32_t ticks = 0;
                std::memcpy (&ticks, reinterpret_cast<const char*> (value) + 2 * sizeof (int32_t), sizeof (ticks));
                if (ticks >= 24 && ticks <= 9600)
                    ppq.store (ticks);
            }
            return 0;

        case msg::setSamplesPerTickMessage:
        {
            const auto bits = (uint32_t) (uint64_t) value;
            float samples = 0.0f;
            std::memcpy (&samples, &bits, sizeof (samples));
            if (std::isfinite (samples) && samples > 0.0f)
                samplesPerTick.store (samples);
            return 0;
        }

        case msg::answersOneMessage:
            return 1;

        default:
            return 0;
    }
}

//==============================================================================
void TalverenFL::showEditor (intptr_t parentWindow)
{
    if (processor == nullptr)
        return;

    try
    {
        if (editor == nullptr)
            editor.reset (processor->createEditorIfNeeded());

        if (editor == nullptr)
            return;

        // JUCE keeps a window that is on the desktop with the same style
        // where it is: to move the editor into another parent it has to
        // leave the old one first.
        if (editor->isOnDesktop() && attachedParent != parentWindow)
            editor->removeFromDesktop();

        editor->setOpaque (true);
        editor->addToDesktop (0, reinterpret_cast<void*> (parentWindow));
        attachedParent = parentWindow;
        editor->setVisible (true);
        object.editorWindow = reinterpret_cast<intptr_t> (editor->getWindowHandle());
    }
    catch (...)
    {
        // A window that could not be made or shown is not left half open.
        closeEditor();
    }
}

void TalverenFL::closeEditor()
{
    if (editor != nullptr)
    {
        if (processor != nullptr)
            processor->editorBeingDeleted (editor.get());

        editor->removeFromDesktop();
        editor.reset();
    }

    attachedParent = 0;
    object.editorWindow = 0;
}

//==============================================================================
void TalverenFL::saveOrLoadState (fl::Stream* stream, int32_t save)
{
    if (stream == nullptr || processor == nullptr)
        return;

    if (save != 0)
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        fl::writeStateChunk (stream, state);
        return;
    }

    juce::MemoryBlock state;
    if (fl::readStateChunk (stream, state))
        processor->setStateInformation (state.getData(), (int) state.getSize());
}

int TalverenFL::writePianoRollNotes (const std::vector<tv::NoteEv>& notes)
{
    if (! abiOk || ! onMessageThread())
        return -2;

    const int ticksPerBeat = ppq.load();
    const auto count = (int) notes.size();

    try
    {
        auto block = fl::makePianoRollNoteBlock (notes, ticksPerBeat);
        dispatch (fl::hostmsg::addPianoRollNotesMessage, reinterpret_cast<intptr_t> (block.data()));
    }
    catch (...)
    {
        // The block could not be made: nothing was sent.
        return -2;
    }

    try
    {
        fl::writeNativeLog ("PIANO ROLL: wrote " + juce::String (count) + " notes (ppq " + juce::String (ticksPerBeat) + ")");
    }
    catch (...)
    {
    }

    return count;
}
