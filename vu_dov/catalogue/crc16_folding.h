// CRC-16 by carry-less multiplication (the CRC of crc16.h), where the
// processor has it.
#ifndef VU_DOV_CATALOGUE_CRC16_FOLDING_H
#define VU_DOV_CATALOGUE_CRC16_FOLDING_H

#include <stdint.h>

// UpdateCrc16 by carry-less multiplication (the tail, and a run shorter
// than kCrc16FoldingMinBytes, by tables), with its arguments and result;
// only where Crc16FoldingAvailable().
uint16_t UpdateCrc16ByFolding(uint16_t crc, const uint8_t* bytes, uint32_t count);

// Whether the processor has PCLMULQDQ and SSE2; asked once, then kept.
bool Crc16FoldingAvailable();

// Below this many bytes UpdateCrc16 uses the tables: folding starts with
// four 16-byte blocks, and its setup and finish cost about what a short
// run costs by tables.
enum { kCrc16FoldingMinBytes = 64 };

#endif
