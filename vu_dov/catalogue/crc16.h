// The CRC-16 of LZH archives: the reflected polynomial 0xA001 (x^16 + x^15
// + x^2 + 1), initial value 0, no final inversion.  Headers carry it for a
// member's bytes and, in a level-2 header-CRC extended header, for the
// header itself.
#ifndef VU_DOV_CATALOGUE_CRC16_H
#define VU_DOV_CATALOGUE_CRC16_H

#include <stdint.h>

// The CRC-16 `crc` carried on over `count` more bytes; 0 starts a CRC.
// Runs of some length go by carry-less multiplication where the processor
// has it, everything else by tables.
uint16_t UpdateCrc16(uint16_t crc, const uint8_t* bytes, uint32_t count);

// The two ways, each on its own, with UpdateCrc16's arguments and result.
// By tables, on every processor:
uint16_t UpdateCrc16ByTables(uint16_t crc, const uint8_t* bytes, uint32_t count);
// By carry-less multiplication (short runs by tables), only where
// Crc16FoldingAvailable():
uint16_t UpdateCrc16ByFolding(uint16_t crc, const uint8_t* bytes, uint32_t count);

// Whether the processor has PCLMULQDQ and SSE2; asked once, then kept.
bool Crc16FoldingAvailable();

// Below this many bytes UpdateCrc16 uses the tables: folding starts with
// four 16-byte blocks, and its setup and finish cost about what a short
// run costs by tables.
enum { kCrc16FoldingMinBytes = 64 };

#endif
