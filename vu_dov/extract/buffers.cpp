// Allocation, locking and release of the working buffers.
#include "buffers.h"

#include <stdlib.h>

#include "../decoders/adaptive_lh1_lh2.h"
#include "../decoders/packed_input.h"
#include "../interface/exports.h"

// Ownership of an open archive's memory lies in the instance's handles, while the decoders work
// through typed pointers derived from them. AllocBuffers must succeed before LockBuffers, which
// sets those pointers; unlocking clears them but keeps the memory for the next lock. LockWindow
// comes after the lock, because it replaces the window pointer with a decoding buffer sized for
// the member's dictionary and allocated on first need. VwStreamClose ends the cycle by clearing
// the pointers and freeing what the handles hold.
static_assert(kIoBufferSize >= kPackedRunBytes, "a run of packed bytes fits in the I/O buffer");
// freq's buffer has 884 * 2 = 1768 bytes, so 256 position steps fit only while a PositionStep
// takes at most 6 bytes (1536 in all).
static_assert(kTreeNodes * 2 >= kPosTableEntries * sizeof(PositionStep), "the position steps fit in freq's buffer");
// Of charTable's 8192 bytes the marks take 884, one per node, leaving 7308 for two-byte table
// entries: kPrefixBits can be 11 (4096 bytes) but not 12 (8192).
static_assert((1 << kPrefixBits) * 2 + kDynNodes <= kCharTableEntries * 2,
              "the adaptive trees' first-bits table and node marks fit in charTable");
static_assert(static_cast<int>(kDynNodes) == static_cast<int>(kTreeNodes), "the adaptive trees fill the node buffers");

namespace {

// Bytes of each decoder buffer, in allocation order.
constexpr uint32_t kDecoderBufferBytes[kDecoderBufferCount] = {
    kWindowBytes,                 // window
    kTreeNodes * 2,               // child
    kTreeNodes * 2,               // parent
    kTreeNodes * 2,               // freqClass
    kTreeNodes * 2,               // classLeader
    kTreeNodes * 2,               // classStock
    kLeafSlots * 2,               // leafNode
    kTreeNodes * 2,               // freq
    kChildSlots * 2,              // left
    kChildSlots * 2,              // right
    kCharLenEntries,              // charLen
    kCharTableEntries * 2,        // charTable
    kPosLenEntries,               // posLen
    kPosTableEntries * 2,         // posTable
};

// Works on a partly allocated instance, since free ignores null, and nulling each handle makes a
// second call harmless. Every handle must hold null or a live allocation beforehand.
void ReleaseAll(LzhInstance* inst)
{
    free(inst->locTable);
    free(inst->ioBufferHandle);
    inst->locTable = nullptr;
    inst->ioBufferHandle = nullptr;
    for (int i = 0; i < kDecoderBufferCount; ++i) {
        free(inst->decoderHandle[i]);
        inst->decoderHandle[i] = nullptr;
    }
    free(inst->shortWindowHandle);
    inst->shortWindowHandle = nullptr;
    free(inst->largeWindowHandle);
    inst->largeWindowHandle = nullptr;
    free(inst->widestWindowHandle);
    inst->widestWindowHandle = nullptr;
}

}  // namespace

int32_t AllocBuffers(LzhInstance* inst)
{
    inst->rowCount = 0;
    inst->locFilled = 0;
    inst->locCapacity = kLocInitialEntries;

    inst->locTable = static_cast<uint32_t*>(malloc(kLocInitialEntries * sizeof(uint32_t)));
    inst->ioBufferHandle = malloc(kIoBufferSize);
    // Cleared before the first failure check, because ReleaseAll frees every handle, including
    // those not yet requested.
    for (int i = 0; i < kDecoderBufferCount; ++i)
        inst->decoderHandle[i] = nullptr;
    inst->shortWindowHandle = nullptr;
    inst->largeWindowHandle = nullptr;
    inst->widestWindowHandle = nullptr;
    if (inst->locTable == nullptr || inst->ioBufferHandle == nullptr) {
        ReleaseAll(inst);
        return 1;
    }

    // All fourteen are requested even when one fails.
    bool allocated = true;
    for (int i = 0; i < kDecoderBufferCount; ++i) {
        inst->decoderHandle[i] = malloc(kDecoderBufferBytes[i]);
        if (inst->decoderHandle[i] == nullptr)
            allocated = false;
    }
    if (!allocated) {
        ReleaseAll(inst);
        return 1;
    }
    return 0;
}

