// The decoding loop's fast match copy against the byte-at-a-time copy it
// stands for, in a buffer followed by exactly the overrun bytes the
// decoding buffer's slack holds past a match (a reach beyond them shows
// under ASan): every byte up to the match's end comes out as the byte copy
// gives it.
#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vu_dov/decoders/match_copy.h"

namespace {

constexpr uint32_t kRing = 128;
constexpr uint32_t kLongest = 40;   // several steps of eight beyond the longest head

// No two bytes of the ring alike, so that a byte read from the wrong place
// shows; the overrun after `end`.
std::vector<uint8_t> Ring(uint32_t end)
{
    std::vector<uint8_t> ring(end + kMatchCopyOverrun);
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

// With each head a method's matches may take: the default one, and the
// three words of the LArc methods.
template <uint32_t kHeadBytes>
void ExpectLikeByteByByteWithHead(uint32_t pos, uint32_t source, uint32_t length, const std::string& what)
{
    const uint32_t end = pos + length;
    std::vector<uint8_t> expected = Ring(end);
    CopyByteByByte(expected, pos, source, length);
    std::vector<uint8_t> got = Ring(end);
    CopyMatch<kHeadBytes>(got.data() + pos, pos - source, length);
    got.resize(end);
    expected.resize(end);
    EXPECT_EQ(got, expected) << what << ": to " << pos << " from " << source << ", length " << length
                             << ", a head of " << kHeadBytes;
}

void ExpectLikeByteByByte(uint32_t pos, uint32_t source, uint32_t length, const std::string& what)
{
    ExpectLikeByteByByteWithHead<kMatchHeadBytes>(pos, source, length, what);
    ExpectLikeByteByByteWithHead<12>(pos, source, length, what);
}

// How far back a match reads from, and whether it ends with the buffer's
// last byte before the overrun.  A source a ring's length back reads the
// bytes that index held before; fewer back than that, what the ring's
// other end held (what a source ahead in a ring reads).
struct Placement {
    const char* what;
    uint32_t distance;
    bool atBufferEnd;
};

const Placement kPlacements[] = {
    {"1 back: one byte repeated", 1, false},
    {"2 back: two bytes repeated", 2, false},
    {"3 back: three bytes repeated", 3, false},
    {"4 back", 4, false},
    {"7 back", 7, false},
    {"8 back", 8, false},
    {"11 back", 11, false},
    {"12 back", 12, false},
    {"13 back", 13, false},
    {"15 back", 15, false},
    {"16 back", 16, false},
    {"17 back", 17, false},
    {"far back", 60, false},
    {"the whole ring back: the bytes it held", kRing, false},
    {"a ring less 1 back", kRing - 1, false},
    {"a ring less 3 back", kRing - 3, false},
    {"a ring less 7 back", kRing - 7, false},
    {"a ring less 8 back", kRing - 8, false},
    {"a ring less 12 back", kRing - 12, false},
    {"a ring less 13 back", kRing - 13, false},
    {"a ring less 60 back", kRing - 60, false},
    {"1 back, ending at the buffer's end", 1, true},
    {"3 back, ending at the buffer's end", 3, true},
    {"8 back, ending at the buffer's end", 8, true},
    {"far back, ending at the buffer's end", 60, true},
    {"a ring less 1 back, ending at the buffer's end", kRing - 1, true},
    {"a ring back, ending at the buffer's end", kRing, true},
};

TEST(WindowCopy, OverlapsAndBufferEndsMatchTheByteAtATimeCopy)
{
    for (const Placement& p : kPlacements) {
        for (uint32_t length = 1; length <= kLongest; ++length) {
            // The match goes after a ring's worth of history, and then
            // 0-7 bytes on, or so that it ends where the overrun begins.
            const uint32_t pos = p.atBufferEnd ? 2 * kRing - length : kRing + length % 8;
            ExpectLikeByteByByte(pos, pos - p.distance, length, p.what);
        }
    }
}

TEST(WindowCopy, EverySourceMatchesTheByteAtATimeCopy)
{
    const uint32_t pos = kRing;
    for (uint32_t distance = 1; distance <= kRing; ++distance)
        for (uint32_t length = 1; length <= kLongest; ++length)
            ExpectLikeByteByByte(pos, pos - distance, length, "sweep");
}

}  // namespace
