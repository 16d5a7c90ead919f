// CRC-16 by carry-less multiplication (the CRC of crc16.h) in 256- and
// 512-bit registers (VPCLMULQDQ), where Crc16FoldingWidth() allows them.
#ifndef VU_DOV_CATALOGUE_CRC16_WIDE_FOLDING_H
#define VU_DOV_CATALOGUE_CRC16_WIDE_FOLDING_H

#include <stdint.h>

// UpdateCrc16 in AVX2 registers, with its arguments and result; a run
// shorter than kCrc16Folding256MinBytes goes to UpdateCrc16ByFolding.  Only
// where Crc16FoldingWidth() >= 256.
uint16_t UpdateCrc16ByFolding256(uint16_t crc, const uint8_t* bytes, uint32_t count);

// UpdateCrc16 in AVX-512 registers, with its arguments and result; a run
// shorter than kCrc16Folding512MinBytes goes to UpdateCrc16ByFolding256.
// Only where Crc16FoldingWidth() == 512.
uint16_t UpdateCrc16ByFolding512(uint16_t crc, const uint8_t* bytes, uint32_t count);

// Each wide fold starts with one register of blocks in each of its four
// lanes.
enum { kCrc16Folding256MinBytes = 4 * 32, kCrc16Folding512MinBytes = 4 * 64 };

#endif
