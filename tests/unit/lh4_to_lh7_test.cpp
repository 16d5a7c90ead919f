// The -lh4-/-lh5- block decoder at the bit level: block headers with their
// three code descriptions, the codes, and the streams it refuses.
#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "decoder_fixture.h"
#include "lib/bit_writer.h"
#include "lib/huffman.h"
#include "vu_dov/decoders/lzh_init.h"
#include "vu_dov/decoders/lh4_to_lh7.h"
#include "vu_dov/decoders/make_table.h"

namespace {

using lzhtools::BitWriter;
using testing_decoder::Decoder;
using testing_decoder::OnBits;
using testing_decoder::ReadCode;
using testing_decoder::ReadPosition;

// A marker after the part under test shows how many bits it consumed.
constexpr uint16_t kMarker = 0xB5C3;

void FormALength(BitWriter& w, int len)
{
    if (len < 7) {
        w.Put(static_cast<uint32_t>(len), 3);
        return;
    }
    w.Put(7, 3);
    for (int i = 7; i < len; ++i)
        w.Put(1, 1);
    w.Put(0, 1);
}

// Form A with every length written out; the code-length code (zero-run
// field after the third length) gets a zero run of 0.
void FormA(BitWriter& w, int countBits, const std::vector<int>& lengths, bool zeroRunField)
{
    w.Put(static_cast<uint32_t>(lengths.size()), countBits);
    for (size_t i = 0; i < lengths.size(); ++i) {
        FormALength(w, lengths[i]);
        if (zeroRunField && i == 2)
            w.Put(0, 2);
    }
}

void SingleSymbol(BitWriter& w, int countBits, uint32_t symbol)
{
    w.Put(0, countBits);
    w.Put(symbol, countBits);
}

// A complete code-length code in which every one of the 19 symbols has a
// code: 13 of 4 bits, 6 of 5 bits.
const std::vector<uint8_t>& LengthCodeLengths()
{
    static const std::vector<uint8_t> lengths = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5};
    return lengths;
}

void PutLengthCode(BitWriter& w)
{
    const std::vector<uint8_t>& l = LengthCodeLengths();
    FormA(w, 5, std::vector<int>(l.begin(), l.end()), true);
}

void PutLengthSymbol(BitWriter& w, int k)
{
    static const std::vector<uint16_t> codes = lzhtools::CanonicalCodes(LengthCodeLengths());
    w.Put(codes[k], LengthCodeLengths()[k]);
}

// Form B of `charLengths` (510 entries), each zero as its own symbol 0.
void PutCharLengths(BitWriter& w, const std::vector<uint8_t>& charLengths)
{
    int n = 510;
    while (n > 0 && charLengths[n - 1] == 0)
        --n;
    w.Put(static_cast<uint32_t>(n), 9);
    for (int i = 0; i < n; ++i)
        PutLengthSymbol(w, charLengths[i] == 0 ? 0 : charLengths[i] + 2);
}

// A two-symbol character code: `a` is bit 0, `b` is bit 1.
std::vector<uint8_t> TwoSymbols(int a, int b)
{
    std::vector<uint8_t> lengths(510, 0);
    lengths[a] = 1;
    lengths[b] = 1;
    return lengths;
}

// Form A read from the record's bit stream; false when refused.
bool ReadPtLen(Decoder& d, int16_t symbols, uint8_t countBits, int16_t zeroRunAt)
{
    return OnBits(&d.inst,
                  [&](BitReader& bits) { return read_pt_len(bits, symbols, countBits, zeroRunAt, &d.inst.tables); });
}

Decoder& Started(Decoder& d, const BitWriter& w)
{
    BitWriter copy = w;
    copy.Put(kMarker, 16);
    d.Feed(copy.Finish());
    decode_start_st1(&d.inst.bits, &d.inst.link, &d.inst.tables, d.inst.member.dictBits);
    return d;
}

