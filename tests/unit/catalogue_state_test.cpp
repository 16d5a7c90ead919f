// What opening and listing leave in the instance record: buffer handles
// and working pointers after every kind of return, the location table
// through pauses, replays and restored save records; and, on the listing's
// parts alone, the table's limit and how a walk of the rows ends.
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "harness/mem_stream.h"
#include "lib/archive_writer.h"
#include "vu_dov/catalogue/listing.h"
#include "vu_dov/interface/buffers.h"
#include "vu_dov/interface/exports.h"
#include "vu_dov/host_link/output_routines.h"

namespace {

using lzhtools::Bytes;

// Output routines of these tests: the row break answers `breakAnswer`,
// ends of the section and aborts are counted.
uint32_t breakAnswer = 0;
int sectionEnds = 0;
int aborts = 0;

// The listing asks this at a row break and pauses on a nonzero answer, so `breakAnswer` 1 gives
// one row per read and 0 runs to the end. Other break kinds are answered 0 whatever `breakAnswer`
// holds.
uint32_t BreakRoutine(uint32_t kind, uint32_t, uint32_t, uint32_t)
{
    if (kind == ZE_BREAK_END_OF_SECTION)
        ++sectionEnds;
    return kind == ZE_BREAK_ROW ? breakAnswer : 0;
}

uint32_t AbortRoutine(uint32_t, uint32_t, uint32_t)
{
    ++aborts;
    return 0;
}

// Runs the exported calls on one instance record over an in-memory stream, so that a test can look
// into `inst` between calls. The order is SetUp, Open, then any number of Reads; whatever a test
// leaves allocated goes with the close in TearDown.
class Catalogue : public ::testing::Test {
protected:
    VwInstance inst;
    host::MemStream stream;
    VwOpenInfo openInfo{};

    void SetUp() override
    {
        // Must come before the first call on the record: the tests read null handles and pointers
        // as "nothing allocated".
        memset(&inst, 0, sizeof inst);
        uint32_t local = 0;
        VwLocalUp(0, &local, &inst);
        VwSetSoRtn(ZE_RTN_BREAK, reinterpret_cast<void*>(&BreakRoutine), &inst);
        VwSetSoRtn(ZE_RTN_ABORT, reinterpret_cast<void*>(&AbortRoutine), &inst);
        // gtest builds a new fixture for each test, but these three live at namespace scope and
        // would carry over from the test before.
        breakAnswer = 0;
        sectionEnds = 0;
        aborts = 0;
    }
    // Also runs after a test that has closed the stream itself, so closing twice has to work, as
    // does closing after a refused open.
    void TearDown() override { VwStreamClose(nullptr, &inst); }

    VwStream* Stream() { return stream.stream(); }

    // Gives 0 on success; the tests below see -7 for a refused filter id and -2 when no
    // self-extracting header is found.
    int32_t Open(const Bytes& bytes, uint32_t filterId = ZE_FILTER_PLAIN)
    {
        stream.data = bytes;
        stream.pos = 0;
        return VwStreamOpen(Stream(), filterId, "a.lzh", &openInfo, &inst);
    }

    // 0 stands for both a pause and the end of the section, so tests tell them apart by `rowCount`
    // or `sectionEnds`; a malformed header gives 1.
    int32_t Read() { return VwStreamRead(Stream(), &inst); }

