// Every host-stream failure at every position of every entry point: a read
// that fails or delivers short, a seek or a tell that fails, a write that
// accepts fewer bytes than offered.  Each case checks what the host sees
// (results, rows, the result word, output bytes, progress calls) and that
// the buffers are unlocked again where they must be.
//
// The archive: row 0 a stored member of 10000 bytes (one full chunk and a
// rest), then a member of 20000 bytes (two full windows or more, and a
// rest) of each compressed method family: row 1 -lh5-, row 2 -lh1-
// (adaptive codes, fixed positions), row 3 -lh2- (adaptive positions),
// row 4 -lh3-, row 5 -lzs-, row 6 -lz5-; level-0 headers, an end marker.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fuzz/fuzz_drivers.h"
#include "lib/adaptive_encoder.h"
#include "lib/archive_writer.h"
#include "common/loaded_filter.h"
#include "harness/instance_probe.h"
#include "harness/mem_stream.h"
#include "harness/recorder.h"
#include "instance/filter.h"
#include "instance/filter_instance.h"
#include "lib/larc_encoder.h"
#include "lib/lh3_encoder.h"
#include "lib/lh5_encoder.h"

namespace {

using lzhtools::Bytes;


// An archive stream whose n-th read, seek or tell (0-based, counted from
// when the fault is armed) fails, or whose n-th read delivers half of what
// was asked (nothing for a one-byte read).  Records where each read began.
struct FaultStream {
    VwStream ops;
    Bytes data;
    uint32_t pos = 0;
    int reads = 0, seeks = 0, tells = 0;
    int failRead = -1, shortRead = -1, failSeek = -1, failTell = -1;
    std::vector<uint32_t> readAt;

    explicit FaultStream(Bytes bytes) : ops{Close, Read, nullptr, Seek, Tell}, data(std::move(bytes)) {}
    VwStream* stream() { return &ops; }

    static FaultStream* Self(VwStream* s) { return reinterpret_cast<FaultStream*>(s); }
    static int32_t Close(VwStream*) { return 0; }
    static int32_t Read(VwStream* s, void* dst, uint32_t count, uint32_t* delivered)
    {
        FaultStream& f = *Self(s);
        int call = f.reads++;
        f.readAt.push_back(f.pos);
        if (call == f.failRead) {
            *delivered = 0;
            return -1;
        }
        uint32_t n = f.pos < f.data.size() ? std::min<uint32_t>(count, static_cast<uint32_t>(f.data.size()) - f.pos) : 0;
        if (call == f.shortRead)
            n = std::min(n, count / 2);
        if (n != 0)
            memcpy(dst, f.data.data() + f.pos, n);
        f.pos += n;
        *delivered = n;
        return 0;
    }
    static int32_t Seek(VwStream* s, uint32_t mode, int32_t offset)
    {
        FaultStream& f = *Self(s);
        if (f.seeks++ == f.failSeek)
            return -1;
        int64_t target = mode == 1 ? static_cast<int64_t>(f.pos) + offset : static_cast<uint32_t>(offset);
        if (target < 0)
            return -1;
        f.pos = static_cast<uint32_t>(target);
        return 0;
    }
    static int32_t Tell(VwStream* s, uint32_t* where)
    {
        FaultStream& f = *Self(s);
        if (f.tells++ == f.failTell)
            return -1;
        *where = f.pos;
        return 0;
    }
};

constexpr uint32_t kStoredSize = 10000;
constexpr uint32_t kPackedSize = 20000;
constexpr uint32_t kStubSize = 300;

struct Fixture {
    Bytes archive;
    lzhtools::Layout layout;
    Bytes stored, packed;
};

const Fixture& TheArchive()
{
    static Fixture fx = [] {
        Fixture f;
        f.stored.assign(kStoredSize, 'A');
        for (uint32_t i = 0; i < kPackedSize; ++i)
            f.packed.push_back(static_cast<uint8_t>("the quick brown fox "[i % 20] + (i / 997) % 3));
        lzhtools::Archive a;
        a.members.push_back(lzhtools::StoredMember("stored.txt", f.stored, 0));
        a.members.push_back(lzhtools::PackedMember("-lh5-", "packed.txt", lzhtools::EncodeLh5(f.packed), f.packed, 0));
        a.members.push_back(lzhtools::PackedMember("-lh1-", "lh1.txt", lzhtools::EncodeLh1(f.packed), f.packed, 0));
        a.members.push_back(lzhtools::PackedMember("-lh2-", "lh2.txt", lzhtools::EncodeLh2(f.packed), f.packed, 0));
        a.members.push_back(lzhtools::PackedMember("-lh3-", "lh3.txt", lzhtools::EncodeLh3(f.packed), f.packed, 0));
        a.members.push_back(lzhtools::PackedMember("-lzs-", "lzs.txt", lzhtools::EncodeLzs(f.packed), f.packed, 0));
        a.members.push_back(lzhtools::PackedMember("-lz5-", "lz5.txt", lzhtools::EncodeLz5(f.packed), f.packed, 0));
        f.archive = lzhtools::WriteArchive(a, &f.layout);
        return f;
    }();
    return fx;
}

// One instance on a fault stream over `bytes`.
struct Host : host::FilterInstance {
    FaultStream in;
    host::Recorder rec;

