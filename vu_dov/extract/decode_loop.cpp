// The decoding of one compressed member: the window, the method's start
// routine and window loop from the method table, and the write of what
// the window holds at the end.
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
#include <string.h>

#include "../decoders/make_table.h"
#include "../interface/buffers.h"
#include "decode_loop.h"
#include "member_output.h"
#include "method_table.h"

namespace {

enum { kSpace = 0x20 };

}  // namespace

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
        record_fault(&inst->member, kFaultHeader);
}

// Decodes the member in hdr from the input's position into `output`.  The
// outcome is the member's fault: the host stopped the member, the output
// took fewer bytes than offered, the packed data was refused or a code
// needed bits past the packed data (the packed size, or a read that
// failed), or the member's window could not be had (nothing written then,
// and no progress call).  A failed read ahead of the last code the
// member needs changes nothing: the bytes are whole, and the CRC-16
// tells whether they are right.
void decode(LzhInstance* inst)
{
    set_dicbit(inst);
    if (!LockWindow(inst, inst->member.dictBits)) {
        record_fault(&inst->member, kFaultWindowAllocation);
        return;
    }
    inst->bits.packedLeft = PackedDataSize(&inst->hdr);
    inst->member.dictSize = 1u << inst->member.dictBits;
    memset(inst->member.window, kSpace, inst->member.dictSize);
    inst->member.windowStart = inst->member.window + inst->member.dictSize;
    inst->bits.readFault = 0;
    inst->tables.tableRefused = 0;
    reset_table_codes(inst);
    decode_start(inst);

    inst->member.decodedCount = 0;
    inst->member.windowPos = 0;
    uint32_t written = 0;
    if (inst->member.fault == kFaultNone) {
        const MethodRecord* method = &kMethodTable[inst->hdr.methodIndex];
        if (!method->windowLoop(inst, method->lengthOffset, &written))
            return;
    }

    if (inst->member.windowPos != 0) {
        inst->link.curPos = VwBlockTell(inst->link.input);
        if (!WriteOutput(inst, inst->member.windowStart, inst->member.windowPos)) {
            record_fault(&inst->member, kFaultOutputShort);
            return;
        }
    }
    ReportDone(inst);
}
