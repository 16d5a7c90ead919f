// The bit reader: most significant bit first, one host read per byte,
// never past the member's packed bytes, zero bits after them.
#include <random>
#include <utility>

#include <gtest/gtest.h>

#include "decoder_fixture.h"
#include "lib/bit_writer.h"

namespace {

using testing_decoder::Decoder;

TEST(BitReader, NoPackedBytesReadsNothingAndGivesZeroBits)
{
    Decoder d;
    d.StartBits({0xFF, 0xFF}, 0);
    EXPECT_EQ(d.inst.bitBuf, 0);
    EXPECT_EQ(getbits(16, &d.inst), 0);
    fillbuf(200, &d.inst);
    EXPECT_EQ(getbits(9, &d.inst), 0);
    EXPECT_EQ(d.input.reads, 0);
    EXPECT_EQ(d.inst.readFault, 0);
}

TEST(BitReader, OnePackedByteFillsTheUpperHalfOnly)
{
    Decoder d;
    d.StartBits({0xA5, 0xFF, 0xFF}, 1);
    EXPECT_EQ(d.inst.bitBuf, 0xA500);
    EXPECT_EQ(d.inst.bitCount, 0);
    EXPECT_EQ(d.inst.subBitBuf, 0);
    EXPECT_EQ(getbits(8, &d.inst), 0xA5);
    EXPECT_EQ(getbits(16, &d.inst), 0);
    EXPECT_EQ(d.input.reads, 1);
}

TEST(BitReader, SixteenBitsAfterStartAreTheFirstTwoBytesBigEndian)
{
    Decoder d;
    d.StartBits({0x12, 0x34, 0x56});
    EXPECT_EQ(d.input.reads, 2) << "one host read per byte";
    EXPECT_EQ(getbits(16, &d.inst), 0x1234);
    EXPECT_EQ(getbits(8, &d.inst), 0x56);
    EXPECT_EQ(getbits(0, &d.inst), 0) << "zero bits read nothing";
    EXPECT_EQ(getbits(16, &d.inst), 0);
    EXPECT_EQ(d.input.reads, 3);
}

TEST(BitReader, SingleBitsComeMostSignificantFirst)
{
    Decoder d;
    d.StartBits({0xB4, 0x01});   // 1011 0100 0000 0001
    const int expected[] = {1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    for (int bit : expected)
        EXPECT_EQ(getbits(1, &d.inst), bit);
}

TEST(BitReader, FieldsOfEveryWidthReadBackAsWritten)
{
    std::mt19937 rng(7);
    lzhtools::BitWriter w;
    std::vector<std::pair<uint32_t, int>> fields;
    for (int i = 0; i < 3000; ++i) {
        int width = static_cast<int>(rng() % 17);
        uint32_t value = width == 0 ? 0 : rng() & ((1u << width) - 1);
        fields.push_back({value, width});
        w.Put(value, width);
    }
    std::vector<uint8_t> bytes = w.Finish();
    Decoder d;
    d.StartBits(bytes);
    for (const auto& [value, width] : fields)
        ASSERT_EQ(getbits(static_cast<uint8_t>(width), &d.inst), value);
    EXPECT_LE(d.input.reads, static_cast<int>(bytes.size()));
}

TEST(BitReader, LongSkipsAdvanceExactlyAndStopAtTheBudget)
{
    // 40 bits skipped at once land on byte 5; the budget of 7 bytes ends
    // the stream with zero bits although the input holds more.
    Decoder d;
    d.StartBits({0, 0, 0, 0, 0, 0xC3, 0x81, 0xFF, 0xFF, 0xFF}, 7);
    fillbuf(40, &d.inst);
    EXPECT_EQ(d.inst.bitBuf, 0xC381);
    fillbuf(255, &d.inst);
    EXPECT_EQ(d.inst.bitBuf, 0);
    EXPECT_EQ(d.input.reads, 7);
    EXPECT_EQ(d.input.pos, 7u) << "never a byte past the member's packed data";
    EXPECT_EQ(d.inst.readFault, 0);
}

TEST(BitReader, AReadThatFailsOrDeliversNothingIsRemembered)
{
    {
        Decoder d;
        d.input.faults.failReadAtCall = 1;
        d.StartBits({0x11, 0x22, 0x33});
        EXPECT_EQ(d.inst.readFault, 1);
    }
    {
        Decoder d;
        d.StartBits({0x11}, 4);   // the header claims more than the stream holds
        getbits(16, &d.inst);
        EXPECT_EQ(d.inst.readFault, 1);
        EXPECT_EQ(d.input.reads, 4) << "reading goes on as before";
    }
}

// The reader knows when more bits have been consumed than the packed
// bytes hold: not while the 16 bits ahead reach past them, nor at the
// last packed bit, but at the first bit after it.
TEST(BitReader, CountsBitsConsumedPastThePackedBytes)
{
    for (uint32_t packed : {0u, 1u, 2u, 3u, 5u}) {
        for (uint32_t step : {1u, 3u, 7u, 16u}) {
            Decoder d;
            d.StartBits(std::vector<uint8_t>(packed + 4, 0xFF), packed);
            BitStream bits(&d.inst);
            uint32_t consumed = 0;
            while (consumed + step <= 8 * packed) {
                bits.drop(step);
                consumed += step;
                ASSERT_FALSE(bits.past_end()) << packed << " bytes, " << consumed << " bits";
            }
            bits.drop(8 * packed - consumed);
            EXPECT_FALSE(bits.past_end()) << packed << " bytes, all consumed";
            EXPECT_EQ(bits.peek16(), 0u);
            bits.drop(1);
            EXPECT_TRUE(bits.past_end()) << packed << " bytes, one bit more";
            bits.store();
            EXPECT_TRUE(BitStream(&d.inst).past_end()) << "kept in the record";
        }
    }
}

}  // namespace