    explicit Host(const Bytes& bytes) : FilterInstance(testlib::LoadedFilter()), in(bytes)
    {
        rec.Install(filter, inst);
    }
    // Closed here, while the fault stream is still there.
    ~Host() { Close(); }
    int32_t Open(uint16_t filterId = ZE_FILTER_PLAIN) { return FilterInstance::Open(in.stream(), filterId, "a.lzh"); }
    // The whole listing in one call.
    int32_t List()
    {
        rec.breakAnswer = [](int) { return 0; };
        return Read();
    }
    bool Ended() const
    {
        return !rec.calls.empty() && rec.calls.back().id == ZE_RTN_BREAK &&
               rec.calls.back().args[0] == ZE_BREAK_END_OF_SECTION;
    }
    bool Aborted() const { return !rec.calls.empty() && rec.calls.back().id == ZE_RTN_ABORT; }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const host::Row& r : rec.Rows())
            names.push_back(r.NameBytes());
        return names;
    }
    fuzzing::Extraction Extract(uint32_t row, int shortWriteAt = -1)
    {
        fuzzing::ExtractFaults faults;
        faults.shortWriteAt = shortWriteAt;
        faults.stopPastCap = false;
        return fuzzing::Extract(*this, rec, row, faults);
    }
};

const std::vector<std::string> kNames = {"stored.txt", "packed.txt", "lh1.txt", "lh2.txt",
                                         "lh3.txt",    "lzs.txt",    "lz5.txt"};

std::vector<std::string> FirstNames(size_t n)
{
    return std::vector<std::string>(kNames.begin(), kNames.begin() + static_cast<std::ptrdiff_t>(n));
}

// The member whose header holds `offset` (2: past the last member).
size_t HeaderOf(uint32_t offset)
{
    const lzhtools::Layout& l = TheArchive().layout;
    for (size_t m = 0; m < l.headerPos.size(); ++m)
        if (offset < l.dataPos[m])
            return m;
    return l.headerPos.size();
}

enum class ReadFault { Fail, Short };

class ListingReads : public ::testing::TestWithParam<ReadFault> {};

