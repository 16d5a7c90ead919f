// The extraction of one member: positioning, the stored copy, and what
// the stored copy and the decoding loop share (the member's packed bytes,
// the output writes, the progress calls).
#ifndef VU_DOV_EXTRACT_DRIVER_H
#define VU_DOV_EXTRACT_DRIVER_H

#include <stdint.h>

#include "../interface/instance.h"

enum { kMaxChunkSize = 8192 };

// Positions `input` at a member header (no seek when curPos is already
// there) and sets the chunk size of the stored copy (at most 8192, the
// I/O buffer).  0, or 1 when the seek failed.
int32_t read_init(uint32_t headerOffset, uint16_t chunkSize, LzhInstance* inst);

// Reads up to `count` bytes of the member's packed data into the I/O
// buffer; the bytes delivered.
uint16_t read_uncomp(uint16_t count, LzhInstance* inst);

// Writes the pendingCount bytes of the I/O buffer to `output`.
void WritePendingOutput(LzhInstance* inst);

// Reads the member header at the input's position and extracts the member
// into `output`.  0 when the member came out whole and, where the header
// carries a CRC-16, its bytes match it; 1 otherwise, with the member's
// fault recorded.
int32_t ExtractFile(LzhInstance* inst);

// The stored copy of -lh0- and -lz4-: the packed bytes are the member.
void CopyStored(LzhInstance* inst);

// Bytes of packed data that follow the member's header.  For levels 0 and
// 1 the packed size counts the extended headers too (the next header
// follows the packed size), so they are taken off (none left when they
// claim more than the packed size).
uint32_t PackedDataSize(const LzhHeader* hdr);

// Writes `count` bytes to `output` and carries outputCrc on over the bytes
// it accepted; false when it accepts fewer.
bool WriteOutput(LzhInstance* inst, const uint8_t* bytes, uint32_t count);

// Calls the progress routine with the whole percent of the member's
// original size that `done` bytes are; true when it asks to stop.
bool ReportProgress(LzhInstance* inst, uint32_t done);

// The progress call that ends every member: 100; true when it asks to stop.
bool ReportDone(LzhInstance* inst);

#endif
