// What every member's extraction shares: its packed size, the writes to
// the host's output with the running CRC-16, and the progress calls.
#include "member_output.h"

#include "../catalogue/crc16.h"

// Carries its running state in the member: ExtractFile zeroes outputCrc before any write and
// compares it afterwards, so output must pass through WriteOutput, in order.
uint32_t PackedDataSize(const LzhHeader* hdr)
{
    if (hdr->level >= 2)
        return hdr->packedSize;
    // Compared first because the unsigned difference would wrap: 100 packed less 30 extended
    // leaves 70.
    return hdr->extSize <= hdr->packedSize ? hdr->packedSize - hdr->extSize : 0;
}

bool WriteOutput(const HostLink* link, MemberWindow* member, const uint8_t* bytes, uint32_t count)
{
    uint32_t accepted = 0;
    const bool failed = VwBlockWrite(link->output, bytes, count, &accepted) != 0;
    member->outputCrc = UpdateCrc16(member->outputCrc, bytes, accepted);
    // Tested before the failure flag, as RecordFault keeps only the first fault.
    if (accepted != count)
        RecordFault(member, kFaultOutputShort);
    else if (failed)
        RecordFault(member, kFaultWriteFailed);
    return !failed && accepted == count;
}

bool ReportProgress(const HostLink* link, const LzhHeader* hdr, uint32_t done)
{
    uint32_t size = hdr->originalSize;
    // The product needs 64 bits: beyond 42949672 bytes done, times 100 overflows 32.
    uint32_t percent = size == 0 ? 100 : static_cast<uint32_t>(static_cast<uint64_t>(done) * 100 / size);
    return static_cast<int16_t>(link->progressFn(link->progressUser, percent)) != 0;
}

bool ReportDone(const HostLink* link)
{
    return static_cast<int16_t>(link->progressFn(link->progressUser, 100)) != 0;
}