// A header that cannot be read whole is the end of the archive: the rows
// before it, then the end of the section.
TEST_P(ListingReads, EndTheArchiveAtTheHeaderTheyHit)
{
    const Bytes& archive = TheArchive().archive;
    Host clean(archive);
    ASSERT_EQ(clean.Open(), 0);
    ASSERT_EQ(clean.List(), 0);
    ASSERT_EQ(clean.Names(), kNames);
    const std::vector<uint32_t> readAt = clean.in.readAt;

    for (int k = 0; k < static_cast<int>(readAt.size()); ++k) {
        Host h(archive);
        ASSERT_EQ(h.Open(), 0);
        (GetParam() == ReadFault::Fail ? h.in.failRead : h.in.shortRead) = h.in.reads + k;
        EXPECT_EQ(h.List(), 0) << "read " << k;
        EXPECT_TRUE(h.Ended()) << "read " << k;
        EXPECT_EQ(h.Names(), FirstNames(HeaderOf(readAt[k]))) << "read " << k << " at " << readAt[k];
        EXPECT_TRUE(host::BuffersUnlocked(h.inst)) << "read " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ListingReads, ::testing::Values(ReadFault::Fail, ReadFault::Short));

// Levels 1 and 2 carry names in extended headers.  A read in the chain of
// extended headers that fails or comes short cuts the header as one in its
// fixed part does: the rows before it, then the end of the section.
struct ExtCase {
    uint8_t level;
    ReadFault fault;
};

class ExtendedHeaderReads : public ::testing::TestWithParam<ExtCase> {};

TEST_P(ExtendedHeaderReads, EndTheArchiveAtTheHeaderTheyHit)
{
    const ExtCase& c = GetParam();
    lzhtools::Archive a;
    const std::vector<std::string> extNames = {"first.txt", "second.txt"};
    for (const std::string& name : extNames) {
        lzhtools::Member m = lzhtools::StoredMember(c.level == 1 ? "x" : "", {'d', 'a', 't', 'a'}, c.level);
        m.ext.clear();
        m.ext.push_back(lzhtools::FileNameExt(name));
        m.ext.push_back(lzhtools::RawExt(0x40, "  "));
        a.members.push_back(m);
    }
    lzhtools::Layout layout;
    Bytes archive = lzhtools::WriteArchive(a, &layout);
    Host clean(archive);
    ASSERT_EQ(clean.Open(), 0);
    ASSERT_EQ(clean.List(), 0);
    const std::vector<std::string> names = clean.Names();
    ASSERT_EQ(names.size(), 2u);
    const std::vector<uint32_t> readAt = clean.in.readAt;

    int chainReads = 0;
    for (int k = 0; k < static_cast<int>(readAt.size()); ++k) {
        Host h(archive);
        ASSERT_EQ(h.Open(), 0);
        (c.fault == ReadFault::Fail ? h.in.failRead : h.in.shortRead) = h.in.reads + k;
        std::string what = "read " + std::to_string(k) + " at " + std::to_string(readAt[k]);
        EXPECT_EQ(h.List(), 0) << what;
        EXPECT_TRUE(h.Ended()) << what;
        EXPECT_TRUE(host::BuffersUnlocked(h.inst)) << what;
        std::vector<std::string> got = h.Names();
        size_t member = 0;
        while (member < layout.headerPos.size() && readAt[k] >= layout.dataPos[member])
            ++member;
        // The chain: for level 2 the 5-byte header CRC, then a file-name
        // header (type, name, next size) and one of 5 bytes, right before
        // the packed data.
        chainReads += member < layout.headerPos.size() &&
                      readAt[k] >= layout.dataPos[member] - (extNames[member].size() + 3) - 5 -
                                       (c.level == 2 ? 5 : 0);
        EXPECT_EQ(got, std::vector<std::string>(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(member)))
            << what;
    }
    EXPECT_GE(chainReads, 2);
}

INSTANTIATE_TEST_SUITE_P(Levels, ExtendedHeaderReads,
                         ::testing::Values(ExtCase{1, ReadFault::Fail}, ExtCase{1, ReadFault::Short},
                                           ExtCase{2, ReadFault::Fail}, ExtCase{2, ReadFault::Short}));

// Failed seeks and tells are not tested by the listing; what follows from
// them is bounded: a prefix of the rows, the end or RtnAbort with result 1,
// buffers unlocked.  A failed first seek (the stream is already there)
// changes nothing; a failed seek past the stored member lands in its bytes,
// which are no header.
TEST(ListingSeeksAndTells, GiveAPrefixOfTheRowsAndUnlock)
{
    const Bytes& archive = TheArchive().archive;
    Host clean(archive);
    ASSERT_EQ(clean.Open(), 0);
    int seeks0 = clean.in.seeks, tells0 = clean.in.tells;
    ASSERT_EQ(clean.List(), 0);
    int seeks = clean.in.seeks - seeks0, tells = clean.in.tells - tells0;

    for (int k = 0; k < seeks + tells; ++k) {
        Host h(archive);
        ASSERT_EQ(h.Open(), 0);
        bool seek = k < seeks;
        (seek ? h.in.failSeek : h.in.failTell) = seek ? h.in.seeks + k : h.in.tells + (k - seeks);
        int32_t result = h.List();
        std::string what = (seek ? "seek " : "tell ") + std::to_string(seek ? k : k - seeks);
        EXPECT_TRUE((result == 0 && h.Ended()) || (result == 1 && h.Aborted())) << what;
        std::vector<std::string> names = h.Names();
        EXPECT_LE(names.size(), kNames.size()) << what;
        EXPECT_EQ(names, FirstNames(std::min(names.size(), kNames.size()))) << what;
        EXPECT_TRUE(host::BuffersUnlocked(h.inst)) << what;
        if (seek && k == 0)
            EXPECT_EQ(names, kNames) << what;
        if (seek && k == 1) {
            EXPECT_EQ(result, 1) << what;
            EXPECT_EQ(names, FirstNames(1)) << what;
        }
    }
}

TEST(OpenFaults, PlainArchive)
{
    const Bytes& archive = TheArchive().archive;
    {
        // The stream is at its start already: a failed seek changes nothing.
        Host h(archive);
        h.in.failSeek = 0;
        ASSERT_EQ(h.Open(), 0);
        EXPECT_TRUE(host::BuffersUnlocked(h.inst));
        EXPECT_EQ(h.List(), 0);
        EXPECT_EQ(h.Names(), kNames);
    }
    {
        // A failed tell leaves -1 as the listing position: nothing is there.
        Host h(archive);
        h.in.failTell = 0;
        ASSERT_EQ(h.Open(), 0);
        EXPECT_TRUE(host::BuffersUnlocked(h.inst));
        EXPECT_EQ(h.List(), 0);
        EXPECT_TRUE(h.Ended());
        EXPECT_TRUE(h.Names().empty());
    }
}

TEST(OpenFaults, SelfExtracting)
{
    Bytes sfx(kStubSize, 0x90);
    sfx.insert(sfx.end(), TheArchive().archive.begin(), TheArchive().archive.end());
    {
        // No bytes to search: -2, and the buffers stay locked until close.
        Host h(sfx);
        h.in.failRead = 0;
        EXPECT_EQ(h.Open(ZE_FILTER_SFX), ZE_OPEN_NO_ARCHIVE);
        EXPECT_FALSE(host::BuffersUnlocked(h.inst));
    }
    {
        // Half of the search window still holds the header.
        Host h(sfx);
        h.in.shortRead = 0;
        ASSERT_EQ(h.Open(ZE_FILTER_SFX), 0);
        EXPECT_TRUE(host::BuffersUnlocked(h.inst));
        EXPECT_EQ(h.List(), 0);
        EXPECT_EQ(h.Names(), kNames);
    }
    {
        // The seek to the header fails: the listing starts where the search
        // left the stream, inside the stored member's bytes.
        Host h(sfx);
        h.in.failSeek = 0;
        ASSERT_EQ(h.Open(ZE_FILTER_SFX), 0);
        EXPECT_TRUE(host::BuffersUnlocked(h.inst));
        EXPECT_EQ(h.List(), 1);
        EXPECT_TRUE(h.Aborted());
        EXPECT_TRUE(h.Names().empty());
    }
}

// A listed instance and the clean extraction of `row`, with the offsets of
// the reads that extraction made.
struct CleanExtraction {
    fuzzing::Extraction x;
    std::vector<uint32_t> readAt;
    int seeks = 0, tells = 0;
    std::vector<uint32_t> writeSizes;
};

CleanExtraction ExtractClean(uint32_t row)
{
    Host h(TheArchive().archive);
    EXPECT_EQ(h.Open(), 0);
    EXPECT_EQ(h.List(), 0);
    int reads = h.in.reads, seeks = h.in.seeks, tells = h.in.tells;
    CleanExtraction c;
    c.x = h.Extract(row);
    c.readAt.assign(h.in.readAt.begin() + reads, h.in.readAt.end());
    c.seeks = h.in.seeks - seeks;
    c.tells = h.in.tells - tells;
    return c;
}

struct ExtractCase {
    uint32_t row;
    const char* name;
};

class ExtractionFaults : public ::testing::TestWithParam<ExtractCase> {};

// What one failed or short read of an extraction gives, by what it read.
struct ReadExpect {
    uint16_t resultWord;
    size_t bytes;
    std::vector<uint32_t> percents;
};

ReadExpect ExpectedAfterRead(uint32_t row, uint32_t offset, ReadFault fault)
{
    const lzhtools::Layout& l = TheArchive().layout;
    if (offset < l.dataPos[row])
        return {1, 0, {}};   // the header: nothing extracted, no progress
    uint32_t chunk = offset - l.dataPos[0];
    if (chunk == 0)
        // The first chunk: nothing arrives and the copy ends with 100; half
        // of it arrives mid-member and the copy ends at once.
        return fault == ReadFault::Fail ? ReadExpect{1, 0, {100}} : ReadExpect{1, 4096, {}};
    // The rest after one full chunk.
    uint32_t rest = kStoredSize - 8192;
    return fault == ReadFault::Fail ? ReadExpect{1, 8192, {0, 100}} : ReadExpect{1, 8192 + rest / 2, {0, 100}};
}

TEST_P(ExtractionFaults, ReadsFailingOrShortAtEachPosition)
{
    uint32_t row = GetParam().row;
    CleanExtraction clean = ExtractClean(row);
    ASSERT_EQ(clean.x.resultWord, 0);
    ASSERT_EQ(clean.x.bytes, row == 0 ? TheArchive().stored : TheArchive().packed);
    const bool packed = row != 0;

    for (ReadFault fault : {ReadFault::Fail, ReadFault::Short}) {
        for (int k = 0; k < static_cast<int>(clean.readAt.size()); ++k) {
            Host h(TheArchive().archive);
            ASSERT_EQ(h.Open(), 0);
            ASSERT_EQ(h.List(), 0);
            (fault == ReadFault::Fail ? h.in.failRead : h.in.shortRead) = h.in.reads + k;
            fuzzing::Extraction x = h.Extract(row);
            std::string what = std::string(fault == ReadFault::Fail ? "failed" : "short") + " read " +
                               std::to_string(k) + " at " + std::to_string(clean.readAt[k]);
            EXPECT_FALSE(x.aborted) << what;
            EXPECT_TRUE(host::BuffersUnlocked(h.inst)) << what;
            const bool packedBytes = packed && clean.readAt[k] >= TheArchive().layout.dataPos[row];
            if (packedBytes && fault == ReadFault::Short) {
                // A short read of a compressed member's packed bytes is
                // followed by another for the rest.
                EXPECT_EQ(x.resultWord, 0) << what;
                EXPECT_EQ(x.bytes, clean.x.bytes) << what;
                EXPECT_EQ(x.percents, clean.x.percents) << what;
                continue;
            }
            if (packedBytes) {
                // A failed read of a compressed member's packed bytes: decoding
                // goes on with zero bits for what it did not deliver (and
                // may refuse them as damaged), the member is not reported
                // whole, the final progress is 100.
                EXPECT_EQ(x.resultWord, 1) << what;
                EXPECT_LE(x.bytes.size(), kPackedSize) << what;
                ASSERT_FALSE(x.percents.empty()) << what;
                EXPECT_EQ(x.percents.back(), 100u) << what;
                EXPECT_TRUE(std::equal(x.percents.begin(), x.percents.end() - 1, clean.x.percents.begin())) << what;
                continue;
            }
            ReadExpect e = ExpectedAfterRead(row, clean.readAt[k], fault);
            EXPECT_EQ(x.resultWord, e.resultWord) << what;
            EXPECT_EQ(x.bytes.size(), e.bytes) << what;
            EXPECT_EQ(x.percents, e.percents) << what;
            EXPECT_TRUE(std::equal(x.bytes.begin(), x.bytes.end(), clean.x.bytes.begin())) << what;
        }
    }
}

// A write that takes one byte less ends the member: result 1, nothing
// written after it.  The decoding loop stops at once; the stored copy
// reports its final 100 after the write of its rest, as after any rest.
TEST_P(ExtractionFaults, ShortWriteAtEachWrite)
{
    uint32_t row = GetParam().row;
    CleanExtraction clean = ExtractClean(row);
    size_t writes = std::count(clean.x.events.begin(), clean.x.events.end(), 'W');
    ASSERT_GE(writes, 2u);
    for (int w = 0; w < static_cast<int>(writes); ++w) {
        Host h(TheArchive().archive);
        ASSERT_EQ(h.Open(), 0);
        ASSERT_EQ(h.List(), 0);
        fuzzing::Extraction x = h.Extract(row, w);
        std::string what = "write " + std::to_string(w) + ": " + x.events;
        EXPECT_EQ(x.resultWord, 1) << what;
        size_t cut = x.events.find('S');
        ASSERT_NE(cut, std::string::npos) << what;
        bool storedRest = row == 0 && w == static_cast<int>(writes) - 1;
        EXPECT_EQ(x.events.substr(cut + 1), storedRest ? "P" : "") << what;
        if (storedRest)
            EXPECT_EQ(x.percents.back(), 100u) << what;
        EXPECT_TRUE(std::equal(x.bytes.begin(), x.bytes.end(), clean.x.bytes.begin())) << what;
        EXPECT_TRUE(host::BuffersUnlocked(h.inst)) << what;
    }
}

// A failed seek to the member's header is a member not reached: result
// word 1 and RtnAbort.  A failed tell only spoils the position cache: the
// member comes out whole, and so does the next request for it.
TEST_P(ExtractionFaults, SeeksAndTells)
{
    uint32_t row = GetParam().row;
    CleanExtraction clean = ExtractClean(row);
    ASSERT_GE(clean.seeks, 1);
    for (int k = 0; k < clean.seeks + clean.tells; ++k) {
        bool seek = k < clean.seeks;
        Host h(TheArchive().archive);
        ASSERT_EQ(h.Open(), 0);
        ASSERT_EQ(h.List(), 0);
        (seek ? h.in.failSeek : h.in.failTell) = seek ? h.in.seeks + k : h.in.tells + (k - clean.seeks);
        fuzzing::Extraction x = h.Extract(row);
        std::string what = (seek ? "seek " : "tell ") + std::to_string(seek ? k : k - clean.seeks);
        EXPECT_TRUE(host::BuffersUnlocked(h.inst)) << what;
        if (seek && k == 0) {
            EXPECT_EQ(x.resultWord, 1) << what;
            EXPECT_TRUE(x.aborted) << what;
            EXPECT_TRUE(x.bytes.empty()) << what;
        } else if (!seek) {
            EXPECT_EQ(x.resultWord, 0) << what;
            EXPECT_EQ(x.bytes, clean.x.bytes) << what;
        }
        fuzzing::Extraction again = h.Extract(row);
        EXPECT_EQ(again.resultWord, 0) << what << ", then again";
        EXPECT_EQ(again.bytes, clean.x.bytes) << what << ", then again";
    }
}

INSTANTIATE_TEST_SUITE_P(Members, ExtractionFaults,
                         ::testing::Values(ExtractCase{0, "stored"}, ExtractCase{1, "lh5"}, ExtractCase{2, "lh1"},
                                           ExtractCase{3, "lh2"}, ExtractCase{4, "lh3"}, ExtractCase{5, "lzs"},
                                           ExtractCase{6, "lz5"}),
                         [](const ::testing::TestParamInfo<ExtractCase>& info) { return std::string(info.param.name); });

}  // namespace
