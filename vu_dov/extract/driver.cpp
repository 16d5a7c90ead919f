// The extraction driver: a listed member is found through the location
// table, its header read again, its method named from the method table,
// and either its stored bytes copied or the decoding loop run.
#include "driver.h"

#include <string.h>

#include "../catalogue/header_reader.h"
#include "../catalogue/listing.h"
#include "../decoders/lzh_init.h"
#include "decode_loop.h"
#include "method_table.h"
#include "stored_copy.h"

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
        if (memcmp(hdr->method, kMethodNames[index], kMethodNameBytes) == 0)
            return index;
    return kNoMethod;
}

// The header offset of a row that a listing pass recorded, or
// kLocEntryUnknown for a row not listed (or skipped by a restored save
// record).
uint32_t ListedHeaderOffset(uint32_t row, const ListingState* listing)
{
    if (row >= listing->locFilled)
        return kLocEntryUnknown;
    return listing->locTable[row];
}

}  // namespace

int32_t SeekMemberHeader(uint32_t headerOffset, uint16_t chunkSize, HostLink* link, MemberWindow* member)
{
    member->chunkSize = chunkSize;
    if (headerOffset == link->curPos)
        return 0;
    if (VwBlockSeek(link->input, static_cast<int32_t>(headerOffset), kSeekFromStart) != 0) {
        link->curPos = kPositionUnknown;
        RecordFault(member, kFaultReadFault);
        return 1;
    }
    link->curPos = headerOffset;
    return 0;
}

int32_t ExtractFile(const ExtractParts& x)
{
    int32_t header = ReadLinkedHeader(x.hdr, x.link);
    x.link->curPos = VwBlockTell(x.link->input);
    int32_t method = header == kHeaderRead ? FindMethod(x.hdr) : kNoMethod;
    if (method == kNoMethod) {
        RecordFault(x.member, kFaultHeader);
        return 1;
    }
    x.hdr->methodIndex = static_cast<uint16_t>(method);
    x.member->outputCrc = 0;
    if (kMethodTable[method].stored)
        CopyStored(x);
    else
        DecodeCompressed(x);
    // Bytes that came out whole are the member's only if they match the
    // CRC-16 its header carries.
    if (x.member->fault == kFaultNone && x.hdr->hasDataCrc != 0 && x.member->outputCrc != x.hdr->dataCrc)
        RecordFault(x.member, kFaultCrcMismatch);
    return x.member->fault != kFaultNone ? 1 : 0;
}

ListedExtraction ExtractListedMember(const ExtractParts& x, uint32_t row)
{
    x.member->fault = kFaultNone;
    // A member that is not reached is not extracted, and says so.
    uint32_t headerOffset = ListedHeaderOffset(row, x.listing);
    if (headerOffset == kLocEntryUnknown) {
        RecordFault(x.member, kFaultNotListed);
        return kMemberNotReached;
    }
    if (SeekMemberHeader(headerOffset, kMaxChunkSize, x.link, x.member) != 0)
        return kMemberNotReached;
    return ExtractFile(x) != 0 ? kMemberFailed : kMemberExtracted;
}
