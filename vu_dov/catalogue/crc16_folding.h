// CRC-16 by carry-less multiplication (the CRC of crc16.h) in SSE
// registers, and which folds the processor allows.
#ifndef VU_DOV_CATALOGUE_CRC16_FOLDING_H
#define VU_DOV_CATALOGUE_CRC16_FOLDING_H

#include <stdint.h>

// UpdateCrc16 by carry-less multiplication in SSE registers (the tail, and
// a run shorter than kCrc16FoldingMinBytes, by tables), with its arguments
// and result; only where Crc16FoldingWidth() >= 128.
uint16_t UpdateCrc16ByFolding(uint16_t crc, const uint8_t* bytes, uint32_t count);

// The width in bits of the widest fold the processor and the OS allow: 0
// (none: tables only), 128 (PCLMULQDQ and SSE2: UpdateCrc16ByFolding), 256
// (also VPCLMULQDQ and AVX2: UpdateCrc16ByFolding256) or 512 (also
// AVX-512F: UpdateCrc16ByFolding512).  Each width allows the narrower ones.
// Asked once, then kept.
int Crc16FoldingWidth();

// Below this many bytes UpdateCrc16 uses the tables: folding starts with
// four 16-byte blocks, and its setup and finish cost about what a short
// run costs by tables.
enum { kCrc16FoldingMinBytes = 64 };

#endif
