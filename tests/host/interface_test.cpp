// The entry points of the routine table as a host reaches them: routine
// table per host version, information queries, output routine slots, user
// words, the save record and the buffers' lifecycle around opens.
#include <string.h>

#include <gtest/gtest.h>

#include "common/loaded_filter.h"
#include "instance/filter.h"
#include "harness/mem_stream.h"
#include "harness/recorder.h"

namespace {

using host::Filter;

Filter& Lib()
{
    return testlib::LoadedFilter();
}

// Marks a slot the filter did not write: it differs from null, so a slot that was left alone can
// be told from one that was cleared.
void* const kUntouched = reinterpret_cast<void*>(0x5A5A5A5A);

// One host version and the groups of slots that depend on it. A false flag means that the slots
// keep what the host had in them, not that they are null.
struct TableCase {
    uint32_t version;
    bool doSpecial;     // slot 18 holds VwDoSpecial
    bool clears19to21;
    bool clears22to31;
};

class RoutineTable : public ::testing::TestWithParam<TableCase> {};

// Every slot gets the marker before the call, so each of the 32 has to show one of three outcomes:
// a routine's address, null, or untouched.
TEST_P(RoutineTable, FillsExactlyTheSlotsOfTheVersion)
{
    const TableCase& c = GetParam();
    Filter& f = Lib();
    void* table[32];
    for (void*& slot : table)
        slot = kUntouched;
    // Garbage in the high half of the 16-bit version must not matter.
    EXPECT_EQ(f.getRtns(table, c.version | 0xABCD0000u), table);

    // The order is the contract here: the index of a name is the slot its routine must be in, so
    // "VwStreamSeek" at index 4 belongs in slot 4.
    const char* names[] = {"VwStreamOpen", "VwStreamSection", "VwStreamRead", "VwStreamTell",
                           "VwStreamSeek", "VwGetInfo", "VwGetData", "VwSetData", "VwLocalUp",
                           "VwLocalDown", "VwAllocProc", "VwFreeProc", "VwSetUser", "VwSetSoRtn",
                           "VwStreamClose"};
    for (int slot = 0; slot < 15; ++slot)
        EXPECT_EQ(table[slot], f.Symbol(names[slot])) << "slot " << slot;
    EXPECT_EQ(table[15], nullptr);
    EXPECT_EQ(table[16], nullptr);
    EXPECT_EQ(table[17], f.Symbol("VwStreamReadRecord"));
    EXPECT_EQ(table[18], c.doSpecial ? f.Symbol("VwDoSpecial") : kUntouched);
    for (int slot = 19; slot <= 21; ++slot)
        EXPECT_EQ(table[slot], c.clears19to21 ? nullptr : kUntouched) << "slot " << slot;
    for (int slot = 22; slot <= 31; ++slot)
        EXPECT_EQ(table[slot], c.clears22to31 ? nullptr : kUntouched) << "slot " << slot;
}

// The versions stand on both sides of each step: 18 and 19 for slot 18, 21 and 22 for slots 19 to
// 21, 28 and 29 for slots 22 to 31.
INSTANTIATE_TEST_SUITE_P(Versions, RoutineTable,
                         ::testing::Values(TableCase{18, false, false, false}, TableCase{19, true, false, false},
                                           TableCase{21, true, false, false}, TableCase{22, true, true, false},
                                           TableCase{28, true, true, false}, TableCase{29, true, true, true}));

TEST(GetInfo, AnswersEveryKnownTypeAndWritesNothingForOthers)
{
    Filter& f = Lib();
    struct Expect {
        uint32_t type;
        std::vector<uint8_t> bytes;
    };
    // The expected bytes have the low byte first: {0x24, 0x03} is 0x0324. Type 7 gives two 16-bit
    // values, 0x0715 and 0x0716, which are the ids 1813 and 1814 of the OverlayId test. Types 8
    // and 9 are in neither list of this test.
    const Expect known[] = {
        {1, {6, 0}},      {2, {0x24, 0x03}}, {3, {178, 0}}, {4, {0x90, 0x01}}, {5, {0xB8, 0x01}},
        {6, {2, 0}},      {7, {0x15, 0x07, 0x16, 0x07}},   {10, {0, 0}},      {11, {0, 0}},
        {12, {0x78, 0x56, 0x34, 0x12}},                    {13, {0, 0, 0, 0}},
    };
    for (const Expect& e : known) {
        uint8_t dest[32];
        memset(dest, 0xEE, sizeof dest);
        // The type counts by its low 16 bits, so 0x77770003 has to answer as type 3 does.
        EXPECT_EQ(f.getInfo(dest, e.type | 0x77770000u), 1u) << "type " << e.type;
        EXPECT_EQ(std::vector<uint8_t>(dest, dest + e.bytes.size()), e.bytes) << "type " << e.type;
        // The byte after the answer must still hold the fill, which pins the length as well as the
        // content.
        EXPECT_EQ(dest[e.bytes.size()], 0xEE) << "type " << e.type << " wrote too much";
    }
    for (uint32_t type : {0u, 14u, 0xFFFFu}) {
        uint8_t dest[32];
        memset(dest, 0xEE, sizeof dest);
        EXPECT_EQ(f.getInfo(dest, type), 0u) << "type " << type;
        for (uint8_t b : dest)
            ASSERT_EQ(b, 0xEE) << "type " << type;
    }
}

TEST(GetInfo, BuildDateAndTimeHaveTheirTextForms)
{
    Filter& f = Lib();
    char date[32], time[32];
    // The fill shows where writing stops: a date of 11 characters has its terminator at index 11,
    // so index 12 must keep 0x7F.
    memset(date, 0x7F, sizeof date);
    memset(time, 0x7F, sizeof time);
    ASSERT_EQ(f.getInfo(date, ZE_INFO_BUILD_DATE), 1u);
    ASSERT_EQ(f.getInfo(time, ZE_INFO_BUILD_TIME), 1u);
    ASSERT_EQ(strlen(date), 11u);
    ASSERT_EQ(strlen(time), 8u);
    EXPECT_EQ(date[12], 0x7F);
    EXPECT_EQ(time[9], 0x7F);
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // A name must start at a multiple of 3, or it straddles two months, as "anF" at index 1 does.
    // A name not found gives npos, which is itself divisible by 3, so the next check is needed
    // too.
    EXPECT_EQ(months.find(std::string(date, 3)) % 3, 0u) << date;
    EXPECT_NE(months.find(std::string(date, 3)), std::string::npos) << date;
    EXPECT_EQ(date[3], ' ');
    // A day below 10 is padded with a space, not a zero.
    EXPECT_TRUE(date[4] == ' ' || (date[4] >= '1' && date[4] <= '3')) << date;
    EXPECT_TRUE(isdigit(static_cast<unsigned char>(date[5])));
    EXPECT_EQ(date[6], ' ');
    for (int i = 7; i < 11; ++i)
        EXPECT_TRUE(isdigit(static_cast<unsigned char>(date[i]))) << date;
    for (int i : {0, 1, 3, 4, 6, 7})
        EXPECT_TRUE(isdigit(static_cast<unsigned char>(time[i]))) << time;
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
}

// The table is read as two records of 44 bytes, each a 16-bit id with the low byte first, a byte
// of 5, and a name from offset 3.
TEST(OverlayId, ListsBothFilterIds)
{
    const uint8_t* table = static_cast<const uint8_t*>(Lib().Symbol("VwOverlayId"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0] | table[1] << 8, 1813);
    EXPECT_EQ(table[2], 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(table + 3), "LZH Compress");
    EXPECT_EQ(table[44] | table[45] << 8, 1814);
    EXPECT_EQ(table[46], 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(table + 47), "Self-Extracting LZH");
    // The first name has 12 characters, so offset 15 is its terminator and the rest up to the
    // second record must be zero.
    for (int i = 3 + 12; i < 44; ++i)
        EXPECT_EQ(table[i], 0) << i;
}

// Gives each test an instance of its own from the shared filter. VwLocalUp is not called here, so
// a test that wants it calls it itself.
class Instance : public ::testing::Test {
protected:
    Filter& f = Lib();
    VwInstance* inst = nullptr;
    host::Recorder rec;