    // Every working pointer, as lock and unlock know them.
    bool WorkingPointersClear() const { return BuffersUnlocked(&inst); }
    // Samples one pointer from each group (I/O buffer, model, decoding tables) and does not prove
    // that all are set.
    bool WorkingPointersSet() const
    {
        return inst.link.ioBuffer != nullptr && inst.model.child != nullptr && inst.tables.posTable != nullptr;
    }
    bool HandlesClear() const
    {
        if (inst.listing.locTable != nullptr || inst.link.ioBufferHandle != nullptr)
            return false;
        for (void* h : inst.storage.decoderHandle)
            if (h != nullptr)
                return false;
        return true;
    }
    // A copy of the filled entries, not of the whole capacity, so it can be compared after later
    // reads have changed or moved the table.
    std::vector<uint32_t> Table() const { return std::vector<uint32_t>(inst.listing.locTable, inst.listing.locTable + inst.listing.locFilled); }
};

// Data sizes run 0 to 6 bytes and repeat, so members 0 and 7 are empty and the headers are not
// evenly spaced. `layout`, if given, receives the header positions that the location table is
// checked against.
Bytes Numbered(int count, lzhtools::Layout* layout = nullptr)
{
    lzhtools::Archive a;
    for (int i = 0; i < count; ++i)
        a.members.push_back(lzhtools::StoredMember("m" + std::to_string(i), Bytes(i % 7, 'x'), static_cast<uint8_t>(i % 3)));
    return lzhtools::WriteArchive(a, layout);
}

TEST_F(Catalogue, OpenLeavesBuffersAllocatedAndUnlocked)
{
    ASSERT_EQ(Open(Numbered(3)), 0);
    EXPECT_TRUE(WorkingPointersClear());
    EXPECT_NE(inst.link.ioBufferHandle, nullptr);
    EXPECT_NE(inst.listing.locTable, nullptr);
    // The starting capacity, from which the table doubles: 300 rows end at 512, row 200 alone at
    // 256.
    EXPECT_EQ(inst.listing.locCapacity, 64);
    EXPECT_EQ(inst.listing.locFilled, 0);
    EXPECT_EQ(inst.listing.rowCount, 0);
    EXPECT_EQ(inst.listing.sfxOffset, 0u);
    EXPECT_EQ(inst.listing.resumePos, 0u);
    EXPECT_EQ(inst.link.curPos, 0u);
    EXPECT_EQ(inst.listing.headerPos, 0u);
    EXPECT_EQ(inst.link.input, Stream());
}

TEST_F(Catalogue, RefusedFilterIdAllocatesNothing)
{
    EXPECT_EQ(Open(Numbered(3), 0), -7);
    EXPECT_TRUE(HandlesClear());
    EXPECT_TRUE(WorkingPointersClear());
    // The stream is recorded in the link even though the open was refused.
    EXPECT_EQ(inst.link.input, Stream());
}

TEST_F(Catalogue, NoSelfExtractingHeaderLeavesTheBuffersLocked)
{
    EXPECT_EQ(Open(Bytes(5000, 'Z'), ZE_FILTER_SFX), -2);
    EXPECT_TRUE(WorkingPointersSet());
    EXPECT_NE(inst.link.ioBufferHandle, nullptr);
    // Closes while the buffers are still locked: it has to clear the working pointers as well as
    // free the handles.
    VwStreamClose(nullptr, &inst);
    EXPECT_TRUE(HandlesClear());
    EXPECT_TRUE(WorkingPointersClear());
}

TEST_F(Catalogue, SelfExtractingOffsetIsWhereTheListingStarts)
{
    lzhtools::Archive a;
    a.stub = Bytes(777, 0);
    a.members.push_back(lzhtools::StoredMember("x", Bytes(3, 3)));
    ASSERT_EQ(Open(lzhtools::WriteArchive(a), ZE_FILTER_SFX), 0);
    EXPECT_EQ(inst.listing.sfxOffset, 777u);
    EXPECT_EQ(inst.listing.resumePos, 777u);
    EXPECT_EQ(inst.link.curPos, 777u);
    EXPECT_TRUE(WorkingPointersClear());
}

TEST_F(Catalogue, EveryListingReturnLeavesTheBuffersUnlocked)
{
    lzhtools::Archive bad;
    bad.members = {lzhtools::StoredMember("good", Bytes(2, 2)), lzhtools::StoredMember("bad", Bytes(2, 2))};
    // An unknown method name makes the second header malformed while the first still lists as a
    // row.
    bad.members[1].method = "-xx0-";
    ASSERT_EQ(Open(lzhtools::WriteArchive(bad)), 0);
    breakAnswer = 1;
    EXPECT_EQ(Read(), 0);   // paused at the first row
    EXPECT_TRUE(WorkingPointersClear());
    EXPECT_EQ(Read(), 1);   // malformed header
    EXPECT_TRUE(WorkingPointersClear());
    EXPECT_EQ(aborts, 1);

    // The next Open uses the same record, so the buffers of the first are released here.
    VwStreamClose(nullptr, &inst);
    ASSERT_EQ(Open(Numbered(2)), 0);
    breakAnswer = 0;
    EXPECT_EQ(Read(), 0);   // end of the section
    EXPECT_TRUE(WorkingPointersClear());
}

TEST_F(Catalogue, ReplayKeepsTheTableAndItsHighWaterMark)
{
    lzhtools::Layout layout;
    ASSERT_EQ(Open(Numbered(10, &layout)), 0);
    breakAnswer = 1;
    uint8_t afterRow2[6] = {};
    for (int row = 0; row < 10; ++row) {
        ASSERT_EQ(Read(), 0);
        EXPECT_EQ(inst.listing.rowCount, row + 1);
        EXPECT_EQ(inst.listing.locFilled, row + 1) << "the table grows by one entry per call";
        // Taken with three rows listed, so the record resumes at the fourth.
        if (row == 2)
            VwGetData(afterRow2, &inst);
    }
    std::vector<uint32_t> table = Table();
    EXPECT_EQ(table, layout.headerPos);

    breakAnswer = 0;
    // Sets the row count back from 10 to 3 but leaves the table filled. The seven rows listed
    // again must add no entries: `locFilled` stays 10 instead of reaching 17.
    VwSetData(afterRow2, &inst);
    EXPECT_EQ(inst.listing.rowCount, 3);
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(inst.listing.rowCount, 10);
    EXPECT_EQ(inst.listing.locFilled, 10);
    EXPECT_EQ(Table(), table);
    EXPECT_EQ(inst.listing.locCapacity, 64);
}

TEST_F(Catalogue, TableDoublesAsRowsGrow)
{
    lzhtools::Layout layout;
    ASSERT_EQ(Open(Numbered(300, &layout)), 0);
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(inst.listing.locFilled, 300);
    // 64 doubles to 128, 256 and 512, the first that holds 300.
    EXPECT_EQ(inst.listing.locCapacity, 512);
    EXPECT_EQ(Table(), layout.headerPos);
}

TEST_F(Catalogue, RestoredSaveRecordInAFreshOpenMarksTheSkippedRows)
{
    lzhtools::Layout layout;
    ASSERT_EQ(Open(Numbered(300, &layout)), 0);
    uint8_t save[6];
    uint32_t at = layout.headerPos[200];
    // The save record is six bytes: the header position in four, then the row count in two, both
    // low byte first.
    save[0] = static_cast<uint8_t>(at);
    save[1] = static_cast<uint8_t>(at >> 8);
    save[2] = static_cast<uint8_t>(at >> 16);
    save[3] = static_cast<uint8_t>(at >> 24);
    save[4] = 200;
    save[5] = 0;
    VwSetData(save, &inst);
    breakAnswer = 1;
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(inst.listing.locCapacity, 256) << "doubled until row 200 fits";
    // The 200 skipped rows plus the one just listed.
    EXPECT_EQ(inst.listing.locFilled, 201);
    for (int row = 0; row < 200; ++row)
        ASSERT_EQ(inst.listing.locTable[row], kLocEntryUnknown) << row;
    EXPECT_EQ(inst.listing.locTable[200], layout.headerPos[200]);

    // A pass from the start reaches the skipped rows and records them.
    memset(save, 0, sizeof save);
    // All zeros means position 0 and row 0, which is the first header because this archive has no
    // stub.
    VwSetData(save, &inst);
    breakAnswer = 0;
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(inst.listing.locFilled, 300);
    EXPECT_EQ(Table(), layout.headerPos);
}

// The location table needs nothing but the listing state: from none at
// all it grows to its limit, and there stops.
TEST(ListingParts, TableHoldsAtMost32768Entries)
{
    // No open has run: the table pointer is null and the capacity 0, so the first entry has to
    // allocate it.
    ListingState listing{};
    for (uint32_t row = 0; row < kLocMaxEntries; ++row)
        ASSERT_EQ(AddLocEntry(row * 10, &listing), 0) << row;
    EXPECT_EQ(listing.locCapacity, kLocMaxEntries);
    EXPECT_EQ(listing.rowCount, kLocMaxEntries);
    // Kept to show that a refused entry neither moves nor replaces the table.
    uint32_t* table = listing.locTable;
    EXPECT_EQ(AddLocEntry(1, &listing), 1);
    EXPECT_EQ(listing.locTable, table);
    EXPECT_EQ(listing.locCapacity, kLocMaxEntries);
    EXPECT_EQ(listing.rowCount, kLocMaxEntries);
    EXPECT_EQ(listing.locFilled, kLocMaxEntries);
    EXPECT_EQ(listing.locTable[kLocMaxEntries - 1], (kLocMaxEntries - 1) * 10u);

    // A row counted from a restored save record beyond the limit fails the
    // same way.
    listing.rowCount = 40000;
    // `rowCount` is already past the limit here, yet the call must fail without writing to the
    // table or changing either count.
    EXPECT_EQ(AddLocEntry(1, &listing), 1);
    EXPECT_EQ(listing.rowCount, 40000);
    EXPECT_EQ(listing.locFilled, kLocMaxEntries);
    // No close runs on a bare listing state, so the test frees the table itself.
    free(listing.locTable);
}

// A walk of the rows on the listing's parts alone (a host link with an I/O
// buffer of its own, the listing state, a header): where it stops, what it
// recorded, and the one call that ends it.
TEST(ListingParts, WalkEndsAsItsOutcomeSays)
{
    lzhtools::Archive bad;
    bad.members = {lzhtools::StoredMember("good", Bytes(2, 2)), lzhtools::StoredMember("bad", Bytes(2, 2))};
    bad.members[1].method = "-xx0-";
    struct Case {
        const char* what;
        Bytes archive;
        uint32_t answer;
        ListingOutcome outcome;
        uint16_t rows;
        int32_t returned;
        int sectionEnds;
        int aborts;
    };
    // In the malformed case one row is counted, since the bad header fails before it becomes a
    // row. A pause returns the same value as a full listing but calls neither ending routine.
    const Case cases[] = {
        {"every row", Numbered(3), 0, kListingEnded, 3, ZE_READ_OK, 1, 0},
        {"paused at the first row", Numbered(3), 1, kListingPaused, 1, ZE_READ_OK, 0, 0},
        {"malformed second header", lzhtools::WriteArchive(bad), 0, kListingFailed, 1, ZE_READ_FAILED, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::MemStream stream;
        stream.data = c.archive;
        std::vector<uint8_t> ioBuffer(kIoBufferSize);
        HostLink link{};
        // Fills every slot first, so that a routine the test does not supply is still callable;
        // the two that count are then put over their slots.
        for (SoRtn& routine : link.soRtn)
            routine = reinterpret_cast<SoRtn>(&SODummy);
        link.soRtn[SoSlotOfId(ZE_RTN_BREAK)] = reinterpret_cast<SoRtn>(&BreakRoutine);
        link.soRtn[SoSlotOfId(ZE_RTN_ABORT)] = reinterpret_cast<SoRtn>(&AbortRoutine);
        // The vector owns this buffer, and no handle is set in the link.
        link.ioBuffer = ioBuffer.data();
        link.input = stream.stream();
        ListingState listing{};
        LzhHeader hdr{};
        breakAnswer = c.answer;
        sectionEnds = 0;
        aborts = 0;

        EXPECT_EQ(ReadRows(stream.stream(), &link, &listing, &hdr), c.outcome);
        EXPECT_EQ(listing.rowCount, c.rows);
        EXPECT_EQ(listing.locFilled, c.rows);
        EXPECT_EQ(listing.locTable[0], 0u);
        EXPECT_EQ(sectionEnds + aborts, 0) << "the walk leaves its last call to EndRows";
        // Turns the outcome into the read's return value and makes the closing call: end of
        // section when ended, abort when failed, none when paused.
        EXPECT_EQ(EndRows(&link, c.outcome), c.returned);
        EXPECT_EQ(sectionEnds, c.sectionEnds);
        EXPECT_EQ(aborts, c.aborts);
        free(listing.locTable);
    }
}

}  // namespace
