// CRC-16 of LZH headers for the tools and tests: the filter's own, so that
// what the writer stamps and what the filter checks are one computation.
#ifndef TOOLS_LIB_CRC16_H
#define TOOLS_LIB_CRC16_H

#include <stddef.h>
#include <stdint.h>

#include "vu_dov/catalogue/crc16.h"

namespace lzhtools {

inline uint16_t Crc16(const uint8_t* data, size_t size, uint16_t crc = 0)
{
    return UpdateCrc16(crc, data, static_cast<uint32_t>(size));
}

}  // namespace lzhtools

#endif
