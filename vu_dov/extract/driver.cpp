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
#include "../catalogue/lzh_init.h"
#include "../interface/exports.h"
#include "../interface/output_routines.h"
#include "buffers.h"
#include "../catalogue/crc16.h"
#include "decode.h"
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

uint32_t PackedDataSize(const LzhHeader* hdr)
{
    if (hdr->level >= 2)
        return hdr->packedSize;
    return hdr->extSize <= hdr->packedSize ? hdr->packedSize - hdr->extSize : 0;
}

bool WriteOutput(LzhInstance* inst, const uint8_t* bytes, uint32_t count)
{
    uint32_t accepted = 0;
    inst->link.output->write(inst->link.output, bytes, count, &accepted);
    // A host that claims more than it was offered took no more.
    inst->member.outputCrc = UpdateCrc16(inst->member.outputCrc, bytes, accepted < count ? accepted : count);
    return accepted == count;
}

bool ReportProgress(LzhInstance* inst, uint32_t done)
{
    uint32_t size = inst->hdr.originalSize;
    uint32_t percent = size == 0 ? 100 : static_cast<uint32_t>(static_cast<uint64_t>(done) * 100 / size);
    return static_cast<int16_t>(inst->link.progressFn(inst->link.progressUser, percent)) != 0;
}

bool ReportDone(LzhInstance* inst)
{
    return static_cast<int16_t>(inst->link.progressFn(inst->link.progressUser, 100)) != 0;
}

int32_t read_init(uint32_t headerOffset, uint16_t chunkSize, LzhInstance* inst)
{
    if (chunkSize > kMaxChunkSize)
        return 1;
    inst->member.chunkSize = chunkSize;
    // An earlier member's end of input says nothing about this one.
    inst->member.eofFlag = 0;
    if (headerOffset == inst->link.curPos)
        return 0;
    if (VwBlockSeek(inst->link.input, static_cast<int32_t>(headerOffset), kSeekFromStart) != 0) {
        inst->link.curPos = kPositionUnknown;
        inst->link.errorFlag = 1;
        return 1;
    }
    inst->link.curPos = headerOffset;
    return inst->link.errorFlag != 0 ? 1 : 0;
}

int32_t ExtractFile(LzhInstance* inst)
{
    int32_t header = ReadLzhHeader(&inst->hdr, inst);
    inst->link.curPos = VwBlockTell(inst->link.input);
    if (header != kHeaderRead)
        return 1;
    int32_t method = FindMethod(&inst->hdr);
    if (method == kNoMethod)
        return 1;
    inst->hdr.methodIndex = static_cast<uint16_t>(method);
    inst->member.outputCrc = 0;
    if (kMethodTable[method].stored)
        CopyStored(inst);
    else
        decode(inst);
    if (inst->link.errorFlag != 0)
        return 1;
    // The bytes came out whole; they are the member's only if they match
    // the CRC-16 its header carries.
    return inst->hdr.hasDataCrc != 0 && inst->member.outputCrc != inst->hdr.dataCrc ? 1 : 0;
}

VW_EXPORT uint32_t VwDoSpecial(VwStream* input, const VwExtractRequest* request, ProgressFn progress,
                               uint32_t progressUser, uint16_t* result, uint32_t /*unused*/,
                               LzhInstance* inst)
{
    if (request == nullptr)
        return SoCall1(inst, ZE_RTN_ABORT, 0);
    LockBuffers(inst);
    inst->link.progressFn = progress;
    inst->link.progressUser = progressUser;
    inst->link.errorFlag = 0;
    *result = ZE_EXTRACT_OK;
    inst->link.input = input;
    inst->link.output = request->output;

    // A member that is not reached is not extracted, and says so.
    uint32_t headerOffset = ListedHeaderOffset(request->memberIndex, inst);
    if (headerOffset == kLocEntryUnknown || read_init(headerOffset, kMaxChunkSize, inst) != 0) {
        *result = ZE_EXTRACT_FAILED;
        UnLockBuffers(inst);
        return SoCall1(inst, ZE_RTN_ABORT, 0);
    }

    inst->link.errorFlag = static_cast<uint16_t>(ExtractFile(inst));
    *result = inst->link.errorFlag != 0 ? ZE_EXTRACT_FAILED : ZE_EXTRACT_OK;
    UnLockBuffers(inst);
    return 0;
}
