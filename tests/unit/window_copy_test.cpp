// The decoding loop's fast match copy against the byte-at-a-time copy it
// stands for: every source position around the destination, near and far,
// behind and ahead, and every length up to 20.
#include <stdint.h>

#include <vector>

#include <gtest/gtest.h>

#include "vu_dov/extract/window_loop.h"

namespace {

constexpr uint32_t kRing = 64;

std::vector<uint8_t> Ring()
{
    std::vector<uint8_t> ring(kRing);
    for (uint32_t i = 0; i < kRing; ++i)
        ring[i] = static_cast<uint8_t>(i * 7 + 1);
    return ring;
}

// Each byte read after the previous one has been stored.
void CopyByteByByte(std::vector<uint8_t>& ring, uint32_t pos, uint32_t source, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        ring[pos + i] = ring[source + i];
}

TEST(WindowCopy, EveryPlacementMatchesTheByteAtATimeCopy)
{
    const uint32_t pos = 24;
    for (uint32_t source = 0; source < kRing; ++source) {
        for (uint32_t length = 1; length <= 20; ++length) {
            if (source + length > kRing)
                continue;
            std::vector<uint8_t> expected = Ring();
            CopyByteByByte(expected, pos, source, length);
            std::vector<uint8_t> got = Ring();
            copy_match(got.data(), pos, source, length);
            ASSERT_EQ(got, expected) << "source " << source << ", length " << length;
        }
    }
}

}  // namespace