TEST(Lh4To7Blocks, AllSingleSymbolHeaderIsFiftyTwoBitsAndCodesTakeNoBits)
{
    BitWriter w;
    w.Put(3, 16);
    SingleSymbol(w, 5, 0);
    SingleSymbol(w, 9, 65);
    SingleSymbol(w, 4, 0);
    ASSERT_EQ(w.BitCount(), 52u);
    Decoder d;
    Started(d, w);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadCode<Lh4To7Codes>(&d.inst), 65);
    EXPECT_EQ(d.inst.bits.bitBuf, kMarker) << "the header took 52 bits, the codes none";
    EXPECT_EQ(d.inst.tables.blockCodesLeft, 0);
    EXPECT_EQ(d.inst.member.fault, kFaultNone);

    Decoder loop;
    BitWriter whole = w;
    EXPECT_EQ(loop.Decode(kMethodLh5, whole.Finish(), 3), std::vector<uint8_t>({65, 65, 65}));
    EXPECT_EQ(loop.inst.member.fault, kFaultNone);
}

TEST(Lh4To7Blocks, BlockSizeZeroHoldsSixtyFiveThousandFiveHundredThirtySixCodes)
{
    BitWriter w;
    for (uint32_t symbol : {65u, 66u}) {
        w.Put(0, 16);
        SingleSymbol(w, 5, 0);
        SingleSymbol(w, 9, symbol);
        SingleSymbol(w, 4, 0);
    }
    Decoder d;
    Started(d, w);
    for (int i = 0; i < 65536; ++i)
        ASSERT_EQ(ReadCode<Lh4To7Codes>(&d.inst), 65) << "code " << i;
    EXPECT_EQ(ReadCode<Lh4To7Codes>(&d.inst), 66) << "the next block starts after 65536 codes";
    EXPECT_EQ(d.inst.bits.bitBuf, kMarker);
}

TEST(Lh4To7Blocks, FormALengthsSevenAndSixteenTakeFourAndThirteenBits)
{
    BitWriter w;
    w.Put(2, 4);
    w.PutPattern("111 0");
    w.PutPattern("111 111111111 0");
    Decoder d;
    Started(d, w);
    EXPECT_TRUE(ReadPtLen(d, 14, 4, -1));
    EXPECT_EQ(d.inst.tables.posLen[0], 7);
    EXPECT_EQ(d.inst.tables.posLen[1], 16);
    for (int i = 2; i < 14; ++i)
        EXPECT_EQ(d.inst.tables.posLen[i], 0);
    EXPECT_EQ(d.inst.bits.bitBuf, kMarker) << "4 + 4 + 13 bits";
}

TEST(Lh4To7Blocks, FormACountsAboveTheSymbolsReadEveryLengthAndUseTheFirst)
{
    struct Case {
        int symbols, countBits, count;
        bool zeroRunField;
    };
    for (Case c : {Case{19, 5, 31, true}, Case{14, 4, 15, false}}) {
        // The first S lengths make the code 0 / 10 / 11; the lengths past
        // S are 7s, which would over-subscribe it if they took part.
        std::vector<int> lengths(c.count, 7);
        std::fill(lengths.begin(), lengths.begin() + c.symbols, 0);
        lengths[0] = 1;
        lengths[1] = 2;
        lengths[c.symbols - 1] = 2;
        BitWriter w;
        FormA(w, c.countBits, lengths, c.zeroRunField);
        Decoder d;
        Started(d, w);
        EXPECT_TRUE(ReadPtLen(d, static_cast<int16_t>(c.symbols), static_cast<uint8_t>(c.countBits),
                              c.zeroRunField ? 3 : -1))
            << c.symbols;
        EXPECT_EQ(d.inst.bits.bitBuf, kMarker) << "all " << c.count << " lengths consumed";
        EXPECT_EQ(TableValue(d.inst.tables.posTable[0]), 0u);
        EXPECT_EQ(TableValue(d.inst.tables.posTable[0x80]), 1u);
        EXPECT_EQ(TableValue(d.inst.tables.posTable[0xC0]), static_cast<uint32_t>(c.symbols - 1));
        EXPECT_EQ(d.inst.tables.posTableCode, c.symbols);
    }
}

