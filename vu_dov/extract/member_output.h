// What the stored copy and the decoding loop share: the member's packed
// size, the output writes and the progress calls.
#ifndef VU_DOV_EXTRACT_MEMBER_OUTPUT_H
#define VU_DOV_EXTRACT_MEMBER_OUTPUT_H

#include <stdint.h>

#include "../catalogue/lzh_header.h"
#include "../host_link/host_link.h"
#include "member_window.h"

// Bytes of packed data that follow the member's header.  For levels 0 and
// 1 the packed size counts the extended headers too (the next header
// follows the packed size), so they are taken off (none left when they
// claim more than the packed size).
uint32_t PackedDataSize(const LzhHeader* hdr);

// Writes `count` bytes to the link's output and carries the member's
// outputCrc on over the bytes it accepted.  False, with the member's fault
// recorded, when the write reports failure (whatever count it reports
// accepted) or accepts fewer bytes than offered.
bool WriteOutput(const HostLink* link, MemberWindow* member, const uint8_t* bytes, uint32_t count);

// Calls the link's progress routine with the whole percent of the
// member's original size that `done` bytes are; true when it asks to stop.
bool ReportProgress(const HostLink* link, const LzhHeader* hdr, uint32_t done);

// The progress call that ends every member: 100; true when it asks to stop.
bool ReportDone(const HostLink* link);

#endif
