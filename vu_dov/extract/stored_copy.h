// The stored copy of -lh0- and -lz4-.
#ifndef VU_DOV_EXTRACT_STORED_COPY_H
#define VU_DOV_EXTRACT_STORED_COPY_H

#include <stdint.h>

#include "../interface/instance.h"

// Reads up to `count` bytes of the member's packed data into the I/O
// buffer; the bytes delivered.
uint16_t read_uncomp(uint16_t count, LzhInstance* inst);

// Writes the pendingCount bytes of the I/O buffer to `output`.
void WritePendingOutput(LzhInstance* inst);

// The stored copy of -lh0- and -lz4-: the packed bytes are the member.
void CopyStored(LzhInstance* inst);

#endif
