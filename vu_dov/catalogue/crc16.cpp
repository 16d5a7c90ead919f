// The CRC-16 of a run of bytes: by carry-less multiplication where the
// processor has it and the run is long enough to pay its setup, else by
// tables.
#include "crc16.h"

#include "crc16_folding.h"
#include "crc16_tables.h"

uint16_t UpdateCrc16(uint16_t crc, const uint8_t* bytes, uint32_t count)
{
    if (count >= kCrc16FoldingMinBytes && Crc16FoldingAvailable())
        return UpdateCrc16ByFolding(crc, bytes, count);
    return UpdateCrc16ByTables(crc, bytes, count);
}
