// The CRC-16 check of an extraction: where the header carries a CRC-16,
// bytes that come out whole but do not match it give result word 1, and
// nothing else the host sees changes.  Each case is compared with its
// twin, the same archive whose header carries the CRC-16 of what came out:
// the twin gives result 0 with the same bytes, writes and progress calls.
#include <gtest/gtest.h>

#include "extract_support.h"
#include "lib/crc16.h"
#include "lib/larc_encoder.h"
#include "lib/lh5_encoder.h"

namespace {

using extract_support::Archive;
using extract_support::Lib;
using extract_support::OpenAndList;
using lzhtools::Bytes;
using lzhtools::Member;

struct CrcCase {
    const char* name;
    Member member;
    uint16_t result;
};

host::Extraction ExtractOnly(const Member& m)
{
    host::Session s(Lib(), Archive({m}));
    OpenAndList(s);
    return s.Extract(0);
}

Member Stored(uint32_t size, uint8_t level, int tail = lzhtools::kTailCrcSystemExt)
{
    Member m = lzhtools::StoredMember("m.bin", extract_support::Random(size, size), level);
    m.tail = tail;
    return m;
}

// The packed byte at `at` with one bit changed; the header keeps the
// CRC-16 of the original bytes.
Member Flipped(Member m, size_t at)
{
    m.packed[at] ^= 0x10;
    return m;
}

Member WithCrc(Member m, uint16_t crc)
{
    m.crc = crc;
    return m;
}

// -lz5- of random bytes: the first flag byte says literal for the first
// code, and the byte after it is that literal.
Member Lz5OfRandom()
{
    Bytes data = extract_support::Random(3000, 7);
    Member m = lzhtools::PackedMember("-lz5-", "m.bin", lzhtools::EncodeLz5(data), data);
    EXPECT_EQ(m.packed[0] & 1, 1);
    EXPECT_EQ(m.packed[1], data[0]);
    return m;
}

Member Lh5OfText(uint8_t level)
{
    Bytes data = extract_support::Text(20000);
    return lzhtools::PackedMember("-lh5-", "m.txt", lzhtools::EncodeLh5(data, lzhtools::Lh5Options()), data, level);
}

class CrcCheck : public ::testing::TestWithParam<CrcCase> {};

TEST_P(CrcCheck, OnlyTheResultWordTellsAMismatch)
{
    const CrcCase& c = GetParam();
    host::Extraction x = ExtractOnly(c.member);
    EXPECT_EQ(x.resultWord, c.result);
    EXPECT_EQ(x.fault, c.result != 0 ? kFaultCrcMismatch : kFaultNone);
    EXPECT_EQ(x.bytes.size(), c.member.original.size());
    if (c.member.method == "-lh0-")
        EXPECT_EQ(x.bytes, c.member.packed) << "the stored bytes, changed or not";

    Member twin = WithCrc(c.member, lzhtools::Crc16(x.bytes.data(), x.bytes.size()));
    host::Extraction sound = ExtractOnly(twin);
    EXPECT_EQ(sound.resultWord, 0);
    EXPECT_EQ(x.bytes, sound.bytes);
    EXPECT_EQ(x.writeSizes, sound.writeSizes);
    EXPECT_EQ(x.percents, sound.percents);
}

INSTANTIATE_TEST_SUITE_P(
    Members, CrcCheck,
    ::testing::Values(CrcCase{"stored", Stored(5000, 1), 0},
                      CrcCase{"stored_flipped", Flipped(Stored(5000, 1), 1234), 1},
                      // The CRC-16 runs on across the writes of a member.
                      CrcCase{"stored_flipped_in_its_third_chunk", Flipped(Stored(20000, 1), 19999), 1},
                      CrcCase{"stored_level_0_flipped", Flipped(Stored(300, 0), 0), 1},
                      CrcCase{"stored_level_2_flipped", Flipped(Stored(300, 2), 299), 1},
                      CrcCase{"stored_tail_with_crc_only", Flipped(Stored(300, 0, lzhtools::kTailCrc), 5), 1},
                      // Level-0 tails of other systems: the CRC-16, the
                      // system byte and an area of their own.
                      CrcCase{"stored_level_0_tail_24", Stored(300, 0, 24), 0},
                      CrcCase{"stored_level_0_tail_38_flipped", Flipped(Stored(300, 0, 38), 7), 1},
                      CrcCase{"stored_level_0_tail_44_flipped", Flipped(Stored(300, 0, 44), 299), 1},
                      CrcCase{"stored_level_3_flipped", Flipped(Stored(300, 3), 0), 1},
                      // The tail that ends with the name carries no CRC-16.
                      CrcCase{"stored_tail_without_crc", Stored(300, 0, lzhtools::kTailNone), 0},
                      CrcCase{"stored_tail_without_crc_flipped", Flipped(Stored(300, 0, lzhtools::kTailNone), 5), 0},
                      CrcCase{"lz5_flipped_literal", Flipped(Lz5OfRandom(), 1), 1},
                      CrcCase{"lh5", Lh5OfText(1), 0},
                      CrcCase{"lh5_wrong_header_crc", WithCrc(Lh5OfText(1), 0x1234), 1},
                      CrcCase{"lh5_level_2_wrong_header_crc", WithCrc(Lh5OfText(2), 0x1234), 1},
                      CrcCase{"lh5_level_3_wrong_header_crc", WithCrc(Lh5OfText(3), 0x1234), 1},
                      CrcCase{"empty_member_wrong_header_crc", WithCrc(Stored(0, 1), 1), 1}),
    [](const ::testing::TestParamInfo<CrcCase>& info) { return std::string(info.param.name); });

// A member that stops short is result 1 whatever its CRC-16; the check
// does not turn it into 0 when the bytes written happen to match.
TEST(CrcCheck, AMemberCutShortStaysAFailure)
{
    Member m = Stored(10000, 1);
    m.crc = lzhtools::Crc16(m.packed.data(), 9000);
    lzhtools::Layout layout;
    Bytes bytes = Archive({m}, &layout);
    bytes.resize(layout.dataPos[0] + 9000);
    host::Session s(Lib(), bytes);
    OpenAndList(s);
    host::Extraction x = s.Extract(0);
    EXPECT_EQ(x.bytes.size(), 9000u);
    EXPECT_EQ(x.resultWord, 1);
    EXPECT_EQ(x.fault, kFaultCut);
}

}  // namespace
