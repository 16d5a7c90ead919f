// The stored copy of -lh0- and -lz4-: the member's packed bytes are its
// content, copied in chunks through the I/O buffer.  The copy reads no
// byte past the member's packed data.
#include "stored_copy.h"

#include "member_output.h"

uint16_t ReadStoredBytes(uint16_t count, HostLink* link, BitReaderState* bits, MemberWindow* member)
{
    // Past the member's packed bytes a read delivers nothing, as at the end
    // of the stream.
    uint16_t offered = bits->packedLeft < count ? static_cast<uint16_t>(bits->packedLeft) : count;
    uint16_t delivered = 0;
    const bool failed = offered != 0 && VwBlockRead(link->input, link->ioBuffer, offered, &delivered) != 0;
    link->curPos = VwBlockTell(link->input);
    if (delivered != count)
        RecordFault(member, failed ? kFaultReadFault : kFaultCut);
    bits->packedLeft -= delivered;
    return delivered;
}

void WritePendingOutput(const HostLink* link, MemberWindow* member)
{
    if (member->pendingCount != 0)
        WriteOutput(link, member, link->ioBuffer, member->pendingCount);
    member->pendingCount = 0;
}

// Copies originalSize bytes in chunks of chunkSize.  Progress is reported
// before each full chunk is counted, with the percent delivered before it,
// and 100 at the end.  A failed write or a short read mid-member ends the
// copy at once; an exhausted input or a stop asked for by the progress
// routine ends it short (result 1) with the final 100 still reported.
void CopyStored(const ExtractParts& x)
{
    MemberWindow* const member = x.member;
    const uint32_t size = x.hdr->originalSize;
    uint32_t remaining = size;
    bool stopped = false;
    x.decoder.bits->packedLeft = PackedDataSize(x.hdr);

    while (remaining >= member->chunkSize) {
        uint16_t n = ReadStoredBytes(member->chunkSize, x.link, x.decoder.bits, member);
        member->pendingCount = n;
        WritePendingOutput(x.link, member);
        // A fault with bytes in hand ends the copy at once; a read that
        // delivered nothing (the input exhausted, or a read that failed
        // before a byte came) ends the loop below.
        if (member->fault != kFaultNone && n != 0)
            return;
        if (n == 0)
            break;
        if (ReportProgress(x.link, x.hdr, size - remaining)) {
            stopped = true;
            break;
        }
        remaining -= n;
    }
    // A read that delivers fewer bytes than asked records why (cut or a
    // failed read), and the loop goes on to here only when it delivered
    // none: a fault here means the input is exhausted, so no tail is read.
    if (!stopped && member->fault == kFaultNone && remaining != 0 && remaining <= member->chunkSize) {
        uint16_t n = ReadStoredBytes(static_cast<uint16_t>(remaining), x.link, x.decoder.bits, member);
        member->pendingCount = n;
        WritePendingOutput(x.link, member);
        remaining -= n;
    }
    if (stopped)
        RecordFault(member, kFaultStoppedByHost);
    else if (remaining != 0)
        RecordFault(member, kFaultCut);
    ReportDone(x.link);
}
