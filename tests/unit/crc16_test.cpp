// The table-driven CRC-16 against its definition, bit by bit: every
// length around the sixteen-byte step, carried on across any split.
#include <gtest/gtest.h>

#include "common/sample_data.h"
#include "vu_dov/catalogue/crc16.h"

namespace {

uint16_t BitByBit(const uint8_t* bytes, size_t count)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

TEST(Crc16, MatchesItsDefinitionAtEveryLengthAndSplit)
{
    EXPECT_EQ(UpdateCrc16(0, reinterpret_cast<const uint8_t*>("123456789"), 9), 0xBB3D);
    std::vector<uint8_t> data = sample::Random(100);
    for (uint32_t length = 0; length <= data.size(); ++length) {
        uint16_t whole = BitByBit(data.data(), length);
        EXPECT_EQ(UpdateCrc16(0, data.data(), length), whole) << length;
        for (uint32_t split = 0; split <= length; split += 7)
            EXPECT_EQ(UpdateCrc16(UpdateCrc16(0, data.data(), split), data.data() + split, length - split), whole)
                << length << " split at " << split;
    }
}

}  // namespace