TEST(Lh4To7Blocks, ZeroRunFieldFollowsTheThirdLengthOnly)
{
    const struct {
        uint32_t count;
        const char* bits;              // the lengths, with the zero-run field
        std::vector<uint8_t> lengths;  // posLen 0-6 afterwards
    } cases[] = {
        {1, "001", {1, 0, 0, 0, 0, 0, 0}},                          // no field
        {2, "001 001", {1, 1, 0, 0, 0, 0, 0}},                      // no field
        {3, "001 010 010 10", {1, 2, 2, 0, 0, 0, 0}},               // a field, even at the count's end
        {7, "010 010 010 11 010", {2, 2, 2, 0, 0, 0, 2}},           // a run of 3 counts toward n
    };
    for (const auto& c : cases) {
        BitWriter w;
        w.Put(c.count, 5);
        w.PutPattern(c.bits);
        Decoder d;
        Started(d, w);
        EXPECT_TRUE(ReadPtLen(d, 19, 5, 3));
        EXPECT_EQ(d.inst.bits.bitBuf, kMarker) << "count " << c.count;
        EXPECT_EQ(std::vector<uint8_t>(d.inst.tables.posLen, d.inst.tables.posLen + 7), c.lengths) << "count " << c.count;
    }
}

TEST(Lh4To7Blocks, CharacterZeroRunsOfCodeTwoAndCodeOne)
{
    // Code 2 with 0 extra bits stores 20 zeros, code 1 with 15 stores 18.
    BitWriter w;
    PutLengthCode(w);
    w.Put(41, 9);
    PutLengthSymbol(w, 2);
    w.Put(0, 9);
    PutLengthSymbol(w, 3);   // index 20: length 1
    PutLengthSymbol(w, 1);
    w.Put(15, 4);
    PutLengthSymbol(w, 3);   // index 39: length 1
    PutLengthSymbol(w, 0);   // index 40
    Decoder d;
    Started(d, w);
    ASSERT_TRUE(ReadPtLen(d, 19, 5, 3));
    ASSERT_TRUE(OnBits(&d.inst, [&](BitReader& bits) { return read_c_len(bits, &d.inst.tables); }));
    EXPECT_EQ(d.inst.bits.bitBuf, kMarker);
    for (int i = 0; i < 510; ++i)
        ASSERT_EQ(d.inst.tables.charLen[i], i == 20 || i == 39 ? 1 : 0) << "index " << i;
    EXPECT_EQ(TableValue(d.inst.tables.charTable[0]), 20u);
    EXPECT_EQ(TableValue(d.inst.tables.charTable[4095]), 39u);
}

TEST(Lh4To7Blocks, CharacterLengthsReadTheSameWhereverTheFetchedBytesEnd)
{
    // 510 lengths (ones of 9 and 10 bits, zeros alone and in runs of both
    // kinds) behind filler bytes that put the end of the first fetched run
    // (8192 bytes) anywhere in them, or before them: the reader must take
    // the same bits to the same lengths and table.
    std::vector<uint8_t> want(510, 0);
    const auto putHeader = [&want](BitWriter& w) {
        PutLengthCode(w);
        w.Put(510, 9);
        for (int i = 0; i < 510;) {
            if (i % 50 == 10) {
                PutLengthSymbol(w, 2);   // 20 + 5 zeros
                w.Put(5, 9);
                i += 25;
            } else if (i % 50 == 40) {
                PutLengthSymbol(w, 1);   // 3 + 2 zeros
                w.Put(2, 4);
                i += 5;
            } else if (i % 7 == 3) {
                PutLengthSymbol(w, 0);
                ++i;
            } else {
                want[i] = i < 256 ? 9 : 10;
                PutLengthSymbol(w, want[i] + 2);
                ++i;
            }
        }
    };
    BitWriter header;
    putHeader(header);
    const uint32_t headerBytes = static_cast<uint32_t>(header.Finish().size());
    ASSERT_GT(headerBytes, 100u);
    std::vector<uint16_t> wantTable;
    for (uint32_t inRun = 0; inRun <= headerBytes + 8; ++inRun) {
        const uint32_t filler = 8192 - inRun;
        BitWriter w;
        for (uint32_t i = 0; i < filler; ++i)
            w.Put(0xA5, 8);
        putHeader(w);
        Decoder d;
        Started(d, w);
        ASSERT_TRUE(OnBits(&d.inst, [&](BitReader& bits) {
            bits.Skip(filler * 8);
            return true;
        }));
        ASSERT_TRUE(ReadPtLen(d, 19, 5, 3));
        ASSERT_TRUE(OnBits(&d.inst, [&](BitReader& bits) { return read_c_len(bits, &d.inst.tables); }))
            << inRun << " header bytes in the first run";
        EXPECT_EQ(d.inst.bits.bitBuf, kMarker) << inRun << " header bytes in the first run";
        ASSERT_EQ(std::vector<uint8_t>(d.inst.tables.charLen, d.inst.tables.charLen + 510), want)
            << inRun << " header bytes in the first run";
        const std::vector<uint16_t> table(d.inst.tables.charTable, d.inst.tables.charTable + 4096);
        if (wantTable.empty())
            wantTable = table;
        ASSERT_EQ(table, wantTable) << inRun << " header bytes in the first run";
    }
}

