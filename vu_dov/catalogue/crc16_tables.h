// CRC-16 by tables, on every processor (the CRC of crc16.h).
#ifndef VU_DOV_CATALOGUE_CRC16_TABLES_H
#define VU_DOV_CATALOGUE_CRC16_TABLES_H

#include <stdint.h>

// UpdateCrc16 by tables, with its arguments and result.
uint16_t UpdateCrc16ByTables(uint16_t crc, const uint8_t* bytes, uint32_t count);

#endif
