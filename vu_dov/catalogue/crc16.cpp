// The CRC-16 of a run of bytes: by carry-less multiplication, in the
// widest registers the processor allows, where the run is long enough to
// pay its setup, else by tables.  Each fold passes a run too short for it
// on to the next narrower one.
#include "crc16.h"

#include "crc16_folding.h"
#include "crc16_tables.h"
#include "crc16_wide_folding.h"

uint16_t UpdateCrc16(uint16_t crc, const uint8_t* bytes, uint32_t count)
{
    if (count >= kCrc16FoldingMinBytes) {
        switch (Crc16FoldingWidth()) {
        case 512:
            return UpdateCrc16ByFolding512(crc, bytes, count);
        case 256:
            return UpdateCrc16ByFolding256(crc, bytes, count);
        case 128:
            return UpdateCrc16ByFolding(crc, bytes, count);
        default:
            break;
        }
    }
    return UpdateCrc16ByTables(crc, bytes, count);
}