TEST(Lh4To7Blocks, PositionSymbolsOneAndThirteen)
{
    // Block: characters 256 (bit 0) and 257 (bit 1), both matches;
    // positions: symbol 1 is bit 0, symbol 13 is bit 1.
    BitWriter w;
    w.Put(2, 16);
    PutLengthCode(w);
    PutCharLengths(w, TwoSymbols(256, 257));
    std::vector<int> pos(14, 0);
    pos[1] = 1;
    pos[13] = 1;
    FormA(w, 4, pos, false);
    w.PutPattern("0 0");                 // match, position 1 with no extra bits
    w.PutPattern("1 1 111111111111");    // match, position 4096 + 4095
    Decoder d;
    Started(d, w);
    EXPECT_EQ(ReadCode<Lh4To7Codes>(&d.inst), 256);
    EXPECT_EQ(ReadPosition<Lh4To7Codes>(&d.inst), 1);
    EXPECT_EQ(ReadCode<Lh4To7Codes>(&d.inst), 257);
    EXPECT_EQ(ReadPosition<Lh4To7Codes>(&d.inst), 8191);
    EXPECT_EQ(d.inst.bits.bitBuf, kMarker);
    EXPECT_EQ(d.inst.member.fault, kFaultNone);
}

// Two matches, codes 256 and 257, at positions `first` and `second`.
template <class Codes>
void ExpectMatchesAt(Decoder& d, uint32_t first, uint32_t second)
{
    EXPECT_EQ(ReadCode<Codes>(&d.inst), 256);
    EXPECT_EQ(ReadPosition<Codes>(&d.inst), first);
    EXPECT_EQ(ReadCode<Codes>(&d.inst), 257);
    EXPECT_EQ(ReadPosition<Codes>(&d.inst), second);
}

// -lh6-, -lh7- and -lhx-: a position code of dictBits + 1 symbols behind a
// 5-bit count, its last symbol the positions 2^(dictBits-1) to
// 2^dictBits - 1 (with its 2-bit code, one drop for -lh6-, 17 bits and two
// for -lh7-, 20 bits, 18 of them extra, for -lhx-).
TEST(Lh4To7Blocks, WideWindowsHaveDictBitsPlusOnePositionSymbolsBehindAFiveBitCount)
{
    for (int dictBits : {15, 16, 19}) {
        SCOPED_TRACE(dictBits);
        const int symbols = dictBits + 1;
        BitWriter w;
        w.Put(2, 16);
        PutLengthCode(w);
        PutCharLengths(w, TwoSymbols(256, 257));
        std::vector<int> pos(symbols, 0);
        pos[1] = 1;                // 0
        pos[2] = 2;                // 10
        pos[symbols - 1] = 2;      // 11
        FormA(w, 5, pos, false);
        w.PutPattern("0 0");       // match, position 1
        w.PutPattern("1 11");      // match, the last symbol, then its dictBits - 1 extra bits
        w.Put((1u << (dictBits - 1)) - 1, dictBits - 1);
        w.Put(kMarker, 16);
        Decoder d;
        d.Feed(w.Finish());
        d.inst.member.dictBits = static_cast<uint16_t>(dictBits);
        decode_start_st1(&d.inst.bits, &d.inst.link, &d.inst.tables, d.inst.member.dictBits);
        EXPECT_EQ(d.inst.tables.posCodeCount, symbols);
        if (dictBits > 16)
            ExpectMatchesAt<LhxCodes>(d, 1, (1u << dictBits) - 1);
        else
            ExpectMatchesAt<Lh4To7Codes>(d, 1, (1u << dictBits) - 1);
        EXPECT_EQ(d.inst.bits.bitBuf, kMarker);
        EXPECT_EQ(d.inst.member.fault, kFaultNone);
    }
}

