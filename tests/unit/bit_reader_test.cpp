// The bit reader: most significant bit first, packed bytes read in runs of
// at most 8192, never past the member's packed bytes, zero bits after them.
#include <algorithm>
#include <random>
#include <utility>

#include <gtest/gtest.h>

#include "decoder_fixture.h"
#include "lib/bit_writer.h"

namespace {

using testing_decoder::Decoder;

TEST(BitReaderState, NoPackedBytesReadsNothingAndGivesZeroBits)
{
    Decoder d;
    d.StartBits({0xFF, 0xFF}, 0);
    EXPECT_EQ(d.inst.bits.bitBuf, 0);
    EXPECT_EQ(getbits(16, &d.inst.bits, &d.inst.link), 0);
    fillbuf(200, &d.inst.bits, &d.inst.link);
    EXPECT_EQ(getbits(9, &d.inst.bits, &d.inst.link), 0);
    EXPECT_EQ(d.input.reads, 0);
    EXPECT_EQ(d.inst.bits.readFault, 0);
}

TEST(BitReaderState, OnePackedByteFillsTheUpperHalfOnly)
{
    Decoder d;
    d.StartBits({0xA5, 0xFF, 0xFF}, 1);
    EXPECT_EQ(d.inst.bits.bitBuf, 0xA500);
    EXPECT_EQ(d.input.readSizes, std::vector<uint32_t>{1}) << "never a byte past the packed data";
    EXPECT_EQ(getbits(8, &d.inst.bits, &d.inst.link), 0xA5);
    EXPECT_EQ(getbits(16, &d.inst.bits, &d.inst.link), 0);
    EXPECT_EQ(d.input.reads, 1);
}

TEST(BitReaderState, SixteenBitsAfterStartAreTheFirstTwoBytesBigEndian)
{
    Decoder d;
    d.StartBits({0x12, 0x34, 0x56});
    EXPECT_EQ(d.input.reads, 1) << "the packed bytes in one read";
    EXPECT_EQ(getbits(16, &d.inst.bits, &d.inst.link), 0x1234);
    EXPECT_EQ(getbits(8, &d.inst.bits, &d.inst.link), 0x56);
    EXPECT_EQ(getbits(0, &d.inst.bits, &d.inst.link), 0) << "zero bits read nothing";
    EXPECT_EQ(getbits(16, &d.inst.bits, &d.inst.link), 0);
    EXPECT_EQ(d.input.reads, 1);
}

// Reads ask for min(8192, packed bytes left); a read that delivers fewer
// bytes is followed by another for the rest, and the bits are the same
// however the host splits them.
TEST(BitReaderState, ReadsAskForRunsAndShortReadsAreFollowedForTheRest)
{
    std::mt19937 rng(11);
    std::vector<uint8_t> bytes(20000 + 7);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(rng());
    const uint32_t packed = 20000;
    struct Case {
        const char* name;
        uint32_t maxDelivered;
        bool half;
        std::vector<uint32_t> firstAsks;
    };
    const Case cases[] = {
        {"whole", UINT32_MAX, false, {8192, 8192, 3616}},
        {"1 byte", 1, false, {8192, 8191, 8190}},
        {"3 bytes", 3, false, {8192, 8189, 8186}},
        {"half", UINT32_MAX, true, {8192, 4096, 2048}},
    };
    for (const Case& c : cases) {
        Decoder d;
        d.input.faults.maxDelivered = c.maxDelivered;
        d.input.faults.deliverHalf = c.half;
        d.StartBits(bytes, packed);
        for (uint32_t i = 0; i < packed; ++i)
            ASSERT_EQ(getbits(8, &d.inst.bits, &d.inst.link), bytes[i]) << c.name << ", byte " << i;
        EXPECT_EQ(getbits(16, &d.inst.bits, &d.inst.link), 0) << c.name;
        EXPECT_EQ(d.inst.bits.readFault, 0) << c.name;
        EXPECT_EQ(d.input.pos, packed) << c.name << ": never a byte past the packed data";
        ASSERT_GE(d.input.readSizes.size(), c.firstAsks.size()) << c.name;
        EXPECT_TRUE(std::equal(c.firstAsks.begin(), c.firstAsks.end(), d.input.readSizes.begin())) << c.name;
    }
}

TEST(BitReaderState, SingleBitsComeMostSignificantFirst)
{
    Decoder d;
    d.StartBits({0xB4, 0x01});   // 1011 0100 0000 0001
    const int expected[] = {1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    for (int bit : expected)
        EXPECT_EQ(getbits(1, &d.inst.bits, &d.inst.link), bit);
}

TEST(BitReaderState, FieldsOfEveryWidthReadBackAsWritten)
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
        ASSERT_EQ(getbits(static_cast<uint8_t>(width), &d.inst.bits, &d.inst.link), value);
    EXPECT_LE(d.input.reads, static_cast<int>(bytes.size()));
}

TEST(BitReaderState, LongSkipsAdvanceExactlyAndStopAtTheBudget)
{
    // 40 bits skipped at once land on byte 5; the budget of 7 bytes ends
    // the stream with zero bits although the input holds more.
    Decoder d;
    d.StartBits({0, 0, 0, 0, 0, 0xC3, 0x81, 0xFF, 0xFF, 0xFF}, 7);
    fillbuf(40, &d.inst.bits, &d.inst.link);
    EXPECT_EQ(d.inst.bits.bitBuf, 0xC381);
    fillbuf(255, &d.inst.bits, &d.inst.link);
    EXPECT_EQ(d.inst.bits.bitBuf, 0);
    EXPECT_EQ(d.input.readSizes, std::vector<uint32_t>{7});
    EXPECT_EQ(d.input.pos, 7u) << "never a byte past the member's packed data";
    EXPECT_EQ(d.inst.bits.readFault, 0);
}

// A read that fails or delivers nothing ends the packed data after the
// bytes delivered before it: the bits past them count as past the end, and
// the host is asked no more.
TEST(BitReaderState, AReadThatFailsOrDeliversNothingEndsThePackedData)
{
    std::vector<uint8_t> bytes(9000, 0xFF);
    {
        Decoder d;
        d.input.faults.failReadAtCall = 1;
        d.input.faults.maxDelivered = 3;
        d.StartBits(bytes);
        BitReader bits(&d.inst.bits, &d.inst.link);
        EXPECT_EQ(bits.Get(16), 0xFFFFu);
        EXPECT_EQ(bits.Get(8), 0xFFu);
        EXPECT_FALSE(bits.PastEnd()) << "the last delivered bit";
        EXPECT_EQ(bits.Get(16), 0u);
        EXPECT_TRUE(bits.PastEnd());
        bits.Store();
        EXPECT_NE(d.inst.bits.readFault, 0);
        EXPECT_EQ(d.inst.bits.packedLeft, 0u);
        EXPECT_EQ(d.input.reads, 2) << "no read after the failed one";
    }
    {
        Decoder d;
        d.StartBits({0x11}, 4);   // the header claims more than the stream holds
        BitReader bits(&d.inst.bits, &d.inst.link);
        EXPECT_EQ(bits.Get(8), 0x11u);
        EXPECT_FALSE(bits.PastEnd());
        bits.Drop(1);
        EXPECT_TRUE(bits.PastEnd());
        bits.Store();
        EXPECT_NE(d.inst.bits.readFault, 0);
        EXPECT_EQ(d.input.readSizes, (std::vector<uint32_t>{4, 3})) << "the rest asked once, then no more";
    }
}

// The reader knows when more bits have been consumed than the packed
// bytes hold: not while the 16 bits ahead reach past them, nor at the
// last packed bit, but at the first bit after it.
TEST(BitReaderState, CountsBitsConsumedPastThePackedBytes)
{
    for (uint32_t packed : {0u, 1u, 2u, 3u, 5u}) {
        for (uint32_t step : {1u, 3u, 7u, 16u}) {
            Decoder d;
            d.StartBits(std::vector<uint8_t>(packed + 4, 0xFF), packed);
            BitReader bits(&d.inst.bits, &d.inst.link);
            uint32_t consumed = 0;
            while (consumed + step <= 8 * packed) {
                bits.Drop(step);
                consumed += step;
                ASSERT_FALSE(bits.PastEnd()) << packed << " bytes, " << consumed << " bits";
            }
            bits.Skip(8 * packed - consumed);
            EXPECT_FALSE(bits.PastEnd()) << packed << " bytes, all consumed";
            EXPECT_EQ(bits.Peek16(), 0u);
            bits.Drop(1);
            EXPECT_TRUE(bits.PastEnd()) << packed << " bytes, one bit more";
            bits.Store();
            EXPECT_TRUE(BitReader(&d.inst.bits, &d.inst.link).PastEnd()) << "kept in the record";
        }
    }
}

}  // namespace