void LockBuffers(LzhInstance* inst)
{
    inst->ioBuffer = static_cast<uint8_t*>(inst->ioBufferHandle);
    LockBuffersDecomp(inst);
}

// The buffer size for a dictionary, which also identifies its handle in LockWindow: 8192 gives the
// short buffer, 32768 and 65536 the large one, 524288 the widest.
uint32_t DecodeBufferBytes(uint32_t dictSize)
{
    if (dictSize <= kWindowBytes)
        return kShortDecodeBytes;
    return dictSize <= kLargeWindowBytes ? kLargeDecodeBytes : kWidestDecodeBytes;
}

bool LockWindow(LzhInstance* inst, uint32_t dictBits)
{
    const uint32_t bytes = DecodeBufferBytes(1u << dictBits);
    void** handle = bytes == kShortDecodeBytes   ? &inst->shortWindowHandle
                    : bytes == kLargeDecodeBytes ? &inst->largeWindowHandle
                                                 : &inst->widestWindowHandle;
    // A buffer from an earlier member is reused with its old contents, so the caller must fill the
    // history again. After a failed allocation the handle stays null and a later call tries once
    // more.
    if (*handle == nullptr)
        *handle = malloc(bytes + kDecodeSlackBytes);
    if (*handle == nullptr)
        return false;
    inst->window = static_cast<uint8_t*>(*handle);
    // The slack lies beyond this end, so a match copy that overruns the decoding room still writes
    // inside the allocation.
    inst->windowRoomEnd = inst->window + bytes;
    return true;
}

void LockBuffersDecomp(LzhInstance* inst)
{
    void** h = inst->decoderHandle;
    // This is the plain 8192-byte buffer, and windowStart and windowRoomEnd are not set here; a
    // member's decoding needs LockWindow first.
    inst->window = static_cast<uint8_t*>(h[kBufWindow]);
    inst->child = static_cast<int16_t*>(h[kBufChild]);
    inst->parent = static_cast<int16_t*>(h[kBufParent]);
    inst->freqClass = static_cast<int16_t*>(h[kBufFreqClass]);
    inst->classLeader = static_cast<int16_t*>(h[kBufClassLeader]);
    inst->classStock = static_cast<int16_t*>(h[kBufClassStock]);
    inst->leafNode = static_cast<int16_t*>(h[kBufLeafNode]);
    inst->freq = static_cast<uint16_t*>(h[kBufFreq]);
    inst->left = static_cast<uint16_t*>(h[kBufLeft]);
    inst->right = static_cast<uint16_t*>(h[kBufRight]);
    inst->charLen = static_cast<uint8_t*>(h[kBufCharLen]);
    inst->charTable = static_cast<uint16_t*>(h[kBufCharTable]);
    inst->posLen = static_cast<uint8_t*>(h[kBufPosLen]);
    inst->posTable = static_cast<uint16_t*>(h[kBufPosTable]);
    // Shares memory with freq: writing through one pointer destroys what the other holds, so a
    // method can use only one of them at a time.
    inst->posSteps = static_cast<PositionStep*>(h[kBufFreq]);
}

void UnLockBuffers(LzhInstance* inst)
{
    inst->ioBuffer = nullptr;
    UnLockBuffersDecomp(inst);
}

void UnLockBuffersDecomp(LzhInstance* inst)
{
    inst->window = nullptr;
    inst->windowStart = nullptr;
    inst->windowRoomEnd = nullptr;
    inst->child = nullptr;
    inst->parent = nullptr;
    inst->freqClass = nullptr;
    inst->classLeader = nullptr;
    inst->classStock = nullptr;
    inst->leafNode = nullptr;
    inst->freq = nullptr;
    inst->left = nullptr;
    inst->right = nullptr;
    inst->charLen = nullptr;
    inst->charTable = nullptr;
    inst->posLen = nullptr;
    inst->posTable = nullptr;
    inst->posSteps = nullptr;
}

// Unlocks before releasing, so that no working pointer is left aimed at freed memory. The instance
// itself is not freed here.
VW_EXPORT void VwStreamClose(VwStream* /*stream*/, LzhInstance* inst)
{
    UnLockBuffers(inst);
    ReleaseAll(inst);
}
