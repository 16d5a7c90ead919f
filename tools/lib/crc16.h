// CRC-16 of LZH headers: reflected polynomial 0xA001, initial value 0.
#ifndef TOOLS_LIB_CRC16_H
#define TOOLS_LIB_CRC16_H

#include <stddef.h>
#include <stdint.h>

namespace lzhtools {

uint16_t Crc16(const uint8_t* data, size_t size, uint16_t crc = 0);

}  // namespace lzhtools

#endif
