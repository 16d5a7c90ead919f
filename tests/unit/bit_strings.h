// Packed data written as bit strings in tests: "1110 0001" is the byte
// 0xE1 (bits most significant first, anything but 0 and 1 skipped, the
// last byte completed with 0 bits).
#ifndef TESTS_UNIT_BIT_STRINGS_H
#define TESTS_UNIT_BIT_STRINGS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "lib/bit_writer.h"

namespace bitstrings {

inline std::vector<uint8_t> Bits(const std::string& pattern)
{
    lzhtools::BitWriter w;
    w.PutPattern(pattern);
    return w.Finish();
}

// `value` as `width` bits, most significant first.
inline std::string Field(uint32_t value, int width)
{
    std::string s;
    for (int i = width - 1; i >= 0; --i)
        s.push_back((value >> i) & 1 ? '1' : '0');
    return s;
}

inline std::string Repeat(const std::string& s, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

}  // namespace bitstrings

#endif
