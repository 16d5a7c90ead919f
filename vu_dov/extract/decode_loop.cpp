// The decoding of one compressed member: the window, the method's start
// routine and window loop from the method table, and the window writes.
//
// Every method is LZ77 over a ring of dictSize bytes that starts filled
// with spaces.  A code 0-255 is a literal byte; a code from 256 up is a
// match of length code - 253 (code - 254 for -lzs-) whose bytes start d +
// 1 bytes behind the write position, d being the position that follows
// the code.  The output goes out a ring's worth (a window) at a time, and
// once more for the rest at the end.
//
// The ring is not kept as a ring: the decoding buffer holds the ring's
// start (its history) and then the windows decoded after it, one after
// the other, so that every match reads the dictSize bytes before the
// write position without a wrap, and may write a few bytes past its end
// into room not yet decoded.  When the room is used up, the last window
// goes back to the buffer's start as the history of the next.
#include <stddef.h>
#include <string.h>

#include "../decoders/make_table.h"
#include "buffers.h"
#include "decode.h"
#include "driver.h"
#include "method_table.h"
#include "window_loop.h"

namespace {

enum { kSpace = 0x20 };

}  // namespace

bool copy_match_slowly(LzhInstance* inst, uint32_t* pos, uint32_t distance, uint32_t length, uint32_t* written)
{
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t* const to = inst->member.windowStart + *pos;
        *to = *(to - distance);
        if (++*pos == inst->member.dictSize) {
            if (!flush_window(inst, written))
                return false;
            *pos = 0;
        }
    }
    return true;
}

// The window just written becomes the history of the next; when the room
// holds no further window, it goes back to the buffer's start.
bool flush_window(LzhInstance* inst, uint32_t* written)
{
    inst->link.curPos = VwBlockTell(inst->link.input);
    if (!WriteOutput(inst, inst->member.windowStart, inst->member.dictSize)) {
        inst->link.errorFlag = 1;
        return false;
    }
    inst->member.windowPos = 0;
    if (inst->member.windowRoomEnd - inst->member.windowStart < 2 * static_cast<ptrdiff_t>(inst->member.dictSize)) {
        memmove(inst->member.window, inst->member.windowStart, inst->member.dictSize);
        inst->member.windowStart = inst->member.window;
    }
    inst->member.windowStart += inst->member.dictSize;
    *written += inst->member.dictSize;
    if (ReportProgress(inst, *written)) {
        inst->link.errorFlag = 1;
        return false;
    }
    return true;
}

void set_dicbit(LzhInstance* inst)
{
    const uint16_t index = inst->hdr.methodIndex;
    if (index < kMethodCount && kMethodTable[index].windowBits != 0)
        inst->member.dictBits = kMethodTable[index].windowBits;
}

void decode_start(LzhInstance* inst)
{
    const uint16_t index = inst->hdr.methodIndex;
    if (index < kMethodCount && kMethodTable[index].start != nullptr)
        kMethodTable[index].start(inst);
    else
        inst->member.damaged = 1;
}

// Decodes the member in hdr from the input's position into `output`.  The
// outcome is errorFlag: 1 when the host stopped the member, the output
// took fewer bytes than offered, the packed data was refused as damaged or
// a code needed bits past the packed data (the packed size, or a read
// that failed), or the member's window could not be had (nothing written
// then, and no progress call).  A failed read ahead of the last code the
// member needs changes nothing: the bytes are whole, and the CRC-16
// tells whether they are right.
void decode(LzhInstance* inst)
{
    set_dicbit(inst);
    if (!LockWindow(inst, inst->member.dictBits)) {
        inst->link.errorFlag = 1;
        return;
    }
    inst->bits.packedLeft = PackedDataSize(&inst->hdr);
    inst->member.dictSize = 1u << inst->member.dictBits;
    memset(inst->member.window, kSpace, inst->member.dictSize);
    inst->member.windowStart = inst->member.window + inst->member.dictSize;
    inst->member.damaged = 0;
    inst->bits.readFault = 0;
    reset_table_codes(inst);
    decode_start(inst);

    inst->member.decodedCount = 0;
    inst->member.windowPos = 0;
    uint32_t written = 0;
    if (inst->member.damaged == 0) {
        const MethodRecord* method = &kMethodTable[inst->hdr.methodIndex];
        if (!method->windowLoop(inst, method->lengthOffset, &written))
            return;
    }

    if (inst->member.windowPos != 0) {
        inst->link.curPos = VwBlockTell(inst->link.input);
        if (!WriteOutput(inst, inst->member.windowStart, inst->member.windowPos)) {
            inst->link.errorFlag = 1;
            return;
        }
    }
    ReportDone(inst);
    if (inst->member.damaged != 0)
        inst->link.errorFlag = 1;
}
