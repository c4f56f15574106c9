#pragma once

// What TALVEREN_x64 and FL Studio agree on: the host object with its
// dispatcher, the plug-in object whose first fields the host reads, its
// table of operations, the info record, the messages both sides send, the
// piano-roll note block and the state stream. Plain C++ with no framework
// headers, so the fake host in tools/ shares it with the plug-in.
//
// Every table is a struct of plain function pointers that take their object
// first, never a C++ class with virtual functions: the layout is then the
// same under every compiler and ABI, and matches a COM-style table on
// Windows x64, where there is only one calling convention.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
struct IStream;
#endif

namespace fl
{
static_assert (sizeof (void*) == 8 && sizeof (intptr_t) == 8, "the host interface is 64-bit only");

//==============================================================================
// The host

struct HostObject;

/** The host's table of operations. Only slots 0 and 5 are used; the others
    stand at their places so that those two land where the host has them. */
struct HostTable
{
    /** Slot 0. Sends a message to the host; senderTag is the host tag given to
        CreatePlugInstance. The answer is pointer-size. Any thread. */
    intptr_t (*hostDispatch) (HostObject* host, intptr_t senderTag, intptr_t messageId, intptr_t index, intptr_t value);
    void* slot1;
    void* slot2;
    void* slot3;
    void* slot4;
    /** Slot 5. Tells the host that the voice with this host tag has ended;
        the third argument is always 1, the answer is ignored. */
    intptr_t (*hostVoiceEnded) (HostObject* host, intptr_t voiceTag, intptr_t one);
};

static_assert (offsetof (HostTable, hostDispatch) == 0);
static_assert (offsetof (HostTable, hostVoiceEnded) == 5 * sizeof (void*));

/** What the host hands to CreatePlugInstance: an object whose first field
    points at its table. */
struct HostObject
{
    const HostTable* table;
};

/** Messages the plug-in sends with hostDispatch, always with index 0. */
namespace hostmsg
{
/** Value -1. An answer from 1 to 4095 means the host speaks this interface. */
constexpr intptr_t abiCheckMessage = 84;
/** Value: the address of 16 zero bytes; the host writes the song position in
    beats as a double into the first 8. */
constexpr intptr_t songPositionMessage = 36;
/** Value: the address of a piano-roll note block, read during the call. */
constexpr intptr_t addPianoRollNotesMessage = 17;

/** The answers to abiCheckMessage that mean a matching host. */
constexpr intptr_t abiOkLowest = 1;
constexpr intptr_t abiOkHighest = 4095;
} // namespace hostmsg

//==============================================================================
// Messages the host sends to the plug-in's handleHostMessage (id, index,
// value). The index is never read; the value as each constant says.
namespace pluginmsg
{
/** Value: the native handle of the parent window, or 0 to close the editor. */
constexpr uintptr_t showEditorMessage = 0;
/** Value: the host's block size in frames (low 32 bits). */
constexpr uintptr_t setBlockSizeMessage = 3;
/** Value: the host's sample rate in whole Hz. */
constexpr uintptr_t setSampleRateMessage = 4;
/** Value: non-zero while the host's transport plays. */
constexpr uintptr_t setPlayingMessage = 12;
/** Value: the address of three int32; the third is the host's ticks per
    quarter note. */
constexpr uintptr_t setPpqMessage = 14;
/** Value: a float in the low 32 bits, the host's samples per tick. */
constexpr uintptr_t setSamplesPerTickMessage = 20;
/** Not read; the plug-in answers 1. */
constexpr uintptr_t answersOneMessage = 50;
} // namespace pluginmsg

//==============================================================================
// The plug-in

#pragma pack(push, 4)
/** The static description the host reads through the plug-in object. */
struct PluginInfoRecord
{
    int32_t version;      ///< 1
    char* longName;       ///< a writable 16-byte buffer holding "TALVEREN"
    char* shortName;      ///< a second such buffer
    int32_t flags;        ///< 0x200011
    int32_t reserved[34]; ///< zero
};
#pragma pack(pop)

static_assert (sizeof (PluginInfoRecord) == 160);
static_assert (offsetof (PluginInfoRecord, version) == 0);
static_assert (offsetof (PluginInfoRecord, longName) == 4);
static_assert (offsetof (PluginInfoRecord, shortName) == 12);
static_assert (offsetof (PluginInfoRecord, flags) == 20);
static_assert (offsetof (PluginInfoRecord, reserved) == 24);

struct PluginTable;

/** The start of the plug-in object, which the host reads directly. */
struct PluginObject
{
    const PluginTable* table;       ///< offset 0
    intptr_t hostTag;               ///< offset 8: the tag given to CreatePlugInstance
    const PluginInfoRecord* info;   ///< offset 16
    intptr_t editorWindow;          ///< offset 24: the open editor's native window, 0 when none
    uint8_t reserved[388];          ///< offset 32: zero
};

static_assert (offsetof (PluginObject, table) == 0);
static_assert (offsetof (PluginObject, hostTag) == 8);
static_assert (offsetof (PluginObject, info) == 16);
static_assert (offsetof (PluginObject, editorWindow) == 24);
static_assert (offsetof (PluginObject, reserved) == 32);
static_assert (offsetof (PluginObject, reserved) + sizeof (PluginObject::reserved) == 420);

#if defined(_WIN32)
/** The host's state stream: COM's IStream. */
using Stream = ::IStream;
#else
struct Stream;

/** Elsewhere a stand-in with IStream's layout: its first five slots, each
    taking the stream first. Read and Write report the bytes moved through
    their last argument and answer 0 on success. */
struct StreamTable
{
    int32_t (*QueryInterface) (Stream* stream, const void* interfaceId, void** object);
    uint32_t (*AddRef) (Stream* stream);
    uint32_t (*Release) (Stream* stream);
    int32_t (*Read) (Stream* stream, void* buffer, uint32_t byteCount, uint32_t* bytesRead);
    int32_t (*Write) (Stream* stream, const void* buffer, uint32_t byteCount, uint32_t* bytesWritten);
};

static_assert (offsetof (StreamTable, Read) == 3 * sizeof (void*));
static_assert (offsetof (StreamTable, Write) == 4 * sizeof (void*));

struct Stream
{
    const StreamTable* table;
};
#endif

/** The 39 operations the host calls, in slot order, each taking the plug-in
    object first. Slots without a name do nothing, or answer 0; they read no
    argument but must stand at their places. */
struct PluginTable
{
    using Nothing = void (*) (PluginObject*);
    using AnswersZero = intptr_t (*) (PluginObject*);

