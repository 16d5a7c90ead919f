// The working buffers of an open archive: allocated once at open, released
// at close, and made reachable through the working pointers only between
// a lock and an unlock inside one entry point.
#ifndef VU_DOV_INTERFACE_BUFFERS_H
#define VU_DOV_INTERFACE_BUFFERS_H

#include <stdint.h>

#include "instance.h"

// Every working pointer into the decoder buffers (which have the element
// counts of decoders/decoder_state.h): its place in the record, its
// element type and the buffer it points into.  Locking, unlocking and the
// check that a record is unlocked all go by this one list.
#define VW_DECODER_WORKING_POINTERS(X)            \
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

// True when neither the I/O buffer, nor a decoding buffer of the windows
// (which the extraction locks), nor any decoder buffer is reachable
// through the record's working pointers.
inline bool BuffersUnlocked(const VwInstance* inst)
{
#define VW_POINTER_IS_NULL(field, type, buffer) &&inst->field == nullptr
    return inst->link.ioBuffer == nullptr && inst->member.window == nullptr
        VW_DECODER_WORKING_POINTERS(VW_POINTER_IS_NULL);
#undef VW_POINTER_IS_NULL
}

// 0, or 1 when memory is exhausted; on failure nothing stays allocated and
// every handle is null.  The decoding buffers of the windows are allocated
// by the extraction, at the first member of each window class
// (extract/window_storage.h), and released here at close.
int32_t AllocBuffers(VwInstance* inst);

void LockBuffers(VwInstance* inst);
void LockDecoderBuffers(VwInstance* inst);
void UnlockBuffers(VwInstance* inst);
void UnlockDecoderBuffers(VwInstance* inst);

#endif
