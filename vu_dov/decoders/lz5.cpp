#include "lz5.h"

#include <string.h>

#include "packed_input.h"

namespace {

enum {
    kRunsAt = 18,          // 256 runs of 13 bytes of each value
    kRunBytes = 13,
    kAscendingAt = 3346,   // 0, 1, ... 255
    kDescendingAt = 3602,  // 255, 254, ... 0
    kZerosAt = 3858,       // 128 bytes of 0
    kZeroBytes = 128,
    kSpacesAt = 3986,      // spaces up to the end of the 4096 bytes
    kSpaceBytes = 110,
};

}  // namespace

// The initial window: 18 zero bytes, a run of 13 bytes for every value,
// the values ascending, then descending, 128 zeros and spaces to the end.
void decode_start_lz5(BitReaderState* reader, const HostLink* link, LarcState* larc, uint8_t* window)
{
    uint8_t* w = window;
    larc->lzFlagByte = 0;
    larc->lzFlagBits = 0;
    reader->zeroBytesTaken = 0;
    StartPackedInput(reader, link);
    memset(w, 0, kRunsAt);
    for (int k = 0; k < 256; ++k)
        memset(w + kRunsAt + kRunBytes * k, k, kRunBytes);
    for (int i = 0; i < 256; ++i) {
        w[kAscendingAt + i] = static_cast<uint8_t>(i);
        w[kDescendingAt + i] = static_cast<uint8_t>(255 - i);
    }
    memset(w + kZerosAt, 0, kZeroBytes);
    memset(w + kSpacesAt, 0x20, kSpaceBytes);
}
