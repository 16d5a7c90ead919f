// The stored copy of -lh0- and -lz4-: the member's packed bytes are its
// content, copied in chunks through the I/O buffer.  The copy reads no
// byte past the member's packed data.
#include "stored_copy.h"

#include "../interface/buffers.h"
#include "member_output.h"

uint16_t read_uncomp(uint16_t count, LzhInstance* inst)
{
    // Past the member's packed bytes a read delivers nothing, as at the end
    // of the stream.
    uint16_t offered = inst->bits.packedLeft < count ? static_cast<uint16_t>(inst->bits.packedLeft) : count;
    uint16_t delivered = 0;
    const bool failed = offered != 0 && VwBlockRead(inst->link.input, inst->link.ioBuffer, offered, &delivered) != 0;
    if (delivered != count && failed)
        record_fault(&inst->member, kFaultReadFault);
    if (delivered == 0)
        inst->member.eofFlag = 1;
    inst->link.curPos = VwBlockTell(inst->link.input);
    if (delivered != count && inst->member.eofFlag == 0)
        record_fault(&inst->member, kFaultCut);
    inst->bits.packedLeft -= delivered;
    return delivered;
}

void WritePendingOutput(LzhInstance* inst)
{
    if (inst->member.pendingCount != 0 && !WriteOutput(inst, inst->link.ioBuffer, inst->member.pendingCount))
        record_fault(&inst->member, kFaultOutputShort);
    inst->member.pendingCount = 0;
}

// Copies originalSize bytes in chunks of chunkSize.  Progress is reported
// before each full chunk is counted, with the percent delivered before it,
// and 100 at the end.  A failed write or a short read mid-member ends the
// copy at once; an exhausted input or a stop asked for by the progress
// routine ends it short (result 1) with the final 100 still reported.
void CopyStored(LzhInstance* inst)
{
    const uint32_t size = inst->hdr.originalSize;
    uint32_t remaining = size;
    bool stopped = false;
    inst->bits.packedLeft = PackedDataSize(&inst->hdr);

    while (remaining >= inst->member.chunkSize) {
        uint16_t n = read_uncomp(inst->member.chunkSize, inst);
        inst->member.pendingCount = n;
        WritePendingOutput(inst);
        // A read that failed with nothing delivered ends the loop below,
        // as the end of the input does.
        if (inst->member.fault != kFaultNone && inst->member.eofFlag == 0)
            return;
        if (n == 0)
            break;
        if (ReportProgress(inst, size - remaining)) {
            stopped = true;
            break;
        }
        remaining -= n;
    }
    if (!stopped && inst->member.eofFlag == 0 && remaining != 0 && remaining <= inst->member.chunkSize) {
        uint16_t n = read_uncomp(static_cast<uint16_t>(remaining), inst);
        inst->member.pendingCount = n;
        WritePendingOutput(inst);
        remaining -= n;
    }
    if (stopped)
        record_fault(&inst->member, kFaultStoppedByHost);
    else if (remaining != 0)
        record_fault(&inst->member, kFaultCut);
    ReportDone(inst);
}
