// -lh3- blocks at the bit level: the
// single-code forms, the fixed position lengths with their 9-bit codes
// through the tree, the long length code, block size 0, kept tables, and
// the headers that end a member as damaged.
#include <gtest/gtest.h>

#include "bit_strings.h"
#include "decoder_fixture.h"
#include "vu_dov/decoders/lzh_init.h"
#include "vu_dov/decoders/bit_reader.h"
#include "vu_dov/decoders/lh3.h"
#include "vu_dov/decoders/make_table.h"

namespace {

using bitstrings::Bits;
using testing_decoder::ReadCode;
using testing_decoder::ReadPosition;
using bitstrings::Field;
using bitstrings::Repeat;

const char kTrailer[] = "1010 1100 1111 0001";
constexpr uint16_t kTrailerValue = 0xACF1;

// Character lengths of a block header: one entry per code 0-285, flag 0
// for a length of 0, else flag 1 and the length less one in 4 bits.
std::string CharLengths(const std::vector<std::pair<int, int>>& lengths)
{
    std::vector<int> len(286, 0);
    for (auto [code, l] : lengths)
        len[code] = l;
    std::string s;
    for (int l : len)
        s += l == 0 ? "0" : "1" + Field(l - 1, 4);
    return s;
}

std::string SingleChar(int code)
{
    return "10000 10000 10000" + Field(code, 9);
}

std::string PosLengths(const std::vector<std::pair<int, int>>& lengths)
{
    std::vector<int> len(128, 0);
    for (auto [code, l] : lengths)
        len[code] = l;
    std::string s = "1";
    for (int l : len)
        s += Field(l, 4);
    return s;
}

const char kFixedPositions[] = "0";

std::string SinglePos(int code)
{
    return "1 0001 0001 0001" + Field(code, 7);
}

std::string Block(int size, const std::string& chars, const std::string& positions)
{
    return Field(size, 16) + chars + positions;
}

// Two one-bit codes: 0 the literal 'b', 1 the match code 256 (length 3).
const std::string kLiteralOrMatch = CharLengths({{'b', 1}, {256, 1}});

std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(Lh3Blocks, SingleCodeFormsTakeNoBits)
{
    // 'a' alone, then code 285 alone: 8 bits 11111111 make it 540, a match
    // of 287 bytes from position 0 (fixed code 00 and six 0 bits).
    std::string bits = Block(1, SingleChar('a'), kFixedPositions) + Block(1, SingleChar(285), kFixedPositions) +
                       "11111111" + "00 000000";
    testing_decoder::Decoder d;
    std::vector<uint8_t> out = d.Decode(kMethodLh3, Bits(bits), 288);
    EXPECT_EQ(Text(out), std::string(288, 'a'));
    EXPECT_EQ(d.inst.member.fault, kFaultNone);
}

TEST(Lh3Blocks, SinglePositionCodeKeepsTheCharacterCode)
{
    struct Case {
        int code;
        const char* expected;
    };
    for (Case c : {Case{0, "bbbbb"}, Case{1, "b   b"}}) {
        // b, a match (1) whose position is code * 64 + 000000, then b again.
        std::string bits = Block(3, kLiteralOrMatch, SinglePos(c.code)) + "0" + "1 000000" + "0";
        testing_decoder::Decoder d;
        std::vector<uint8_t> out = d.Decode(kMethodLh3, Bits(bits), 5);
        EXPECT_EQ(Text(out), c.expected) << "position code " << c.code;
        EXPECT_EQ(d.inst.member.fault, kFaultNone);
    }
}

struct PositionBits {
    const char* bits;
    uint16_t value;
};

TEST(Lh3Blocks, FixedPositionLengthsWithNineBitCodes)
{
    const PositionBits cases[] = {
        {"00 000000", 0},            // code 0: 2 bits
        {"0100 000001", 65},         // code 1: 4 bits
        {"111001110 000101", 4997},  // code 78, the first 9-bit code
        {"111111111 111111", 8191},  // code 127, the last
    };
    for (const PositionBits& c : cases) {
        testing_decoder::Decoder d;
        d.Feed(Bits(Block(2, kLiteralOrMatch, kFixedPositions) + "1" + c.bits + kTrailer));
        decode_start_st0(&d.inst.bits, &d.inst.link, &d.inst.tables);
        ASSERT_EQ(ReadCode<Lh3Codes>(&d.inst), 256);
        EXPECT_EQ(ReadPosition<Lh3Codes>(&d.inst), c.value) << c.bits;
        EXPECT_EQ(getbits(16, &d.inst.bits, &d.inst.link), kTrailerValue) << c.bits << ": bits consumed";
        EXPECT_EQ(d.inst.member.fault, kFaultNone);
    }
}

TEST(Lh3Blocks, FixedTable1Lengths)
{
    testing_decoder::Decoder d;
    d.inst.tables.posCodeCount = 128;
    ready_made(1, &d.inst.tables);
    const int firstOfLength[] = {0, 1, 3, 6, 13, 31, 78, 128};
    const int length[] = {2, 4, 5, 6, 7, 8, 9};
    for (int run = 0; run < 7; ++run)
        for (int code = firstOfLength[run]; code < firstOfLength[run + 1]; ++code)
            EXPECT_EQ(d.inst.tables.posLen[code], length[run]) << "code " << code;
}

struct CodeBits {
    std::string bits;
    uint16_t code;
};

// The first code of a block with character lengths `chars`: each bit
// string decodes to its code and takes exactly its bits.
void ExpectFirstCodes(const std::string& chars, const std::vector<CodeBits>& cases)
{
    for (const CodeBits& c : cases) {
        testing_decoder::Decoder d;
        d.Feed(Bits(Block(1, chars, kFixedPositions) + c.bits + kTrailer));
        decode_start_st0(&d.inst.bits, &d.inst.link, &d.inst.tables);
        EXPECT_EQ(ReadCode<Lh3Codes>(&d.inst), c.code) << c.bits;
        EXPECT_EQ(getbits(16, &d.inst.bits, &d.inst.link), kTrailerValue) << c.bits << ": bits consumed";
    }
}

TEST(Lh3Blocks, LongLengthCodeTakesEightMoreBits)
{
    ExpectFirstCodes(CharLengths({{'b', 1}, {285, 1}}), {{"1 00000000", 285}, {"1 11111111", 540}, {"0", 'b'}});
}

TEST(Lh3Blocks, CodesLongerThanTheTableWalkTheTree)
{
    // Codes 0-14 of lengths 1 ... 15, codes 15 and 16 of length 16.
    std::vector<std::pair<int, int>> lengths;
    for (int code = 0; code < 15; ++code)
        lengths.push_back({code, code + 1});
    lengths.push_back({15, 16});
    lengths.push_back({16, 16});
    ExpectFirstCodes(CharLengths(lengths), {{"0", 0},
                                            {"111111111110", 11},
                                            {"1111111111110", 12},
                                            {"1111111111111110", 15},
                                            {"1111111111111111", 16}});
}

TEST(Lh3Blocks, BlockSizeZeroHolds65536Codes)
{
    std::string bits = Block(0, SingleChar('c'), kFixedPositions) + Block(1, SingleChar('d'), kFixedPositions);
    testing_decoder::Decoder d;
    std::vector<uint8_t> out = d.Decode(kMethodLh3, Bits(bits), 65537);
    ASSERT_EQ(out.size(), 65537u);
    EXPECT_EQ(Text(out), std::string(65536, 'c') + "d");
    EXPECT_EQ(d.inst.member.fault, kFaultNone);
}

TEST(Lh3Blocks, LengthsThatNameNoCodeKeepThePreviousTable)
{
    // Block 2 gives every character length 0 and no position lengths: the
    // tables of block 1 stay, and with no lengths left a code takes no bits.
    std::string bits = Block(1, CharLengths({{'a', 1}, {'b', 1}}), kFixedPositions) + "0" +
                       Block(3, CharLengths({}), PosLengths({})) + "1";
    testing_decoder::Decoder d;
    std::vector<uint8_t> out = d.Decode(kMethodLh3, Bits(bits), 4);
    EXPECT_EQ(Text(out), "abbb");
    EXPECT_EQ(d.inst.member.fault, kFaultNone);
}

TEST(Lh3Blocks, AMemberStartsWithABlockHeaderAfterAStopInsideABlock)
{
    testing_decoder::Decoder d;
    d.stopAtCall = 0;
    std::vector<uint8_t> stopped = d.Decode(kMethodLh3, Bits(Block(0, SingleChar('e'), kFixedPositions)), 20000);
    EXPECT_EQ(stopped.size(), 8192u);
    EXPECT_NE(d.inst.member.fault, kFaultNone);

    d.stopAtCall = -1;
    std::vector<uint8_t> next = d.Decode(kMethodLh3, Bits(Block(2, SingleChar('f'), kFixedPositions)), 2);
    EXPECT_EQ(Text(next), "ff");
    EXPECT_EQ(d.inst.member.fault, kFaultNone);
}

struct DamagedCase {
    const char* what;
    std::string bits;
    const char* before;  // the bytes decoded before the damage
    MemberFault fault;
};

TEST(Lh3Blocks, DamagedHeadersEndTheMember)
{
    std::string good = Block(1, SingleChar('a'), kFixedPositions);
    const DamagedCase cases[] = {
        {"single character code 286", good + Block(1, SingleChar(286), kFixedPositions), "a", kFaultRefusedTable},
        {"single character code 511", Block(1, SingleChar(511), kFixedPositions), "", kFaultRefusedTable},
        {"no character code in the first block", Block(1, CharLengths({}), kFixedPositions), "", kFaultRefusedTable},
        {"over-subscribed character lengths",
         good + Block(1, CharLengths({{'a', 1}, {'b', 1}, {'c', 1}}), kFixedPositions), "a", kFaultRefusedTable},
        {"no position code in the first block, then a match", Block(3, kLiteralOrMatch, PosLengths({})) + "0 0 1",
         "bb", kFaultRefusedCode},
        {"over-subscribed position lengths", Block(1, kLiteralOrMatch, PosLengths({{0, 1}, {1, 1}, {5, 1}})), "", kFaultRefusedTable},
    };
    for (const DamagedCase& c : cases) {
        testing_decoder::Decoder d;
        std::vector<uint8_t> out = d.Decode(kMethodLh3, Bits(c.bits + Repeat("1", 64)), 100);
        EXPECT_EQ(d.inst.member.fault, c.fault) << c.what;
        EXPECT_NE(d.inst.member.fault, kFaultNone) << c.what;
        EXPECT_EQ(Text(out), c.before) << c.what;
    }
}

TEST(Lh3Blocks, LiteralsNeedNoPositionCode)
{
    testing_decoder::Decoder d;
    std::vector<uint8_t> out = d.Decode(kMethodLh3, Bits(Block(3, kLiteralOrMatch, PosLengths({})) + "000"), 3);
    EXPECT_EQ(Text(out), "bbb");
    EXPECT_EQ(d.inst.member.fault, kFaultNone);
}

}  // namespace
