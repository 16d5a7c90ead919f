// The working buffers of an open archive: allocated once at open, released
// at close, and made reachable through the working pointers only between
// a lock and an unlock inside one entry point.
#ifndef VU_DOV_EXTRACT_BUFFERS_H
#define VU_DOV_EXTRACT_BUFFERS_H

#include <stdint.h>

#include "../interface/instance.h"

enum {
    kIoBufferSize = 8192,
    kLocInitialEntries = 64,
    kLocMaxEntries = 32768,
};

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

// 0, or 1 when memory is exhausted; on failure nothing stays allocated and
// every handle is null.
int32_t AllocBuffers(LzhInstance* inst);

void LockBuffers(LzhInstance* inst);
// Points `window` at a buffer of 2^dictBits bytes: the 8192-byte window, or
// beyond it the 64 KiB one, or beyond that the 512 KiB one, each of the
// larger two allocated the first time an instance needs it.  False when
// that allocation fails; nothing else changes then.
bool LockWindow(LzhInstance* inst, uint32_t dictBits);
void LockBuffersDecomp(LzhInstance* inst);
void UnLockBuffers(LzhInstance* inst);
void UnLockBuffersDecomp(LzhInstance* inst);

#endif
