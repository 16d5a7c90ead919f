// The LArc methods through the decoding loop: the -lz5- initial window
// and its flag bytes, the -lz5- byte source bounded by the member's packed
// bytes and its codes across the end of a fetched run, -lzs- matches into
// the spaces of the pre-fill, and the smallest and largest match of each.
#include <gtest/gtest.h>

#include "bit_strings.h"
#include "decoder_fixture.h"
#include "vu_dov/decoders/lzh_init.h"

namespace {

using bitstrings::Bits;
using bitstrings::Field;

// An -lz5- match of `length` (3-18) bytes from ring position p.
std::vector<uint8_t> Lz5Match(uint32_t p, uint32_t length)
{
    return {static_cast<uint8_t>(p & 0xFF), static_cast<uint8_t>(((p >> 8) << 4) | (length - 3))};
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<uint8_t> Sequence(int from, int count, int step)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<uint8_t>(from + i * step));
    return out;
}

struct WindowCase {
    uint32_t p;
    uint32_t length;
    std::vector<uint8_t> bytes;
};

// A first code that copies from the initial window: it starts at window
// index (p + 18) AND 0xFFF.
TEST(Lz5, FirstMatchReadsTheInitialWindow)
{
    const WindowCase cases[] = {
        {13 * 0, 13, std::vector<uint8_t>(13, 0)},
        {13 * 1, 13, std::vector<uint8_t>(13, 1)},
        {13 * 200, 13, std::vector<uint8_t>(13, 200)},
        {13 * 255, 13, std::vector<uint8_t>(13, 255)},
        {0, 3, std::vector<uint8_t>(3, 0)},
        {13 * 7 + 11, 4, {7, 7, 8, 8}},
        {3346 - 18, 18, Sequence(0, 18, 1)},
        {3346 - 18 + 250, 12, Join({Sequence(250, 6, 1), Sequence(255, 6, -1)})},
        {3602 - 18 + 250, 12, Join({Sequence(5, 6, -1), std::vector<uint8_t>(6, 0)})},
        {3986 - 18 - 3, 6, {0, 0, 0, 0x20, 0x20, 0x20}},
        {4096 - 18, 18, std::vector<uint8_t>(18, 0)},  // indexes 0-17 hold 0, not spaces
    };
    for (const WindowCase& c : cases) {
        testing_decoder::Decoder d;
        std::vector<uint8_t> out = d.Decode(kMethodLz5, Join({{0x00}, Lz5Match(c.p, c.length)}), c.length);
        EXPECT_EQ(out, c.bytes) << "P = " << c.p;
        EXPECT_EQ(d.inst.member.fault, kFaultNone) << "P = " << c.p;
    }
}

TEST(Lz5, TheFirst18BytesOfTheWindowAreZero)
{
    // Three literals at indexes 0-2, then 15 bytes from index 5 on: the
    // match reads each byte before it writes over it.
    testing_decoder::Decoder d;
    std::vector<uint8_t> out = d.Decode(kMethodLz5, Join({{0x07, 'a', 'b', 'c'}, Lz5Match(4096 - 18 + 5, 15)}), 18);
    EXPECT_EQ(out, Join({{'a', 'b', 'c'}, std::vector<uint8_t>(15, 0)}));
}

TEST(Lz5, FlagBytesGroupEightCodes)
{
    // 0xFF: eight literals; 0x00: eight matches of 3 bytes from 0x41-runs
    // (value 0x41 sits at 18 + 13 * 0x41); then a new flag byte 0x01.
    std::vector<uint8_t> packedBytes = {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x00};
    for (int i = 0; i < 8; ++i) {
        std::vector<uint8_t> m = Lz5Match(13 * 0x41, 3);
        packedBytes.insert(packedBytes.end(), m.begin(), m.end());
    }
    packedBytes.push_back(0x01);
    packedBytes.push_back('z');
    testing_decoder::Decoder d;
    std::vector<uint8_t> out = d.Decode(kMethodLz5, packedBytes, 8 + 24 + 1);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcdefgh" + std::string(24, 'A') + "z");
    EXPECT_EQ(d.inst.member.fault, kFaultNone);
    EXPECT_EQ(d.inst.bits.packedLeft, 0u) << "every packed byte read, none more";
}

TEST(Lz5, SmallestAndLargestMatch)
{
    // 'x' lands on window index 0; P = 4078 names index 0.
    for (uint32_t length : {3u, 18u}) {
        testing_decoder::Decoder d;
        std::vector<uint8_t> out = d.Decode(kMethodLz5, Join({{0x01}, {'x'}, Lz5Match(4078, length)}), 1 + length);
        EXPECT_EQ(std::string(out.begin(), out.end()), std::string(1 + length, 'x'));
    }
}

TEST(Lz5, ReadsOnlyTheMembersPackedBytes)
{
    // Three literals, but the member's packed size ends after the second:
    // the third would need a byte past them, so the member ends before it
    // as damaged, and the bytes behind the member stay unread.
    testing_decoder::Decoder d;
    d.Member(kMethodLz5, {0xFF, 'a', 'b', 'c', 'd'}, 3);
    d.inst.hdr.packedSize = 3;
    DecodeMember(&d.inst);
    const std::vector<uint8_t>& out = d.output.written;
    EXPECT_EQ(out, (std::vector<uint8_t>{'a', 'b'}));
    EXPECT_EQ(d.inst.member.fault, kFaultPastPackedData);
    EXPECT_EQ(d.inst.bits.readFault, 0);
    EXPECT_NE(d.inst.member.fault, kFaultNone);
    EXPECT_EQ(d.percents.back(), 100u);
    EXPECT_EQ(d.input.pos, 3u);
}

