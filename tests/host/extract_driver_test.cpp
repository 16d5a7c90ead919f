// VwDoSpecial before and around the copy: the request, the row lookup,
// positioning with the cached position, unreadable headers and methods
// outside the method table.
#include <gtest/gtest.h>

#include "extract_support.h"
#include "lib/lh5_encoder.h"
#include "lib/pack_methods.h"

namespace {

using extract_support::Archive;
using extract_support::Lib;
using extract_support::OpenAndList;
using lzhtools::Member;

constexpr uint32_t kAbortAnswer = 0x4D2;

// Rows 0 and 2 are stored, so their `packed` bytes are also the expected output. Row 1 is
// compressed, so its output has to be compared with the original text. The list is rebuilt from
// fixed arguments, and a second call therefore gives the same bytes to compare against.
std::vector<Member> ThreeMembers()
{
    return {lzhtools::StoredMember("a.txt", extract_support::Text(100, 1)),
            lzhtools::PackedMember("-lh5-", "b.txt", lzhtools::EncodeLh5(extract_support::Text(9000, 2)),
                                   extract_support::Text(9000, 2)),
            lzhtools::StoredMember("c.txt", extract_support::Text(300, 3))};
}

// The count runs over the whole session, so an expected value adds up all requests made so far.
size_t AbortCalls(const host::Session& s)
{
    return s.recorder.CallsOf(ZE_RTN_ABORT).size();
}

TEST(DoSpecial, NullRequestTouchesNothing)
{
    host::Session s(Lib(), Archive(ThreeMembers()));
    OpenAndList(s);
    s.recorder.abortAnswer = kAbortAnswer;
    // The value is neither 0 nor 1, so any store into the result word would show.
    uint16_t result = 0x7777;
    host::ProgressScript progress;
    // The counts are taken after listing, because opening and listing use the same stream.
    int readsBefore = s.archive.reads, seeksBefore = s.archive.seeks;
    uint32_t returned =
        s.filter.doSpecial(s.archive.stream(), nullptr, &host::ProgressScript::Routine, progress.User(), &result, 0, s.inst);
    EXPECT_EQ(returned, kAbortAnswer);
    EXPECT_EQ(result, 0x7777);
    EXPECT_EQ(AbortCalls(s), 1u);
    EXPECT_TRUE(progress.percents.empty());
    EXPECT_EQ(s.archive.reads, readsBefore);
    EXPECT_EQ(s.archive.seeks, seeksBefore);
}

// Being present in the archive is not enough for a row to be extracted: it must have been listed
// first.
TEST(DoSpecial, RowsNotListedAreNotExtracted)
{
    host::Session s(Lib(), Archive(ThreeMembers()));
    ASSERT_EQ(s.Open(), 0);
    s.recorder.breakAnswer = [](int) { return 1; };   // one row per call
    ASSERT_EQ(s.filter.streamRead(s.archive.stream(), s.inst), 0);
    s.recorder.abortAnswer = kAbortAnswer;
    // Rows 1 and 2 exist but were not listed, row 3 is past the last member, and 0xFFFFFFFF is the
    // row number at which row + 1 would wrap to 0.
    for (uint32_t row : {1u, 2u, 3u, 0xFFFFFFFFu}) {
        host::ProgressScript progress;
        host::Extraction x = s.Extract(row, &progress);
        EXPECT_EQ(x.resultWord, 1) << "row " << row;
        EXPECT_EQ(x.fault, kFaultNotListed) << "row " << row;
        EXPECT_EQ(x.returned, kAbortAnswer);
        EXPECT_TRUE(x.bytes.empty());
        EXPECT_TRUE(x.percents.empty());
    }
    // One abort call for each of the four refused rows.
    EXPECT_EQ(AbortCalls(s), 4u);
    // The refusals leave the session usable: the one listed row still extracts.
    EXPECT_EQ(s.Extract(0).bytes, ThreeMembers()[0].packed);
}

TEST(DoSpecial, RowsSkippedByARestoredSaveRecordAreNotExtracted)
{
    std::vector<uint8_t> bytes = Archive(ThreeMembers());
    uint8_t save[ZE_SAVE_RECORD_SIZE];
    {
        // This session exists only to produce the save record. The record is a plain byte array,
        // so it outlives the session.
        host::Session s(Lib(), bytes);
        ASSERT_EQ(s.Open(), 0);
        // Breaking at row 1 leaves rows 0 and 1 listed, and the saved state then points at row 2.
        s.recorder.breakAnswer = [](int row) { return row == 1 ? 1 : 0; };
        ASSERT_EQ(s.filter.streamRead(s.archive.stream(), s.inst), 0);
        s.filter.getData(save, s.inst);   // resumes at row 2
    }
    host::Session s(Lib(), bytes);
    ASSERT_EQ(s.Open(), 0);
    // The record goes in between opening and listing, so that the listing starts from the saved
    // row.
    s.filter.setData(save, s.inst);
    ASSERT_EQ(s.ListAll(), 0);
    ASSERT_EQ(s.Rows().size(), 1u);
    for (uint32_t row : {0u, 1u}) {
        host::Extraction x = s.Extract(row);
        EXPECT_EQ(x.resultWord, 1) << "row " << row;
        EXPECT_EQ(x.fault, kFaultNotListed) << "row " << row;
        EXPECT_TRUE(x.bytes.empty());
    }
    EXPECT_EQ(AbortCalls(s), 2u);
    // Row numbers count from the start of the archive, not of the listing: the only listed row
    // here is still number 2.
    host::Extraction x = s.Extract(2);
    EXPECT_EQ(x.resultWord, 0);
    EXPECT_EQ(x.bytes, ThreeMembers()[2].packed);
}

TEST(DoSpecial, AFailedSeekIsAFailedPositioning)
{
    host::Session s(Lib(), Archive(ThreeMembers()));
    OpenAndList(s);
    s.recorder.abortAnswer = kAbortAnswer;
    // Calls are counted from 0, so the number of seeks made so far is the index of the next one.
    s.archive.faults.failSeekAtCall = s.archive.seeks;
    host::Extraction x = s.Extract(0);
    EXPECT_EQ(x.resultWord, 1);
    EXPECT_EQ(x.fault, kFaultReadFault);
    EXPECT_EQ(x.returned, kAbortAnswer);
    EXPECT_TRUE(x.bytes.empty());
    EXPECT_EQ(AbortCalls(s), 1u);
    // Nothing cached from the failed seek: the next request seeks again.
    x = s.Extract(0);
    EXPECT_EQ(x.resultWord, 0);
    EXPECT_EQ(x.bytes, ThreeMembers()[0].packed);
}

TEST(DoSpecial, CachedPositionSavesTheSeekToTheNextMember)
{
    std::vector<Member> members = ThreeMembers();
    host::Session s(Lib(), Archive(members));
    OpenAndList(s);
    for (uint32_t row : {0u, 1u, 2u}) {
        int seeks = s.archive.seeks;
        host::Extraction x = s.Extract(row);
        EXPECT_EQ(x.resultWord, 0);
        // Row 0 needs one seek because listing left the stream elsewhere. Each later member starts
        // where the copy before it ended, so it needs none.
        EXPECT_EQ(s.archive.seeks - seeks, row == 0 ? 1 : 0) << "row " << row;
    }
    // After row 2 the cached position lies behind row 1, so using it without comparing it with the
    // requested row would give wrong data.
    EXPECT_EQ(s.Extract(1).bytes, extract_support::Text(9000, 2)) << "back to an earlier row";
}

TEST(DoSpecial, AnEarlierEndOfInputDoesNotEndTheNextCopy)
{
    // The first member's copy runs out of packed bytes at a chunk boundary
    // (an empty read); the second member then starts at the cached position.
    Member first = lzhtools::StoredMember("first", extract_support::Random(8192));
    // The header promises 8202 bytes and only 8192 are there. The first chunk is full, and the
    // read for the remaining 10 gets nothing.
    first.originalSize = 8192 + 10;
    Member second = lzhtools::StoredMember("second", extract_support::Text(50));
    host::Session s(Lib(), Archive({first, second}));
    OpenAndList(s);
    EXPECT_EQ(s.Extract(0).resultWord, 1);
    int seeks = s.archive.seeks;
    host::Extraction x = s.Extract(1);
    // Even the failed copy stopped exactly at the next header, so the cached position still holds.
    // An end-of-input state kept from the first copy would make this one fail.
    EXPECT_EQ(s.archive.seeks, seeks) << "no seek was needed";
    EXPECT_EQ(x.resultWord, 0);
    EXPECT_EQ(x.bytes, second.packed);
}

// A header that changed since it was listed is read again and refused:
// its method field no longer "-l", or a size byte changed, which its
// checksum (level 1) or header CRC (level 2) disproves.
TEST(DoSpecial, AnUnreadableHeaderGivesNoOutputAndNoProgress)
{
    const struct {
        uint8_t level;
        uint32_t at;      // the byte of the second header changed
        uint8_t flip;
    } cases[] = {{1, 3, 'l' ^ 'x'}, {1, 11, 0x01}, {2, 11, 0x01}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", byte " + std::to_string(c.at));
        std::vector<Member> members = ThreeMembers();
        members[1].level = c.level;
        lzhtools::Layout layout;
        host::Session s(Lib(), Archive(members, &layout));
        OpenAndList(s);
        s.archive.data[layout.headerPos[1] + c.at] ^= c.flip;
        host::Extraction x = s.Extract(1);
        EXPECT_EQ(x.resultWord, 1);
        EXPECT_EQ(x.fault, kFaultHeader);
        EXPECT_TRUE(x.writeSizes.empty());
        EXPECT_TRUE(x.percents.empty());
        EXPECT_EQ(AbortCalls(s), 0u);
    }
}

