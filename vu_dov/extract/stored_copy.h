// The stored copy of -lh0- and -lz4-.
#ifndef VU_DOV_EXTRACT_STORED_COPY_H
#define VU_DOV_EXTRACT_STORED_COPY_H

#include <stdint.h>

#include "../decoders/decoder_state.h"
#include "../host_link/host_link.h"
#include "extract_parts.h"
#include "member_window.h"

// Reads up to `count` bytes of the member's packed data (packedLeft of
// `bits` counts them down) into the I/O buffer; the bytes delivered.
// Fewer than `count` record why: a failed read, or the member cut.
uint16_t ReadStoredBytes(uint16_t count, HostLink* link, BitReaderState* bits, MemberWindow* member);

// Writes the pendingCount bytes of the I/O buffer to the link's output.
void WritePendingOutput(const HostLink* link, MemberWindow* member);

// The stored copy of -lh0- and -lz4-: the packed bytes are the member.
void CopyStored(const ExtractParts& x);

#endif
