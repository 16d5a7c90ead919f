#include "crc16.h"

namespace lzhtools {
namespace {

// The CRC of every byte value, one bit at a time: the table the byte-wise
// loop below looks up.
struct Crc16Table {
    uint16_t entry[256];
    Crc16Table()
    {
        for (uint32_t byte = 0; byte < 256; ++byte) {
            uint16_t crc = static_cast<uint16_t>(byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
            entry[byte] = crc;
        }
    }
};

}  // namespace

uint16_t Crc16(const uint8_t* data, size_t size, uint16_t crc)
{
    static const Crc16Table table;
    for (size_t i = 0; i < size; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ table.entry[(crc ^ data[i]) & 0xFF]);
    return crc;
}

}  // namespace lzhtools