TEST(Lh4To7Blocks, LongCodesWalkTheTreeInEveryCode)
{
    // Character 300 has a 16-bit code, position symbol 5 a 16-bit code;
    // both come out of the trees below the tables.
    std::vector<uint8_t> chars(510, 0);
    for (int s = 0; s <= 15; ++s)
        chars[s] = static_cast<uint8_t>(s + 1);
    chars[300] = 16;
    std::vector<int> pos(14, 0);
    for (int s = 0; s <= 4; ++s)
        pos[s] = s + 1;
    for (int s = 5; s <= 12; ++s)
        pos[s] = s + 1;
    pos[13] = 13;   // 1, 2, ..., 13, 13: complete
    BitWriter w;
    w.Put(2, 16);
    PutLengthCode(w);
    PutCharLengths(w, chars);
    FormA(w, 4, pos, false);
    w.PutPattern("1111111111111111");            // character 300
    w.PutPattern("1111111111111 111111111111");  // position symbol 13, 12 extra bits
    Decoder d;
    Started(d, w);
    EXPECT_EQ(ReadCode<Lh4To7Codes>(&d.inst), 300);
    EXPECT_EQ(ReadPosition<Lh4To7Codes>(&d.inst), 8191);
    EXPECT_EQ(d.inst.bits.bitBuf, kMarker);
    EXPECT_EQ(d.inst.member.fault, kFaultNone);
}

// The step the fast path takes for a position table entry, as
// Position() reads the entry: a symbol j below the code's count, with its
// code's bits and j - 1 extra bits, within the 20 bits that leave the next
// code's table index at hand (-lhx-: the 24 bits a refill leaves);
// anything else (a node, a code of more bits) goes to the slow path.
PositionStep StepOfEntry(uint16_t entry, uint32_t posCodes)
{
    const uint32_t j = TableValue(entry);
    const uint32_t codeBits = TableCodeLength(entry);
    const uint32_t totalBits = codeBits + (j == 0 ? 0 : j - 1);
    if (j >= posCodes || totalBits > (posCodes <= 17 ? 20u : 24u))
        return {0, 0, 0, 1};
    return {static_cast<uint8_t>(codeBits), static_cast<uint8_t>(31 - j), static_cast<uint8_t>(totalBits), 0};
}

