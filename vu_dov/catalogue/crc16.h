// The CRC-16 of LZH archives: the reflected polynomial 0xA001 (x^16 + x^15
// + x^2 + 1), initial value 0, no final inversion.  Headers carry it for a
// member's bytes and, in a level-2 header-CRC extended header, for the
// header itself.
#ifndef VU_DOV_CATALOGUE_CRC16_H
#define VU_DOV_CATALOGUE_CRC16_H

#include <stdint.h>

// The CRC-16 `crc` carried on over `count` more bytes; 0 starts a CRC.
// Runs of some length go by carry-less multiplication where the processor
// has it (crc16_folding.h), everything else by tables (crc16_tables.h).
uint16_t UpdateCrc16(uint16_t crc, const uint8_t* bytes, uint32_t count);

#endif
