/*
 * Forwards calls on the whole record to the extraction layer, narrowing it to the parts each one
 * takes.
 */
#include "member_decoding.h"

#include "../extract/decode_loop.h"
#include "../extract/member_output.h"
#include "../extract/window_writes.h"
#include "record_parts.h"

void DecodeMember(VwInstance* inst)
{
    // The temporary view only points into the record, so decoding works on inst itself.
    DecodeCompressed(ExtractPartsOf(inst));
}

void RecordMemberRefusal(VwInstance* inst, bool pastEnd)
{
    RecordRefusal(&inst->member, &inst->bits, &inst->tables, pastEnd);
}

bool ReportMemberProgress(VwInstance* inst, uint32_t done)
{
    return ReportProgress(&inst->link, &inst->hdr, done);
}