TEST(Lh4To7Blocks, PositionStepsAgreeWithEveryEntryOfThePositionTable)
{
    const struct {
        const char* what;
        int dictBits;
        std::vector<int> pos;   // form A lengths; empty: the single symbol 3
        bool keep;              // a second block whose position lengths are all 0
    } cases[] = {
        {"complete", 13, {2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 7, 7}, false},
        {"incomplete", 13, {1, 0, 3}, false},
        {"longer than the table", 13, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13}, false},
        {"single symbol", 13, {}, false},
        {"kept", 13, {1, 2, 2}, true},
        {"-lh7-, a far position past the 20 bits", 16, {2, 2, 3, 3, 4, 4, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 6}, false},
        {"wide, extra bits past the refill", 19, {2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 0, 0, 0, 0, 8, 8}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int posCodes = c.dictBits > 13 ? c.dictBits + 1 : 14;
        const int countBits = c.dictBits > 13 ? 5 : 4;
        BitWriter w;
        for (int block = 0; block < (c.keep ? 2 : 1); ++block) {
            w.Put(1, 16);
            PutLengthCode(w);
            PutCharLengths(w, TwoSymbols('a', 'b'));
            if (c.pos.empty())
                SingleSymbol(w, countBits, 3);
            else
                FormA(w, countBits, block == 0 ? c.pos : std::vector<int>(c.pos.size(), 0), false);
            w.PutPattern("0");   // 'a'
        }
        Decoder d;
        d.Feed(w.Finish());
        d.inst.member.dictBits = static_cast<uint16_t>(c.dictBits);
        decode_start_st1(&d.inst.bits, &d.inst.link, &d.inst.tables, d.inst.member.dictBits);
        for (int block = 0; block < (c.keep ? 2 : 1); ++block) {
            ASSERT_TRUE(OnBits(&d.inst, [&](BitReader& bits) { return ReadBlockHeaderLh4(bits, &d.inst.tables); }));
            OnBits(&d.inst, [&](BitReader& bits) { bits.Drop(1); return true; });
        }
        for (int i = 0; i < 256; ++i) {
            const PositionStep want = StepOfEntry(d.inst.tables.posTable[i], static_cast<uint32_t>(posCodes));
            const PositionStep got = d.inst.tables.posSteps[i];
            ASSERT_EQ(std::vector<int>({got.codeBits, got.shift, got.totalBits, got.isNode}),
                      std::vector<int>({want.codeBits, want.shift, want.totalBits, want.isNode}))
                << "entry " << i;
        }
    }
}

TEST(Lh4To7Blocks, AnUnreachedEntryOfTheCodeLengthCodeReadsAsSymbolZeroWithItsLength)
{
    // An incomplete code-length code: symbol 0 (one zero length) is 00,
    // symbol 3 (length 1) is 01, and no code begins with 1.  Its entries
    // for 1x hold 0, which reads as symbol 0 and takes symbol 0's two bits.
    BitWriter w;
    w.Put(1, 16);
    FormA(w, 5, {2, 0, 0, 2}, true);
    w.Put(2, 9);
    w.PutPattern("01 10");   // character 0 of length 1, character 1 none
    SingleSymbol(w, 4, 0);
    w.PutPattern("0");       // character 0
    Decoder d;
    Started(d, w);
    EXPECT_EQ(ReadCode<Lh4To7Codes>(&d.inst), 0u);
    EXPECT_EQ(d.inst.tables.charLen[0], 1);
    EXPECT_EQ(d.inst.tables.charLen[1], 0);
    EXPECT_EQ(d.inst.bits.bitBuf, kMarker) << "the header took the bits it holds";
    EXPECT_EQ(d.inst.member.fault, kFaultNone);
}

// A damaged stream: it ends the member with result 1, the bytes decoded
// before it written, then the final progress call with 100.
struct DamagedCase {
    const char* what;
    std::function<void(BitWriter&)> block;
};

void SingleHeader(BitWriter& w, uint32_t lengthSymbol, uint32_t charSymbol, uint32_t posSymbol)
{
    w.Put(1, 16);
    SingleSymbol(w, 5, lengthSymbol);
    SingleSymbol(w, 9, charSymbol);
    SingleSymbol(w, 4, posSymbol);
}

class Lh4To7BlocksRefuses : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(Lh4To7BlocksRefuses, EndsTheMemberAsDamaged)
{
    // A sound block of three literals "xyz", then the damaged block.
    BitWriter w;
    w.Put(3, 16);
    PutLengthCode(w);
    std::vector<uint8_t> chars(510, 0);
    chars['x'] = 1;
    chars['y'] = 2;
    chars['z'] = 2;
    PutCharLengths(w, chars);
    SingleSymbol(w, 4, 0);
    w.PutPattern("0 10 11");
    GetParam().block(w);
    Decoder d;
    std::vector<uint8_t> out = d.Decode(kMethodLh5, w.Finish(), 100);
    EXPECT_EQ(std::string(out.begin(), out.end()), "xyz");
    EXPECT_EQ(d.inst.member.fault, kFaultRefusedTable);
    EXPECT_NE(d.inst.member.fault, kFaultNone);
    EXPECT_EQ(d.percents, std::vector<uint32_t>({100}));
}