    void SetUp() override
    {
        inst = f.allocProc();
        ASSERT_NE(inst, nullptr);
    }
    void TearDown() override
    {
        // The close comes before the free because it still uses the instance. It also runs for
        // tests that opened nothing, hence the null stream.
        f.streamClose(nullptr, inst);
        f.freeProc(inst);
    }
};

TEST_F(Instance, LocalUpStoresItsValueAndLocalDownToo)
{
    uint32_t up = 0, down = 0;
    f.localUp(0xDEADBEEF, &up, inst);
    f.localDown(0x01020304, &down);
    EXPECT_EQ(up, 0xDEADBEEFu);
    EXPECT_EQ(down, 0x01020304u);
}

TEST_F(Instance, SetSoRtnIgnoresIdsOutsideTheTableAndNullRestoresTheDefault)
{
    uint32_t local;
    f.localUp(0, &local, inst);
    // Ids 0 and 119 (also with garbage above the 16-bit id) change nothing:
    // the section description then reaches no routine at all.
    rec.InstallOne(f, inst, 0);
    rec.InstallOne(f, inst, 119);
    rec.InstallOne(f, inst, 0x10000 + 119);
    f.streamSection(nullptr, inst);
    EXPECT_TRUE(rec.calls.empty());

    // A routine for 18 (section kind) is reached; replacing it by null
    // restores the silent default.
    rec.InstallOne(f, inst, ZE_RTN_SECTION_KIND);
    f.streamSection(nullptr, inst);
    ASSERT_EQ(rec.CallsOf(ZE_RTN_SECTION_KIND).size(), 1u);
    f.setSoRtn(ZE_RTN_SECTION_KIND, nullptr, inst);
    // Drops the call recorded above, so that the empty list below speaks only for the section call
    // that follows.
    rec.Clear();
    f.streamSection(nullptr, inst);
    EXPECT_TRUE(rec.calls.empty());
}

// A host that skips VwLocalUp and installs one routine: the others are
// the silent default already, and the section description reaches the
// one installed.
TEST_F(Instance, WithoutLocalUpTheRoutinesNotInstalledAreSilent)
{
    rec.InstallOne(f, inst, ZE_RTN_SECTION_KIND);
    f.streamSection(nullptr, inst);
    EXPECT_EQ(rec.CallsOf(ZE_RTN_SECTION_KIND).size(), 1u);
    // The total count shows that no other routine was recorded beside the expected one.
    EXPECT_EQ(rec.calls.size(), 1u);
}

TEST_F(Instance, SaveRecordRoundTrips)
{
    const uint8_t save[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    // Two bytes longer than the record, so that a write past its end shows in back[6].
    uint8_t back[8];
    memset(back, 0xEE, sizeof back);
    f.setData(save, inst);
    f.getData(back, inst);
    EXPECT_EQ(memcmp(save, back, 6), 0);
    EXPECT_EQ(back[6], 0xEE) << "the save record is 6 bytes";
}

TEST_F(Instance, CloseIsSafeAfterEveryKindOfFailedOpenAndTwice)
{
    uint32_t local;
    f.localUp(0, &local, inst);
    host::MemStream tiny({0x00});
    VwOpenInfo info{};
    // An unknown filter id (garbage above the 16-bit id included).
    EXPECT_EQ(f.streamOpen(tiny.stream(), 0, "x", &info, inst), ZE_OPEN_BAD_FILTER);
    f.streamClose(tiny.stream(), inst);
    f.streamClose(tiny.stream(), inst);
    // 1815 is the first number after the two ids in the overlay table. This open also follows two
    // closes on the same instance and must still give its normal answer.
    EXPECT_EQ(f.streamOpen(tiny.stream(), 0x10000 + 1815, "x", &info, inst), ZE_OPEN_BAD_FILTER);
    f.streamClose(tiny.stream(), inst);
}

}  // namespace
