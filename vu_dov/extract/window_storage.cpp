// The decoding buffers of the three window classes (malloc/free).
#include "window_storage.h"

#include <stdlib.h>

namespace {

// Window sizes by class. DecodeBufferBytes takes the first two as inclusive upper bounds, so a
// size between two classes goes to the larger one.
enum : uint32_t {
    kShortWindowBytes = 8192,    // -lh1- to -lh5-, -lzs-, -lz5-
    kLargeWindowBytes = 65536,   // -lh6-, -lh7-
    kWidestWindowBytes = 524288, // -lhx-
};

static_assert(kShortDecodeBytes >= 2 * kShortWindowBytes && kLargeDecodeBytes >= 2 * kLargeWindowBytes &&
                  kWidestDecodeBytes >= 2 * kWidestWindowBytes,
              "each decoding buffer holds a window's history and room for a whole window");

}  // namespace

uint32_t DecodeBufferBytes(uint32_t dictSize)
{
    // A window of 4096 or 8192 bytes gets the 65536-byte buffer, one of 65536 gets 131072, and
    // anything larger the widest.
    if (dictSize <= kShortWindowBytes)
        return kShortDecodeBytes;
    return dictSize <= kLargeWindowBytes ? kLargeDecodeBytes : kWidestDecodeBytes;
}

void ClearWindowHandles(MemberWindow* member)
{
    member->shortWindowHandle = nullptr;
    member->largeWindowHandle = nullptr;
    member->widestWindowHandle = nullptr;
}

bool LockWindow(MemberWindow* member, uint32_t dictBits)
{
    // The buffer size also picks the handle: dictBits 13 gives 8192, then 65536 bytes and
    // shortWindowHandle.
    const uint32_t bytes = DecodeBufferBytes(1u << dictBits);
    void** handle = bytes == kShortDecodeBytes   ? &member->shortWindowHandle
                    : bytes == kLargeDecodeBytes ? &member->largeWindowHandle
                                                 : &member->widestWindowHandle;
    // The slack is allocated beyond the room and left out of windowRoomEnd. After a failed
    // allocation the handle stays null, so a later call tries again.
    if (*handle == nullptr)
        *handle = malloc(bytes + kDecodeSlackBytes);
    if (*handle == nullptr)
        return false;
    member->window = static_cast<uint8_t*>(*handle);
    member->windowRoomEnd = member->window + bytes;
    return true;
}

void ReleaseWindows(MemberWindow* member)
{
    // Classes that were not used have null handles, which free ignores.
    free(member->shortWindowHandle);
    free(member->largeWindowHandle);
    free(member->widestWindowHandle);
    ClearWindowHandles(member);
}