INSTANTIATE_TEST_SUITE_P(
    OutOfLimits, Lh4To7BlocksRefuses,
    ::testing::Values(
        DamagedCase{"length_single_19", [](BitWriter& w) { SingleHeader(w, 19, 0, 0); }},
        DamagedCase{"length_single_31", [](BitWriter& w) { SingleHeader(w, 31, 0, 0); }},
        DamagedCase{"char_single_510", [](BitWriter& w) { SingleHeader(w, 0, 510, 0); }},
        DamagedCase{"char_single_511", [](BitWriter& w) { SingleHeader(w, 0, 511, 0); }},
        DamagedCase{"position_single_14", [](BitWriter& w) { SingleHeader(w, 0, 65, 14); }},
        DamagedCase{"position_single_15", [](BitWriter& w) { SingleHeader(w, 0, 65, 15); }},
        DamagedCase{"form_a_length_17",
                    [](BitWriter& w) {
                        w.Put(1, 16);
                        w.Put(1, 5);
                        w.PutPattern("111 1111111111 0");
                    }},
        DamagedCase{"form_a_thirteen_ones",
                    [](BitWriter& w) {
                        w.Put(1, 16);
                        SingleSymbol(w, 5, 0);
                        SingleSymbol(w, 9, 65);
                        w.Put(1, 4);
                        w.PutPattern("111 1111111111111");
                    }},
        DamagedCase{"over_subscribed_positions",
                    [](BitWriter& w) {
                        w.Put(1, 16);
                        SingleSymbol(w, 5, 0);
                        SingleSymbol(w, 9, 65);
                        FormA(w, 4, {1, 1, 1}, false);
                    }},
        DamagedCase{"character_count_511",
                    [](BitWriter& w) {
                        w.Put(1, 16);
                        PutLengthCode(w);
                        w.Put(511, 9);
                    }},
        DamagedCase{"zero_run_of_531",
                    [](BitWriter& w) {
                        w.Put(1, 16);
                        PutLengthCode(w);
                        w.Put(1, 9);
                        PutLengthSymbol(w, 2);
                        w.Put(511, 9);
                    }},
        DamagedCase{"zero_run_past_index_509",
                    [](BitWriter& w) {
                        w.Put(1, 16);
                        PutLengthCode(w);
                        w.Put(510, 9);
                        PutLengthSymbol(w, 2);
                        w.Put(480, 9);   // 500 zeros
                        PutLengthSymbol(w, 1);
                        w.Put(8, 4);     // 11 more: index 511
                    }},
        DamagedCase{"over_subscribed_characters",
                    [](BitWriter& w) {
                        w.Put(1, 16);
                        PutLengthCode(w);
                        w.Put(3, 9);
                        for (int i = 0; i < 3; ++i)
                            PutLengthSymbol(w, 3);
                    }},
        DamagedCase{"code_lengths_all_longer_than_the_table",
                    [](BitWriter& w) {
                        w.Put(1, 16);
                        FormA(w, 5, {9, 9}, false);
                    }}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.what); });

TEST(Lh4To7Blocks, FirstBlockWithNoCharacterCodeIsRefusedWhateverTheTableHolds)
{
    // An earlier member left a sound table of 'q' in charTable; this
    // member's first block describes its characters with lengths that are
    // all 0, which keeps the table: not this member's, so refused.
    Decoder d;
    BitWriter earlier;
    earlier.Put(1, 16);
    SingleSymbol(earlier, 5, 0);
    SingleSymbol(earlier, 9, 'q');
    SingleSymbol(earlier, 4, 0);
    ASSERT_EQ(d.Decode(kMethodLh5, earlier.Finish(), 1), std::vector<uint8_t>({'q'}));

    BitWriter w;
    w.Put(1, 16);
    PutLengthCode(w);
    w.Put(3, 9);
    for (int i = 0; i < 3; ++i)
        PutLengthSymbol(w, 0);
    SingleSymbol(w, 4, 0);
    EXPECT_TRUE(d.Decode(kMethodLh5, w.Finish(), 5).empty());
    EXPECT_EQ(d.inst.member.fault, kFaultRefusedTable);
    EXPECT_NE(d.inst.member.fault, kFaultNone);
    EXPECT_EQ(d.percents, std::vector<uint32_t>({100}));
}

