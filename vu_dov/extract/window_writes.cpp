#include "window_writes.h"

#include <stddef.h>
#include <string.h>

#include "member_output.h"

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
        record_fault(&inst->member, kFaultOutputShort);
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
        record_fault(&inst->member, kFaultStoppedByHost);
        return false;
    }
    return true;
}

void record_refusal(LzhInstance* inst, bool pastEnd)
{
    if (pastEnd && inst->bits.readFault == kPackedReadFailed)
        record_fault(&inst->member, kFaultReadFault);
    else if (pastEnd)
        record_fault(&inst->member, inst->bits.readFault == kPackedInputEnded ? kFaultCut : kFaultPastPackedData);
    else
        record_fault(&inst->member, inst->tables.tableRefused != 0 ? kFaultRefusedTable : kFaultRefusedCode);
}
