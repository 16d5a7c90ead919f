// The working buffers of an open archive: allocated once at open, released
// at close, and made reachable through the working pointers only between
// a lock and an unlock inside one entry point.
#ifndef VU_DOV_EXTRACT_BUFFERS_H
#define VU_DOV_EXTRACT_BUFFERS_H

#include <stdint.h>

#include "../interface/instance.h"

// Element counts of the decoder buffers.
enum {
    kWindowBytes = 8192,
    kLargeWindowBytes = 65536,   // -lh6-, -lh7-
    kWidestWindowBytes = 524288, // -lhx-
    kTreeNodes = 884,         // child, parent, freqClass, classLeader, classStock, freq
    kLeafSlots = 442,         // leafNode
    kChildSlots = 1019,       // left, right
    kCharLenEntries = 510,
    kCharTableEntries = 4096,
    kPosLenEntries = 128,
    kPosTableEntries = 256,
};

// Every working pointer into the decoder buffers: its place in the record,
// its element type and the buffer it points into.  Locking, unlocking and
// the check that a record is unlocked all go by this one list.
#define VW_DECODER_WORKING_POINTERS(X)            \
    X(member.window, uint8_t, kBufWindow)         \
    X(model.child, int16_t, kBufChild)            \
    X(model.parent, int16_t, kBufParent)          \
    X(model.freqClass, int16_t, kBufFreqClass)    \
    X(model.classLeader, int16_t, kBufClassLeader) \
    X(model.classStock, int16_t, kBufClassStock)  \
    X(model.leafNode, int16_t, kBufLeafNode)      \
    X(model.freq, uint16_t, kBufFreq)             \
    X(model.charPrefix, uint16_t, kBufCharTable)  \
    X(model.posPrefix, uint16_t, kBufPosTable)    \
    X(tables.left, uint16_t, kBufLeft)            \
    X(tables.right, uint16_t, kBufRight)          \
    X(tables.charLen, uint8_t, kBufCharLen)       \
    X(tables.charTable, uint16_t, kBufCharTable)  \
    X(tables.posLen, uint8_t, kBufPosLen)         \
    X(tables.posTable, uint16_t, kBufPosTable)    \
    X(tables.posSteps, PositionStep, kBufFreq)

// True when neither the I/O buffer nor any decoder buffer is reachable
// through the record's working pointers.
inline bool BuffersUnlocked(const LzhInstance* inst)
{
#define VW_POINTER_IS_NULL(field, type, buffer) &&inst->field == nullptr
    return inst->link.ioBuffer == nullptr VW_DECODER_WORKING_POINTERS(VW_POINTER_IS_NULL);
#undef VW_POINTER_IS_NULL
}

// The decoding buffers, by the windows they serve: a window's history and
// room for output fill the buffer's first bytes, slack for the matches'
// overrun follows.  Each size is a power of two of at least twice the
// window, so that the room holds whole windows.
enum : uint32_t {
    kDecodeSlackBytes = 32,
    kShortDecodeBytes = 65536,     // windows up to 8192 bytes
    kLargeDecodeBytes = 131072,    // -lh6-, -lh7-
    kWidestDecodeBytes = 1048576,  // -lhx-
};

// The bytes of the decoding buffer that serves a window of dictSize bytes,
// its slack not counted.
uint32_t DecodeBufferBytes(uint32_t dictSize);

// 0, or 1 when memory is exhausted; on failure nothing stays allocated and
// every handle is null.
int32_t AllocBuffers(LzhInstance* inst);

void LockBuffers(LzhInstance* inst);
// Points `window` at the decoding buffer for a window of 2^dictBits bytes
// (see DecodeBufferBytes), and windowRoomEnd at the end of its room,
// allocating the buffer the first time an instance needs it.  False when
// that allocation fails; nothing else changes then.
bool LockWindow(LzhInstance* inst, uint32_t dictBits);
void LockBuffersDecomp(LzhInstance* inst);
void UnLockBuffers(LzhInstance* inst);
void UnLockBuffersDecomp(LzhInstance* inst);

#endif
