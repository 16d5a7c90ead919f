#include "window_writes.h"

#include "member_output.h"

bool copy_match_wrapping(LzhInstance* inst, uint32_t* pos, uint32_t source, uint32_t length, uint32_t* written)
{
    const uint32_t wrap = inst->member.dictSize - 1u;
    uint8_t* const window = inst->member.window;
    for (uint32_t i = 0; i < length; ++i) {
        window[(*pos)++] = window[(source + i) & wrap];
        if (*pos == inst->member.dictSize) {
            if (!flush_window(inst, written))
                return false;
            *pos = 0;
        }
    }
    return true;
}

bool flush_window(LzhInstance* inst, uint32_t* written)
{
    inst->link.curPos = VwBlockTell(inst->link.input);
    if (!WriteOutput(inst, inst->member.window, inst->member.dictSize)) {
        record_fault(&inst->member, kFaultOutputShort);
        return false;
    }
    inst->member.windowPos = 0;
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