    /** 0: ends the instance and frees it. */
    void (*destroyInstance) (PluginObject*);
    /** 1: a host message; see pluginmsg. Any host thread. */
    intptr_t (*handleHostMessage) (PluginObject*, uintptr_t messageId, intptr_t index, intptr_t value);
    Nothing slot2;
    /** 3: saves (save flag non-zero) or loads the state chunk through the stream. */
    void (*saveOrLoadState) (PluginObject*, Stream* stream, int32_t save);
    /** 4: writes an empty text into buffer when it is not null. */
    void (*clearNameBuffer) (PluginObject*, intptr_t a, intptr_t b, intptr_t c, char* buffer);
    AnswersZero slot5;
    AnswersZero slot6;
    Nothing slot7;
    /** 8: renders *length frames of interleaved stereo floats into buffer,
        replacing what is there; *length is set to 0 when nothing is
        rendered. Audio thread. */
    void (*renderOutput) (PluginObject*, float* buffer, int32_t* length);
    /** 9: starts a voice from the host's voice record (float velocity 0..1 at
        byte 4, float pitch in hundredths of a semitone at byte 8; may be
        null) and returns its handle, or 0 when none is free. */
    intptr_t (*startVoice) (PluginObject*, const void* voiceParams, intptr_t voiceTag);
    /** 10: releases the voice (its note ends). */
    void (*releaseVoice) (PluginObject*, intptr_t handle);
    /** 11: the host is done with the voice. */
    void (*freeVoice) (PluginObject*, intptr_t handle);
    AnswersZero slot12;
    /** 13: sets *length to 0 when length is not null, and answers 0. */
    intptr_t (*renderVoiceOutput) (PluginObject*, intptr_t a, intptr_t b, int32_t* length);
    Nothing slots14to17[4];
    AnswersZero slot18;
    Nothing slot19;
    AnswersZero slots20to38[19];
};

static_assert (sizeof (PluginTable) == 39 * sizeof (void*));
static_assert (offsetof (PluginTable, destroyInstance) == 0 * sizeof (void*));
static_assert (offsetof (PluginTable, handleHostMessage) == 1 * sizeof (void*));
static_assert (offsetof (PluginTable, saveOrLoadState) == 3 * sizeof (void*));
static_assert (offsetof (PluginTable, clearNameBuffer) == 4 * sizeof (void*));
static_assert (offsetof (PluginTable, renderOutput) == 8 * sizeof (void*));
static_assert (offsetof (PluginTable, startVoice) == 9 * sizeof (void*));
static_assert (offsetof (PluginTable, releaseVoice) == 10 * sizeof (void*));
static_assert (offsetof (PluginTable, freeVoice) == 11 * sizeof (void*));
static_assert (offsetof (PluginTable, renderVoiceOutput) == 13 * sizeof (void*));
static_assert (offsetof (PluginTable, slots14to17) == 14 * sizeof (void*));
static_assert (offsetof (PluginTable, slot18) == 18 * sizeof (void*));
static_assert (offsetof (PluginTable, slots20to38) == 20 * sizeof (void*));

/** Byte offsets of the two floats of the host's voice record. */
constexpr size_t voiceVelocityOffset = 4;
constexpr size_t voicePitchOffset = 8;

//==============================================================================
// The piano-roll note block sent with addPianoRollNotesMessage: a 20-byte
// header, one 32-byte record per note, then 32 zero bytes.

struct PianoRollNoteBlockHeader
{
    int32_t one1;      ///< 1
    int32_t one2;      ///< 1
    int32_t minusOne1; ///< -1
    int32_t minusOne2; ///< -1
    int32_t noteCount; ///< the number of records that follow
};

struct PianoRollNoteRecord
{
    int32_t position;  ///< start in host ticks
    int32_t length;    ///< length in host ticks, at least 1
    int32_t zero;      ///< 0
    float velocity;    ///< 0..1
    int16_t note;      ///< MIDI note
    int16_t colour;    ///< 5 melody, 3 bass, else 0
    uint8_t padding[12];
};

static_assert (sizeof (PianoRollNoteBlockHeader) == 20);
static_assert (sizeof (PianoRollNoteRecord) == 32);
static_assert (offsetof (PianoRollNoteRecord, velocity) == 12);
static_assert (offsetof (PianoRollNoteRecord, note) == 16);
static_assert (offsetof (PianoRollNoteRecord, colour) == 18);

/** Bytes of a note block for noteCount notes. */
constexpr size_t pianoRollNoteBlockSize (size_t noteCount) noexcept
{
    return sizeof (PianoRollNoteBlockHeader) + sizeof (PianoRollNoteRecord) * noteCount + 32;
}

static_assert (pianoRollNoteBlockSize (0) == 52);
} // namespace fl
