// The decoding loop's fast match copy against the byte-at-a-time copy it
// stands for, in a ring followed by exactly the overrun bytes a window
// buffer holds past it (a reach beyond them shows under ASan), which must
// come out as they were.
#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vu_dov/extract/window_loop.h"

namespace {

constexpr uint32_t kRing = 128;
constexpr uint32_t kLongest = 40;   // several steps of eight beyond the last twelve

// No two bytes of the ring and its overrun alike, so that a byte read from
// the wrong place shows.
std::vector<uint8_t> Ring()
{
    std::vector<uint8_t> ring(kRing + kMatchCopyOverrun);
    for (uint32_t i = 0; i < ring.size(); ++i)
        ring[i] = static_cast<uint8_t>(i * 7 + 1);
    return ring;
}

// Each byte read after the previous one has been stored.
void CopyByteByByte(std::vector<uint8_t>& ring, uint32_t pos, uint32_t source, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        ring[pos + i] = ring[source + i];
}

void ExpectLikeByteByByte(uint32_t pos, uint32_t source, uint32_t length, const std::string& what)
{
    std::vector<uint8_t> expected = Ring();
    CopyByteByByte(expected, pos, source, length);
    std::vector<uint8_t> got = Ring();
    copy_match(got.data(), pos, source, length);
    EXPECT_EQ(got, expected) << what << ": to " << pos << " from " << source << ", length " << length;
}

// Where a match reads from, relative to where it goes, and whether it is
// placed so that it (or, for a source ahead, its source) ends with the
// ring's last byte.
struct Placement {
    const char* what;
    int32_t sourceOffset;
    bool atRingEnd;
};

const Placement kPlacements[] = {
    {"1 back: one byte repeated", -1, false},
    {"2 back: two bytes repeated", -2, false},
    {"3 back: three bytes repeated", -3, false},
    {"4 back", -4, false},
    {"7 back", -7, false},
    {"8 back", -8, false},
    {"11 back", -11, false},
    {"12 back", -12, false},
    {"13 back", -13, false},
    {"15 back", -15, false},
    {"16 back", -16, false},
    {"17 back", -17, false},
    {"far back", -60, false},
    {"the whole ring back: the bytes stay", 0, false},
    {"1 ahead: the old bytes", 1, false},
    {"3 ahead", 3, false},
    {"7 ahead", 7, false},
    {"8 ahead", 8, false},
    {"12 ahead", 12, false},
    {"13 ahead", 13, false},
    {"far ahead", 60, false},
    {"1 back, ending at the ring's end", -1, true},
    {"3 back, ending at the ring's end", -3, true},
    {"8 back, ending at the ring's end", -8, true},
    {"far back, ending at the ring's end", -60, true},
    {"1 ahead, the source ending at the ring's end", 1, true},
    {"7 ahead, the source ending at the ring's end", 7, true},
    {"far ahead, the source ending at the ring's end", 60, true},
};

TEST(WindowCopy, OverlapsAndRingEndsMatchTheByteAtATimeCopy)
{
    for (const Placement& p : kPlacements) {
        for (uint32_t length = 1; length <= kLongest; ++length) {
            int32_t pos = p.sourceOffset < 0 ? 64 : 16;
            if (p.atRingEnd)
                pos = p.sourceOffset <= 0 ? static_cast<int32_t>(kRing - length)
                                          : static_cast<int32_t>(kRing - length) - p.sourceOffset;
            const int32_t source = pos + p.sourceOffset;
            ASSERT_TRUE(pos >= 0 && source >= 0 && pos + length <= kRing && source + length <= kRing) << p.what;
            ExpectLikeByteByByte(static_cast<uint32_t>(pos), static_cast<uint32_t>(source), length, p.what);
        }
    }
}

TEST(WindowCopy, EverySourceMatchesTheByteAtATimeCopy)
{
    const uint32_t pos = 48;
    for (uint32_t source = 0; source < kRing; ++source)
        for (uint32_t length = 1; length <= kLongest && source + length <= kRing; ++length)
            ExpectLikeByteByByte(pos, source, length, "sweep");
}

}  // namespace
