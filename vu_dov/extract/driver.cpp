// The extraction driver: VwDoSpecial finds a listed member through the
// location table, re-reads its header, names its method from the method
// table and either copies the stored bytes or runs the decoding loop.
//
// The extraction request is the host's VwExtractRequest: the output
// stream and the member's row in the listing.
#include "driver.h"

#include <string.h>

#include "../catalogue/header_reader.h"
#include "../catalogue/listing.h"
#include "../decoders/lzh_init.h"
#include "../interface/exports.h"
#include "../interface/output_routines.h"
#include "../interface/buffers.h"
#include "decode_loop.h"
#include "stored_copy.h"
#include "method_table.h"

namespace {

enum {
    kNoMethod = -1,
};

// A position of `input` that no header offset of a listed row equals: the
// next request seeks whatever offset it names.
constexpr uint32_t kPositionUnknown = kLocEntryUnknown;

// Index of the header's method name in the method table, or kNoMethod.
int32_t FindMethod(const LzhHeader* hdr)
{
    for (int32_t index = 0; index < kMethodCount; ++index)
        if (memcmp(hdr->method, kMethodTable[index].name, kMethodNameBytes) == 0)
            return index;
    return kNoMethod;
}

// The header offset of a row that a listing pass recorded, or
// kLocEntryUnknown for a row not listed (or skipped by a restored save
// record).
uint32_t ListedHeaderOffset(uint32_t row, const LzhInstance* inst)
{
    if (row >= inst->listing.locFilled)
        return kLocEntryUnknown;
    return inst->listing.locTable[row];
}

}  // namespace

int32_t read_init(uint32_t headerOffset, uint16_t chunkSize, LzhInstance* inst)
{
    inst->member.chunkSize = chunkSize;
    // An earlier member's end of input says nothing about this one.
    inst->member.eofFlag = 0;
    if (headerOffset == inst->link.curPos)
        return 0;
    if (VwBlockSeek(inst->link.input, static_cast<int32_t>(headerOffset), kSeekFromStart) != 0) {
        inst->link.curPos = kPositionUnknown;
        record_fault(&inst->member, kFaultReadFault);
        return 1;
    }
    inst->link.curPos = headerOffset;
    return 0;
}

int32_t ExtractFile(LzhInstance* inst)
{
    int32_t header = ReadLinkedHeader(&inst->hdr, &inst->link);
    inst->link.curPos = VwBlockTell(inst->link.input);
    int32_t method = header == kHeaderRead ? FindMethod(&inst->hdr) : kNoMethod;
    if (method == kNoMethod) {
        record_fault(&inst->member, kFaultHeader);
        return 1;
    }
    inst->hdr.methodIndex = static_cast<uint16_t>(method);
    inst->member.outputCrc = 0;
    if (kMethodTable[method].stored)
        CopyStored(inst);
    else
        decode(inst);
    // Bytes that came out whole are the member's only if they match the
    // CRC-16 its header carries.
    if (inst->member.fault == kFaultNone && inst->hdr.hasDataCrc != 0 && inst->member.outputCrc != inst->hdr.dataCrc)
        record_fault(&inst->member, kFaultCrcMismatch);
    return inst->member.fault != kFaultNone ? 1 : 0;
}

VW_EXPORT uint32_t VwDoSpecial(VwStream* input, const VwExtractRequest* request, ProgressFn progress,
                               uint32_t progressUser, uint16_t* result, uint32_t /*unused*/,
                               LzhInstance* inst)
{
    if (request == nullptr)
        return SoCall1(&inst->link, ZE_RTN_ABORT, 0);
    LockBuffers(inst);
    inst->link.progressFn = progress;
    inst->link.progressUser = progressUser;
    inst->link.errorFlag = 0;
    inst->member.fault = kFaultNone;
    *result = ZE_EXTRACT_OK;
    inst->link.input = input;
    inst->link.output = request->output;

    // A member that is not reached is not extracted, and says so.
    uint32_t headerOffset = ListedHeaderOffset(request->memberIndex, inst);
    if (headerOffset == kLocEntryUnknown)
        record_fault(&inst->member, kFaultNotListed);
    if (headerOffset == kLocEntryUnknown || read_init(headerOffset, kMaxChunkSize, inst) != 0) {
        *result = ZE_EXTRACT_FAILED;
        UnLockBuffers(inst);
        return SoCall1(&inst->link, ZE_RTN_ABORT, 0);
    }

    inst->link.errorFlag = static_cast<uint16_t>(ExtractFile(inst));
    *result = inst->link.errorFlag != 0 ? ZE_EXTRACT_FAILED : ZE_EXTRACT_OK;
    UnLockBuffers(inst);
    return 0;
}
