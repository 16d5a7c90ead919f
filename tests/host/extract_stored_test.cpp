// The stored copy of -lh0- and -lz4- members through VwDoSpecial: chunks
// of 8192 bytes, progress before each full chunk is counted and 100 at the
// end, and a copy that never leaves its member.
#include <gtest/gtest.h>

#include "extract_support.h"

namespace {

using extract_support::Archive;
using extract_support::Lib;
using extract_support::OpenAndList;
using lzhtools::Member;

// One expected run of the copy. `writes` holds the size of each output call in order, and `result`
// is the result word: 0 for a whole member, 1 for a cut or stopped one.
struct CopyCase {
    const char* name;
    uint32_t size;
    int32_t present = -1;        // data bytes in the archive stream; -1 all
    // Counted from 0, so 1 means the second progress call. A stop gives result 1 even when the
    // last byte has already been written, as in `stop_at_the_last_chunk`.
    int stopAt = -1;             // progress call that asks to stop
    std::vector<uint32_t> writes;
    // Each value is computed from the bytes counted before the current chunk. For 20000 bytes the
    // first chunk reports 0, the second 8192 * 100 / 20000 = 40 rounded down, the rest of 3616
    // bytes reports nothing itself, and the closing 100 follows.
    std::vector<uint32_t> percents;
    uint16_t result;
};

class StoredCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(StoredCopy, ChunksProgressAndResult)
{
    const CopyCase& c = GetParam();
    std::vector<uint8_t> data = extract_support::Random(c.size, c.size);
    for (const char* method : {"-lh0-", "-lz4-"}) {
        Member m = lzhtools::StoredMember("m.bin", data);
        // Only the method name differs between the two passes, so both methods must give identical
        // writes, percentages and results.
        m.method = method;
        lzhtools::Layout layout;
        std::vector<uint8_t> bytes = Archive({m}, &layout);
        // Cuts the stream `present` bytes into the member's data while the header keeps its full
        // size. With 9000 of 10000 bytes, one chunk of 8192 and 808 bytes of the rest remain.
        if (c.present >= 0)
            bytes.resize(layout.dataPos[0] + c.present);
        host::Session s(Lib(), bytes);
        OpenAndList(s);
        host::ProgressScript progress;
        progress.stopAtCall = c.stopAt;
        host::Extraction x = s.Extract(0, &progress);
        SCOPED_TRACE(method);
        EXPECT_EQ(x.writeSizes, c.writes);
        EXPECT_EQ(x.percents, c.percents);
        EXPECT_EQ(x.resultWord, c.result);
        size_t written = x.bytes.size();
        // The comparison below walks `data` for as many bytes as were written, so a longer output
        // must end the test here.
        ASSERT_LE(written, data.size());
        EXPECT_TRUE(std::equal(x.bytes.begin(), x.bytes.end(), data.begin()));
    }
}

// A short read matters differently by place. Inside a full chunk (5000 of 8192) the bytes are
// written but no progress call follows, not even the 100. In the rest, or at a chunk boundary, the
// 100 is still sent and only the result word tells of the cut. A stop also still ends with 100.
INSTANTIATE_TEST_SUITE_P(
    Sizes, StoredCopy,
    ::testing::Values(CopyCase{"empty", 0, -1, -1, {}, {100}, 0},
                      CopyCase{"one_chunk", 8192, -1, -1, {8192}, {0, 100}, 0},
                      CopyCase{"chunk_and_a_byte", 8193, -1, -1, {8192, 1}, {0, 100}, 0},
                      CopyCase{"two_chunks", 16384, -1, -1, {8192, 8192}, {0, 50, 100}, 0},
                      CopyCase{"two_chunks_and_rest", 20000, -1, -1, {8192, 8192, 3616}, {0, 40, 100}, 0},
                      CopyCase{"stream_ends_in_the_rest", 10000, 9000, -1, {8192, 808}, {0, 100}, 1},
                      CopyCase{"stream_ends_at_a_chunk", 16384, 8192, -1, {8192}, {0, 100}, 1},
                      CopyCase{"stream_ends_in_a_chunk", 10000, 5000, -1, {5000}, {}, 1},
                      CopyCase{"stop_at_the_first_call", 20000, -1, 0, {8192}, {0, 100}, 1},
                      CopyCase{"stop_when_one_chunk_is_all", 8192, -1, 0, {8192}, {0, 100}, 1},
                      CopyCase{"stop_at_the_last_chunk", 16384, -1, 1, {8192, 8192}, {0, 50, 100}, 1}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

TEST(StoredCopy, EmptyMemberTwiceInARow)
{
    host::Session s(Lib(), Archive({lzhtools::StoredMember("a", {}), lzhtools::StoredMember("b", {1, 2, 3})}));
    OpenAndList(s);
    // The second pass asks for the same row again, after a copy that moved no data. It must again
    // report a single 100, with no empty write.
    for (int i = 0; i < 2; ++i) {
        host::Extraction x = s.Extract(0);
        EXPECT_EQ(x.resultWord, 0);
        EXPECT_TRUE(x.writeSizes.empty());
        EXPECT_EQ(x.percents, std::vector<uint32_t>({100}));
    }
    EXPECT_EQ(s.Extract(1).bytes, std::vector<uint8_t>({1, 2, 3}));
}

TEST(StoredCopy, AShortWriteFailsTheMember)
{
    std::vector<uint8_t> data = extract_support::Random(20000);
    host::Session s(Lib(), Archive({lzhtools::StoredMember("m", data)}));
    OpenAndList(s);
    host::StreamFaults faults;
    // The first write takes only 100 of its 8192 bytes.
    faults.shortWriteAtCall = 0;
    faults.writeAccepts = 100;
    host::Extraction x = s.Extract(0, nullptr, faults);
    EXPECT_EQ(x.resultWord, 1);
    EXPECT_EQ(x.fault, kFaultOutputShort);
    // The size recorded is the one asked for, not the 100 bytes accepted, and no second write is
    // tried.
    EXPECT_EQ(x.writeSizes, std::vector<uint32_t>({8192}));
    EXPECT_TRUE(x.percents.empty()) << "at once, no progress call";

    // Writes 0 and 1 are the full chunks, and write 2 carries the remaining 3616 bytes. Unlike a
    // short full chunk, a short rest still gets the closing 100.
    faults.shortWriteAtCall = 2;   // the write of the rest
    x = s.Extract(0, nullptr, faults);
    EXPECT_EQ(x.resultWord, 1);
    EXPECT_EQ(x.fault, kFaultOutputShort);
    EXPECT_EQ(x.percents, std::vector<uint32_t>({0, 40, 100}));
}

// A header whose original size claims more than its packed bytes: the copy
// ends at the member's end, with no byte of the next member.
TEST(StoredCopy, StaysInsideItsMember)
{
    // The first case is cut inside the rest: 60 of 100 bytes. The second is cut at a chunk
    // boundary: 8192 bytes come out, the other 100 are missing, and no empty write is made for
    // them.
    const struct {
        uint32_t packed, original;
        std::vector<uint32_t> writes, percents;
    } cases[] = {{60, 100, {60}, {100}}, {8192, 8292, {8192}, {0, 100}}};
    for (const auto& c : cases) {
        Member first = lzhtools::StoredMember("first", extract_support::Random(c.packed, 5));
        first.originalSize = c.original;
        // The 9000 bytes here are more than the 40 or 100 missing from the first member, so a copy
        // bounded only by the original size would pull in foreign bytes and still look complete.
        Member second = lzhtools::StoredMember("second", extract_support::Text(9000));
        host::Session s(Lib(), Archive({first, second}));
        OpenAndList(s);
        host::Extraction x = s.Extract(0);
        EXPECT_EQ(x.resultWord, 1);
        EXPECT_EQ(x.fault, kFaultCut);
        EXPECT_EQ(x.bytes, first.packed);
        EXPECT_EQ(x.writeSizes, c.writes);
        EXPECT_EQ(x.percents, c.percents);
        // The next member comes out whole from where the copy stopped.
        host::Extraction next = s.Extract(1);
        EXPECT_EQ(next.resultWord, 0);
        EXPECT_EQ(next.bytes, second.packed);
    }
}

// For levels 0 and 1 the packed size counts the extended headers, and the
// next header follows it.
TEST(StoredCopy, PackedSizeLessItsExtendedHeaders)
{
    std::vector<uint8_t> data = extract_support::Text(3000);
    for (uint8_t level : {0, 1}) {
        SCOPED_TRACE("level " + std::to_string(level));
        Member m = lzhtools::StoredMember("m.txt", data, level);
        // The explicit length keeps the zero byte, at which a plain C string would end.
        m.ext.push_back(lzhtools::RawExt(0x40, std::string("\x20\x00", 2)));
        m.ext.push_back(lzhtools::RawExt(0x54, std::string(4, '\x11')));
        lzhtools::Layout layout;
        std::vector<uint8_t> bytes = Archive({m, lzhtools::StoredMember("n", {9})}, &layout);
        {
            host::Session s(Lib(), bytes);
            OpenAndList(s);
            host::Extraction x = s.Extract(0);
            EXPECT_EQ(x.resultWord, 0);
            EXPECT_EQ(x.bytes, data);
            // The stream stands right after the 3000 data bytes, so the extended headers were
            // taken off the packed size before copying.
            EXPECT_EQ(s.archive.pos, layout.dataPos[0] + data.size()) << "not a byte of the next header";
        }
        // Extended headers that claim more than the packed size leave no data.
        m.packedSize = 4;
        // A packed size of 4 is below even the 6 payload bytes of the two extended headers.
        // Subtracting without a check would wrap to a huge unsigned length, so the data size has
        // to come out as 0.
        host::Session s(Lib(), Archive({m}));
        OpenAndList(s);
        host::Extraction x = s.Extract(0);
        EXPECT_EQ(x.resultWord, 1);
        EXPECT_EQ(x.fault, kFaultCut);
        EXPECT_TRUE(x.bytes.empty());
        // The progress looks like that of an empty member. Only the result word and the fault tell
        // them apart.
        EXPECT_EQ(x.percents, std::vector<uint32_t>({100}));
    }
}

}  // namespace
