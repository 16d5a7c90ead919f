// The extraction of one member: positioning at its header, and the choice
// between the stored copy and the decoding loop.
#ifndef VU_DOV_EXTRACT_DRIVER_H
#define VU_DOV_EXTRACT_DRIVER_H

#include <stdint.h>

#include "../interface/instance.h"

enum { kMaxChunkSize = 8192 };

// Positions `input` at a member header (no seek when curPos is already
// there) and sets the chunk size of the stored copy (at most 8192, the
// I/O buffer).  0, or 1 when the seek failed.
int32_t read_init(uint32_t headerOffset, uint16_t chunkSize, LzhInstance* inst);

// Reads the member header at the input's position and extracts the member
// into `output`.  0 when the member came out whole and, where the header
// carries a CRC-16, its bytes match it; 1 otherwise, with the member's
// fault recorded.
int32_t ExtractFile(LzhInstance* inst);

#endif
