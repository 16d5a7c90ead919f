// Allocation, locking and release of the working buffers.
#include "buffers.h"

#include <stdlib.h>

#include "../extract/window_storage.h"
#include "exports.h"

namespace {

// Bytes of each decoder buffer, in allocation order.
constexpr uint32_t kDecoderBufferBytes[kDecoderBufferCount] = {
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

// Nulling each handle makes a repeated release harmless, since free ignores null: a close after a
// failed AllocBuffers comes through here a second time.
void ReleaseAll(VwInstance* inst)
{
    free(inst->listing.locTable);
    free(inst->link.ioBufferHandle);
    inst->listing.locTable = nullptr;
    inst->link.ioBufferHandle = nullptr;
    for (int i = 0; i < kDecoderBufferCount; ++i) {
        free(inst->storage.decoderHandle[i]);
        inst->storage.decoderHandle[i] = nullptr;
    }
    ReleaseWindows(&inst->member);
}

}  // namespace

// Overwrites the handles without freeing them, so the record must hold no buffers on entry; those
// of an earlier open have to be released by VwStreamClose first.
int32_t AllocBuffers(VwInstance* inst)
{
    inst->listing.rowCount = 0;
    inst->listing.locFilled = 0;
    inst->listing.locCapacity = kLocInitialEntries;

    inst->listing.locTable = static_cast<uint32_t*>(malloc(kLocInitialEntries * sizeof(uint32_t)));
    inst->link.ioBufferHandle = malloc(kIoBufferSize);
    // Cleared before the first failure exit, because ReleaseAll frees whatever these handles hold.
    for (int i = 0; i < kDecoderBufferCount; ++i)
        inst->storage.decoderHandle[i] = nullptr;
    ClearWindowHandles(&inst->member);
    if (inst->listing.locTable == nullptr || inst->link.ioBufferHandle == nullptr) {
        ReleaseAll(inst);
        return 1;
    }

    // All thirteen are requested even when one fails.
    bool allocated = true;
    for (int i = 0; i < kDecoderBufferCount; ++i) {
        inst->storage.decoderHandle[i] = malloc(kDecoderBufferBytes[i]);
        if (inst->storage.decoderHandle[i] == nullptr)
            allocated = false;
    }
    if (!allocated) {
        ReleaseAll(inst);
        return 1;
    }
    return 0;
}

void LockBuffers(VwInstance* inst)
{
    inst->link.ioBuffer = static_cast<uint8_t*>(inst->link.ioBufferHandle);
    LockDecoderBuffers(inst);
}

// Some pointers share a buffer: charPrefix and charTable both point into kBufCharTable, posPrefix
// and posTable into kBufPosTable, freq and posSteps into kBufFreq. Writing through one overwrites
// what the other sees.
void LockDecoderBuffers(VwInstance* inst)
{
    void** h = inst->storage.decoderHandle;
#define VW_LOCK_POINTER(field, type, buffer) inst->field = static_cast<type*>(h[buffer]);
    VW_DECODER_WORKING_POINTERS(VW_LOCK_POINTER)
#undef VW_LOCK_POINTER
}

// Frees nothing: only the working pointers are dropped, and the handles stay, so the next
// LockBuffers reaches the same memory with its contents intact.
void UnlockBuffers(VwInstance* inst)
{
    inst->link.ioBuffer = nullptr;
    UnlockDecoderBuffers(inst);
}

// The three window pointers are outside the macro's list, since LockWindow sets them during
// extraction, and are cleared by hand; BuffersUnlocked tests member.window too.
void UnlockDecoderBuffers(VwInstance* inst)
{
#define VW_UNLOCK_POINTER(field, type, buffer) inst->field = nullptr;
    VW_DECODER_WORKING_POINTERS(VW_UNLOCK_POINTER)
#undef VW_UNLOCK_POINTER
    inst->member.window = nullptr;
    inst->member.windowStart = nullptr;
    inst->member.windowRoomEnd = nullptr;
}

VW_EXPORT void VwStreamClose(VwStream* /*stream*/, VwInstance* inst)
{
    // An open that found no archive header leaves the buffers locked, so the working pointers are
    // dropped before the memory behind them is freed.
    UnlockBuffers(inst);
    ReleaseAll(inst);
}