// The block's position description is all zero lengths, so posTable keeps
// the block's code-length code; its symbols 14-18 would read as position
// nodes that no build made.  Literals decode; the first position refuses.
std::vector<uint8_t> KeptLengthCodeBlock(bool withMatch)
{
    BitWriter w;
    w.Put(2, 16);
    PutLengthCode(w);
    PutCharLengths(w, TwoSymbols('a', 256));
    FormA(w, 4, {0, 0, 0}, false);
    w.PutPattern(withMatch ? "0 1 00000000" : "0 0");
    return w.Finish();
}

TEST(Lh4To7Blocks, PositionsFromAKeptCodeLengthTableAreRefused)
{
    Decoder d;
    EXPECT_EQ(d.Decode(kMethodLh5, KeptLengthCodeBlock(false), 2), std::vector<uint8_t>({'a', 'a'}));
    EXPECT_EQ(d.inst.member.fault, kFaultNone) << "no position decoded, nothing refused";

    EXPECT_EQ(d.Decode(kMethodLh5, KeptLengthCodeBlock(true), 4), std::vector<uint8_t>({'a'}));
    EXPECT_EQ(d.inst.member.fault, kFaultRefusedCode);
    EXPECT_NE(d.inst.member.fault, kFaultNone);
}

TEST(Lh4To7Blocks, AKeptPositionTableOfTheSameMemberIsUsed)
{
    // Block 1: "ab" and a position code of symbols 0 and 1.  Block 2: an
    // empty code-length description, a single match code of length 3 and
    // an empty position description: the position table of block 1 stays
    // and serves; with block 2's lengths all 0 its lookups take no bits.
    BitWriter w;
    w.Put(2, 16);
    PutLengthCode(w);
    PutCharLengths(w, TwoSymbols('a', 'b'));
    FormA(w, 4, {1, 1}, false);
    w.PutPattern("0 1");
    w.Put(2, 16);
    FormA(w, 5, {0}, true);
    SingleSymbol(w, 9, 256);
    FormA(w, 4, {0}, false);
    w.PutPattern("1");   // position symbol 1: d = 1, a match two bytes back
    Decoder d;
    std::vector<uint8_t> out = d.Decode(kMethodLh5, w.Finish(), 8);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abababab");
    EXPECT_EQ(d.inst.member.fault, kFaultNone);
    EXPECT_EQ(d.inst.member.fault, kFaultNone);
}

}  // namespace

namespace {

TEST(Lh4To7Blocks, AWalkEndingAtAnUnreachedSlotIsRefused)
{
    // An incomplete character code: 'a' is 00, 'b' 01, character 300 is 1
    // and twelve 0 bits.  The bits 1, eleven 0s, then 1 walk from the table
    // to the unreached child slot, which holds 0: symbol 0, of length 0,
    // which no code of more than 12 bits can give.  Taking the rest of its
    // length, 0 - 12 bits, as any count would let the code run far past
    // the bits a code can take; the member is refused there.
    std::vector<uint8_t> chars(510, 0);
    chars['a'] = 2;
    chars['b'] = 2;
    chars[300] = 13;
    BitWriter w;
    w.Put(2, 16);
    PutLengthCode(w);
    PutCharLengths(w, chars);
    SingleSymbol(w, 4, 0);
    w.PutPattern("1000000000001");
    w.PutPattern(std::string(256 - 13, '0'));
    w.PutPattern("01");
    std::vector<uint8_t> packed = w.Finish();
    Decoder d;
    std::vector<uint8_t> out = d.Decode(kMethodLh5, packed, 2);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(d.inst.member.fault, kFaultRefusedCode);
    EXPECT_NE(d.inst.member.fault, kFaultNone);
    EXPECT_LE(d.input.pos, packed.size()) << "no read past the member";
}

}  // namespace
