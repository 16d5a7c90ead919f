// A member's packed bytes, fetched from the host in runs into the I/O
// buffer (idle while a member decodes), never a byte past the member's
// packed data.
#ifndef VU_DOV_DECODERS_PACKED_INPUT_H
#define VU_DOV_DECODERS_PACKED_INPUT_H

#include <stdint.h>

#include "../host_link/host_link.h"
#include "decoder_state.h"

// The most bytes one fetch asks for: the I/O buffer holds them.
constexpr uint32_t kPackedRunBytes = 8192;

// No packed bytes fetched yet: packedNext and packedEnd at the buffer's
// start.  Called when a member's reader starts.
void StartPackedInput(BitReaderState* reader, const HostLink* link);

// Fetches the next min(8192, packedLeft) packed bytes from the link's
// input into its I/O buffer and sets packedNext/packedEnd around them; their count, 0 once the
// packed data are used up.  A read that delivers fewer bytes than asked is
// followed by another for the rest.  A read that fails or delivers nothing
// ends the packed data after the bytes delivered before it: the host is
// not asked again, and readFault is set.  Whether the member is then cut
// is for the decoder to tell, by whether a code needed what did not come.
uint32_t FetchPackedBytes(BitReaderState* reader, HostLink* link);

#endif