TEST(DoSpecial, MethodsOutsideTheTableAreNotExtracted)
{
    for (const char* method : {"-lh8-", "-lhd-", "-lh9-", "-lz7-"}) {
        std::vector<uint8_t> data = extract_support::Text(500);
        // Packed and original data are the same, so copying the member as if it were stored would
        // produce output and be noticed.
        Member m = lzhtools::PackedMember(method, "m.bin", data, data);
        host::Session s(Lib(), Archive({m, lzhtools::StoredMember("n", {1})}));
        OpenAndList(s);
        host::Extraction x = s.Extract(0);
        EXPECT_EQ(x.resultWord, 1) << method;
        EXPECT_EQ(x.fault, kFaultHeader) << method;
        EXPECT_EQ(x.returned, 0u);
        EXPECT_TRUE(x.writeSizes.empty()) << method;
        EXPECT_TRUE(x.percents.empty()) << method;
        // A refused member does not block the one after it.
        EXPECT_EQ(s.Extract(1).resultWord, 0) << method;
    }
}

// A write that reports failure fails the member even when it reports
// every byte accepted: result 1, the write fault, no write after it and
// no progress but the stored copy's final 100 after the write of its
// rest.  For every method, at its first write and at its last.
TEST(DoSpecial, AWriteThatReportsFailureFailsTheMemberOfEveryMethod)
{
    const std::vector<uint8_t> data = extract_support::Text(40000, 7);
    for (const lzhtools::PackMethod& method : lzhtools::PackMethods()) {
        SCOPED_TRACE(method.name);
        Member m = method.stored ? lzhtools::StoredMember("m", data)
                                 : lzhtools::PackedMember(method.name, "m", method.encode(data), data);
        m.method = method.name;
        host::Session s(Lib(), Archive({m}));
        OpenAndList(s);
        host::Extraction clean = s.Extract(0);
        ASSERT_EQ(clean.resultWord, 0);
        const int last = static_cast<int>(clean.writeSizes.size()) - 1;
        for (int failing : {0, last}) {
            host::StreamFaults faults;
            faults.failWriteAtCall = failing;
            host::Extraction x = s.Extract(0, nullptr, faults);
            const size_t finalCall = method.stored && failing == last ? 1 : 0;
            EXPECT_EQ(x.resultWord, 1) << "write " << failing;
            EXPECT_EQ(x.fault, kFaultWriteFailed) << "write " << failing;
            EXPECT_EQ(x.writeSizes.size(), static_cast<size_t>(failing + 1)) << "write " << failing;
            EXPECT_EQ(x.percents.size(), static_cast<size_t>(failing) + finalCall) << "write " << failing;
        }
    }
}

}  // namespace
