// The stream adapters translate the host's status and nothing more.
#include <gtest/gtest.h>

#include "harness/mem_stream.h"
#include "vu_dov/host_link/host_stream.h"

namespace {

TEST(BlockRead, ReportsShortReadsAsTheHostDeliversThem)
{
    host::MemStream m({1, 2, 3, 4, 5});
    m.faults.maxDelivered = 2;
    uint8_t buf[8] = {};
    uint16_t got = 0xFFFF;
    EXPECT_EQ(VwBlockRead(m.stream(), buf, 4, &got), 0);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(m.reads, 1) << "no retry";
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[1], 2);
}

TEST(BlockRead, FailureIsMinusOneAndTheCountIsStillStored)
{
    host::MemStream m({1, 2, 3});
    m.faults.failReadAtCall = 0;
    uint8_t buf[4];
    uint16_t got = 0xFFFF;
    EXPECT_EQ(VwBlockRead(m.stream(), buf, 3, &got), -1);
    EXPECT_EQ(got, 0);
}

TEST(BlockRead, DeliveredCountIsCutToSixteenBits)
{
    host::MemStream m({9});
    m.faults.deliveredBias = 0x10000;  // the host reports 0x10001
    uint8_t buf[4];
    uint16_t got = 0;
    EXPECT_EQ(VwBlockRead(m.stream(), buf, 1, &got), 0);
    EXPECT_EQ(got, 1);
}

// A claim beyond the count asked for is the count: no caller looks past
// the buffer it gave.
TEST(BlockRead, AClaimBeyondTheRequestIsTheRequest)
{
    host::MemStream m({9, 8, 7});
    m.faults.deliveredBias = 5;  // the host reports 7 for 2
    uint8_t buf[8];
    uint16_t got = 0;
    EXPECT_EQ(VwBlockRead(m.stream(), buf, 2, &got), 0);
    EXPECT_EQ(got, 2);
}

TEST(BlockSeekTell, TranslateStatus)
{
    host::MemStream m(std::vector<uint8_t>(100));
    VwStream* s = m.stream();
    EXPECT_EQ(VwBlockSeek(s, 40, 0), 0);
    EXPECT_EQ(VwBlockTell(s), 40u);
    EXPECT_EQ(VwBlockSeek(s, -10, 1), 0);
    EXPECT_EQ(VwBlockTell(s), 30u);
    m.faults.failSeeks = true;
    m.faults.failTells = true;
    EXPECT_EQ(VwBlockSeek(s, 0, 0), -1);
    EXPECT_EQ(VwBlockTell(s), 0xFFFFFFFFu);
}

}  // namespace
