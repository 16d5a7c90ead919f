// CRC-16 by tables, sixteen bytes per step, on every processor; also the
// tail of a run that carry-less multiplication (crc16_folding.cpp) leaves.
//
// kCrcTables.entry[0][b] is the register after the byte b has gone through
// a register of 0; entry[k][b] is that of b followed by k zero bytes.  The
// CRC is linear, so the register after sixteen bytes is the exclusive or
// of one entry per byte, with the register folded into the first bytes.
// The register is 16 bits wide: only the first two bytes of a step meet
// it, and the fourteen other entries do not wait for the step before.
#include "crc16_tables.h"

namespace {

enum { kSliceBytes = 16 };

constexpr uint16_t kPolynomial = 0xA001;

struct CrcTables {
    uint16_t entry[kSliceBytes][256];
};

constexpr CrcTables MakeCrcTables()
{
    CrcTables t{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t crc = b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ kPolynomial : crc >> 1;
        t.entry[0][b] = static_cast<uint16_t>(crc);
    }
    for (int k = 1; k < kSliceBytes; ++k) {
        for (uint32_t b = 0; b < 256; ++b) {
            uint16_t prev = t.entry[k - 1][b];
            t.entry[k][b] = static_cast<uint16_t>((prev >> 8) ^ t.entry[0][prev & 0xFF]);
        }
    }
    return t;
}

constexpr CrcTables kCrcTables = MakeCrcTables();

// Four bytes as a little-endian word.
uint32_t LoadWord(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// What the four bytes of `word` add to the register when `after` more
// bytes follow them in the step.
uint32_t WordTerm(uint32_t word, int after)
{
    const auto& t = kCrcTables.entry;
    return t[after + 3][word & 0xFF] ^ t[after + 2][(word >> 8) & 0xFF] ^ t[after + 1][(word >> 16) & 0xFF] ^
           t[after][word >> 24];
}

}  // namespace

uint16_t UpdateCrc16ByTables(uint16_t crc, const uint8_t* bytes, uint32_t count)
{
    const auto& t = kCrcTables.entry;
    uint32_t reg = crc;
    for (; count >= kSliceBytes; count -= kSliceBytes, bytes += kSliceBytes) {
        uint32_t first = LoadWord(bytes);
        uint32_t rest = t[13][(first >> 16) & 0xFF] ^ t[12][first >> 24] ^ WordTerm(LoadWord(bytes + 4), 8) ^
                        WordTerm(LoadWord(bytes + 8), 4) ^ WordTerm(LoadWord(bytes + 12), 0);
        uint32_t low = first ^ reg;
        reg = rest ^ t[15][low & 0xFF] ^ t[14][(low >> 8) & 0xFF];
    }
    for (; count != 0; --count, ++bytes)
        reg = (reg >> 8) ^ t[0][(reg ^ *bytes) & 0xFF];
    return static_cast<uint16_t>(reg);
}