TEST(Lz5, APackedByteTheHostDoesNotDeliverEndsThePackedData)
{
    // One byte per read; the third read fails: 'a' came, the literal 'b'
    // would need what did not, so the member stops after 'a' (result 1)
    // and the host is asked no more.
    testing_decoder::Decoder failing;
    failing.input.faults.maxDelivered = 1;
    failing.input.faults.failReadAtCall = 2;
    std::vector<uint8_t> out = failing.Decode(kMethodLz5, {0xFF, 'a', 'b', 'c'}, 3);
    EXPECT_EQ(out, (std::vector<uint8_t>{'a'}));
    EXPECT_EQ(failing.input.reads, 3);
    EXPECT_EQ(failing.inst.member.fault, kFaultReadFault);
    EXPECT_NE(failing.inst.member.fault, kFaultNone);
    EXPECT_EQ(failing.percents, std::vector<uint32_t>({100}));

    // Nothing delivered: not even the flag byte, so no code is written.
    testing_decoder::Decoder empty;
    empty.input.faults.maxDelivered = 0;
    out = empty.Decode(kMethodLz5, {0xFF, 'a', 'b', 'c'}, 2);
    EXPECT_TRUE(out.empty());
    EXPECT_NE(empty.inst.member.fault, kFaultNone);

    // The read of the byte after the last code fails: the member is whole.
    testing_decoder::Decoder ahead;
    ahead.input.faults.maxDelivered = 1;
    ahead.input.faults.failReadAtCall = 3;
    out = ahead.Decode(kMethodLz5, {0xFF, 'a', 'b', 'c'}, 2);
    EXPECT_EQ(out, (std::vector<uint8_t>{'a', 'b'}));
    EXPECT_NE(ahead.inst.bits.readFault, 0);
    EXPECT_EQ(ahead.inst.member.fault, kFaultNone);
}

TEST(Lz5, CodesAcrossTheEndOfAFetchedRun)
{
    // Packed bytes come in runs of 8192.  Groups of 13 bytes, a flag byte
    // and four literals and four matches in turn (0x55: a literal first,
    // 0xAA: a match first), in pairs after k groups of eight literals (k =
    // 1-26), put every byte of a pair last in the first run for some k:
    // a flag byte before a literal or a match, a literal, either byte of a
    // match.  Each match repeats the three bytes before it.
    for (uint32_t k = 1; k <= 26; ++k) {
        std::vector<uint8_t> packedBytes;
        std::vector<uint8_t> expected;
        auto literal = [&] {
            uint8_t value = static_cast<uint8_t>(expected.size() * 7 + 1);
            packedBytes.push_back(value);
            expected.push_back(value);
        };
        auto match = [&] {
            const uint32_t n = static_cast<uint32_t>(expected.size());
            std::vector<uint8_t> m = Lz5Match((n - 3 - 18) & 0xFFF, 3);
            packedBytes.insert(packedBytes.end(), m.begin(), m.end());
            for (uint32_t j = 0; j < 3; ++j)
                expected.push_back(expected[n - 3 + j]);
        };
        for (uint32_t group = 0; group < k; ++group) {
            packedBytes.push_back(0xFF);
            for (int i = 0; i < 8; ++i)
                literal();
        }
        while (packedBytes.size() < 8192 + 52) {
            for (uint8_t flags : {0x55, 0xAA}) {
                packedBytes.push_back(flags);
                for (int i = 0; i < 8; ++i)
                    ((flags >> i) & 1) != 0 ? literal() : match();
            }
        }
        testing_decoder::Decoder d;
        std::vector<uint8_t> out = d.Decode(kMethodLz5, packedBytes, static_cast<uint32_t>(expected.size()));
        EXPECT_EQ(out, expected) << k << " groups of literals first";
        EXPECT_EQ(d.inst.member.fault, kFaultNone) << k << " groups of literals first";
    }
}

std::string LzsLiteral(char c)
{
    return "1" + Field(static_cast<uint8_t>(c), 8);
}

// A match of L + 2 bytes (2-17) from ring position p.
std::string LzsMatch(uint32_t p, uint32_t length)
{
    return "0" + Field(p, 11) + Field(length - 2, 4);
}

TEST(Lzs, MatchesIntoThePrefillGiveSpaces)
{
    // 'q', then 5 bytes from window index 1 onwards (P = 2032), not yet written.
    testing_decoder::Decoder d;
    std::vector<uint8_t> out = d.Decode(kMethodLzs, Bits(LzsLiteral('q') + LzsMatch(2032, 5) + LzsLiteral('r')), 7);
    EXPECT_EQ(std::string(out.begin(), out.end()), "q     r");
    EXPECT_EQ(d.inst.member.fault, kFaultNone);
}

TEST(Lzs, SmallestAndLargestMatch)
{
    // 'x' lands on window index 0; P = 2031 names index 0.
    for (uint32_t length : {2u, 17u}) {
        testing_decoder::Decoder d;
        std::vector<uint8_t> out = d.Decode(kMethodLzs, Bits(LzsLiteral('x') + LzsMatch(2031, length)), 1 + length);
        EXPECT_EQ(std::string(out.begin(), out.end()), std::string(1 + length, 'x'));
        EXPECT_EQ(d.inst.member.fault, kFaultNone);
    }
}

TEST(Lzs, PositionsAreAbsoluteInTheRing)
{
    // After "abcd" at indexes 0-3, P = 2033 names index 2 wherever the
    // write position stands: "cd" twice.
    testing_decoder::Decoder d;
    std::vector<uint8_t> out = d.Decode(kMethodLzs,
                                        Bits(LzsLiteral('a') + LzsLiteral('b') + LzsLiteral('c') + LzsLiteral('d') +
                                             LzsMatch(2033, 2) + LzsMatch(2033, 2)),
                                        8);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcdcdcd");
}

}  // namespace
