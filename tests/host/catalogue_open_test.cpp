// Opening plain and self-extracting archives as a host does: the format
// name and kind in the open-info record, the position the listing starts
// from (the save record right after the open), and the edges of the
// self-extracting search.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "common/loaded_filter.h"
#include "harness/session.h"
#include "lib/archive_writer.h"

namespace {

using lzhtools::Bytes;

using testlib::LoadedFilter;

uint32_t ResumePos(host::Session& s)
{
    uint8_t save[ZE_SAVE_RECORD_SIZE];
    s.filter.getData(save, s.inst);
    return save[0] | save[1] << 8 | save[2] << 16 | static_cast<uint32_t>(save[3]) << 24;
}

Bytes OneMemberArchive(const Bytes& stub)
{
    return lzhtools::WriteArchive({stub, {lzhtools::StoredMember("inside.txt", lzhtools::ToBytes("data"), 1)}, true});
}

// A stub that nowhere looks like a header.
Bytes Stub(size_t length)
{
    return Bytes(length, 'Z');
}

TEST(Open, PlainArchiveNamesItsFormatAndStartsAtZero)
{
    host::Session s(LoadedFilter(), OneMemberArchive({}));
    s.archive.pos = 17;   // open seeks to the start itself
    s.openInfo.word1 = 0xA5A5F00D;
    memset(s.openInfo.formatName, 0x7E, sizeof s.openInfo.formatName);
    ASSERT_EQ(s.Open(ZE_FILTER_PLAIN), ZE_OPEN_OK);
    EXPECT_EQ(s.openInfo.word0, 5u);
    EXPECT_EQ(s.openInfo.word1, 0xA5A5F00Du);
    EXPECT_STREQ(s.openInfo.formatName, "LZH Compress");
    EXPECT_EQ(ResumePos(s), 0u);
    // word 1 comes back through the section description.
    auto param = s.recorder.CallsOf(ZE_RTN_SECTION_PARAM);
    ASSERT_EQ(param.size(), 1u);
    EXPECT_EQ(param[0].args[0], 0xA5A5F00Du);
    EXPECT_EQ(s.ListAll(), ZE_READ_OK);
    ASSERT_EQ(s.Rows().size(), 1u);
}

TEST(Open, FilterIdIsSixteenBitsAndUnknownIdsAreRefused)
{
    for (uint32_t id : {0u, 1u, 1812u, 1815u, 0x10000u + 1815u, 0xFFFFu}) {
        host::Session s(LoadedFilter(), OneMemberArchive({}));
        memset(s.openInfo.formatName, 0x7E, sizeof s.openInfo.formatName);
        EXPECT_EQ(s.Open(id), ZE_OPEN_BAD_FILTER) << id;
        EXPECT_EQ(s.openInfo.word0, 0u) << "nothing is written for a refused id";
        EXPECT_EQ(static_cast<uint8_t>(s.openInfo.formatName[0]), 0x7E);
    }
    host::Session s(LoadedFilter(), OneMemberArchive({}));
    EXPECT_EQ(s.Open(0xABCD0000u + ZE_FILTER_PLAIN), ZE_OPEN_OK);
}

TEST(Open, PlainArchiveIsNeverSearched)
{
    // A plain archive that does not start with a header lists as a
    // format failure; one that starts with 0 or is too short is empty.
    host::Session stubbed(LoadedFilter(), OneMemberArchive(Stub(100)));
    ASSERT_EQ(stubbed.Open(ZE_FILTER_PLAIN), ZE_OPEN_OK);
    EXPECT_EQ(ResumePos(stubbed), 0u);
    EXPECT_EQ(stubbed.ListAll(), ZE_READ_FAILED);
    EXPECT_EQ(stubbed.recorder.CallsOf(ZE_RTN_ABORT).size(), 1u);

    for (const Bytes& empty : {Bytes{}, Bytes{0x00}, Bytes{0x31}, Bytes{0x00, 'x', 'x'}}) {
        host::Session s(LoadedFilter(), empty);
        ASSERT_EQ(s.Open(ZE_FILTER_PLAIN), ZE_OPEN_OK);
        EXPECT_EQ(s.ListAll(), ZE_READ_OK);
        EXPECT_TRUE(s.Rows().empty());
        auto breaks = s.recorder.CallsOf(ZE_RTN_BREAK);
        ASSERT_EQ(breaks.size(), 1u);
        EXPECT_EQ(breaks[0].args[0], static_cast<uint32_t>(ZE_BREAK_END_OF_SECTION));
    }
}

struct SfxCase {
    size_t stubLength;
    size_t fileLength;    // 0: the whole archive after the stub
    bool found;
};

class SfxSearch : public ::testing::TestWithParam<SfxCase> {};

// The search reads the first 4096 bytes and tries every offset but the
// last 20 read.
TEST_P(SfxSearch, FindsTheFirstHeaderInTheWindow)
{
    const SfxCase& c = GetParam();
    Bytes file = OneMemberArchive(Stub(c.stubLength));
    if (c.fileLength != 0)
        file.resize(c.fileLength);
    host::Session s(LoadedFilter(), file);
    memset(s.openInfo.formatName, 0x7E, sizeof s.openInfo.formatName);
    int32_t result = s.Open(ZE_FILTER_SFX);
    if (!c.found) {
        EXPECT_EQ(result, ZE_OPEN_NO_ARCHIVE);
        return;
    }
    ASSERT_EQ(result, ZE_OPEN_OK);
    EXPECT_STREQ(s.openInfo.formatName, "Self-Extracting LZH");
    EXPECT_EQ(s.openInfo.word0, 5u);
    EXPECT_EQ(ResumePos(s), c.stubLength);
    if (c.fileLength == 0) {
        EXPECT_EQ(s.ListAll(), ZE_READ_OK);
        ASSERT_EQ(s.Rows().size(), 1u);
        EXPECT_EQ(s.Rows()[0].NameBytes(), "inside.txt");
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, SfxSearch,
                         ::testing::Values(SfxCase{0, 0, true},          // the archive starts at byte 0
                                           SfxCase{1, 0, true}, SfxCase{2000, 0, true},
                                           SfxCase{4075, 0, true},       // the last offset tried
                                           // Within the last 20 of 4096 and past them: found
                                           // by the wide search, the header checking out.
                                           SfxCase{4076, 0, true}, SfxCase{4095, 0, true}, SfxCase{4096, 0, true},
                                           SfxCase{0, 19, false},        // fewer than 20 bytes
                                           SfxCase{0, 20, false},        // 20 bytes: no offset is tried
                                           SfxCase{0, 21, true},         // 21 bytes: offset 0 is tried
                                           SfxCase{10, 31, true}, SfxCase{10, 30, false}));

// The header after a stub of `stubLength`, with its checksum wrong: a
// plausible header that does not check out.
Bytes WithBrokenChecksum(Bytes file, size_t stubLength)
{
    file[stubLength + 1] ^= 0x01;
    return file;
}

TEST(Open, SfxSearchTakesOneReadAsTheHostDeliversIt)
{
    // A host that delivers 100 bytes per read: the first search sees only
    // those; the wide search reads on and takes the header at 200 because
    // it checks out, where one that does not is not taken.
    host::Session s(LoadedFilter(), OneMemberArchive(Stub(200)));
    s.archive.faults.maxDelivered = 100;
    ASSERT_EQ(s.Open(ZE_FILTER_SFX), ZE_OPEN_OK);
    EXPECT_EQ(ResumePos(s), 200u);
    host::Session broken(LoadedFilter(), WithBrokenChecksum(OneMemberArchive(Stub(200)), 200));
    broken.archive.faults.maxDelivered = 100;
    EXPECT_EQ(broken.Open(ZE_FILTER_SFX), ZE_OPEN_NO_ARCHIVE);

    // It reads from where the host left the stream, taking the offset
    // found as an absolute one.
    host::Session t(LoadedFilter(), OneMemberArchive(Stub(200)));
    t.archive.pos = 150;
    ASSERT_EQ(t.Open(ZE_FILTER_SFX), ZE_OPEN_OK);
    EXPECT_EQ(ResumePos(t), 50u);

    // A host that reports more bytes than asked for: only the bytes asked
    // for are searched.
    Bytes late = WithBrokenChecksum(OneMemberArchive(Stub(4080)), 4080);
    late.resize(9000, 'Z');
    host::Session u(LoadedFilter(), late);
    u.archive.faults.deliveredBias = 0x3000;
    EXPECT_EQ(u.Open(ZE_FILTER_SFX), ZE_OPEN_NO_ARCHIVE);
    host::Session v(LoadedFilter(), OneMemberArchive(Stub(300)));
    v.archive.faults.deliveredBias = 0x3000;
    ASSERT_EQ(v.Open(ZE_FILTER_SFX), ZE_OPEN_OK);
    EXPECT_EQ(ResumePos(v), 300u);
}

// A self-extracting program of `length` bytes: "MZ", then bytes above 0x7F,
// so that nothing in it looks like a header.  With decoys, it carries from
// offset 4200 on, every 300 bytes, text that passes the plausibility
// test but not the stronger one: a level-0 and a level-1 header whose
// checksums are wrong, a level-2 header without a header CRC, one whose
// header CRC is wrong, and a bare "-lh5-" with a level byte.
Bytes ProgramStub(size_t length, bool decoys)
{
    Bytes stub(length);
    for (size_t i = 0; i < length; ++i)
        stub[i] = static_cast<uint8_t>(0x80 + (i * 37) % 127);
    stub[0] = 'M';
    stub[1] = 'Z';
    if (!decoys)
        return stub;
    std::vector<Bytes> kinds;
    for (uint8_t level : {0, 1, 2}) {
        Bytes header;
        lzhtools::Member m = lzhtools::PackedMember("-lh5-", "setup.dat", Bytes(40, 0x11), Bytes(100, 'a'), level);
        m.headerCrc = false;
        lzhtools::AppendMember(header, m);
        if (level != 2)
            header[1] ^= 0x01;
        kinds.push_back(header);
    }
    Bytes wrongCrc;
    lzhtools::AppendMember(wrongCrc, lzhtools::PackedMember("-lh5-", "setup.dat", Bytes(40, 0x11), Bytes(100, 'a'), 2));
    wrongCrc[27] ^= 0x01;
    kinds.push_back(wrongCrc);
    Bytes bare = lzhtools::ToBytes("  -lh5-");
    bare.resize(20, ' ');
    bare.push_back(1);
    kinds.push_back(bare);
    for (const Bytes& decoy : kinds)
        EXPECT_TRUE(decoy[2] == '-' && decoy[3] == 'l' && decoy[6] == '-' && decoy[20] <= 2);
    for (size_t at = 4200, i = 0; at + 300 <= length; at += 300, ++i) {
        const Bytes& decoy = kinds[i % kinds.size()];
        std::copy(decoy.begin(), decoy.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(decoy.size(), 280)),
                  stub.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return stub;
}

struct WideSfxCase {
    size_t stubLength;
    uint8_t level;
};

class WideSfxSearch : public ::testing::TestWithParam<WideSfxCase> {};

// Past the first 4096 bytes the search goes on to 256 KiB; decoys in the
// program are passed over, and the archive after it lists and extracts.
TEST_P(WideSfxSearch, FindsTheArchiveAfterALargeProgram)
{
    const WideSfxCase& c = GetParam();
    const Bytes data = lzhtools::ToBytes("inside a large self-extracting file\n");
    Bytes file = lzhtools::WriteArchive(
        {ProgramStub(c.stubLength, true), {lzhtools::StoredMember("inside.txt", data, c.level)}, true});
    host::Session s(LoadedFilter(), file);
    s.archive.faults.maxDelivered = 3000;   // pieces that do not line up with the buffer
    ASSERT_EQ(s.Open(ZE_FILTER_SFX), ZE_OPEN_OK);
    EXPECT_STREQ(s.openInfo.formatName, "Self-Extracting LZH");
    EXPECT_EQ(ResumePos(s), c.stubLength);
    EXPECT_LE(s.archive.bytesDelivered, c.stubLength + 8192) << "read in pieces, once";
    ASSERT_EQ(s.ListAll(), ZE_READ_OK);
    ASSERT_EQ(s.Rows().size(), 1u);
    EXPECT_EQ(s.Rows()[0].NameBytes(), "inside.txt");
    host::Extraction x = s.Extract(0);
    EXPECT_EQ(x.resultWord, 0);
    EXPECT_EQ(x.bytes, data);
}

INSTANTIATE_TEST_SUITE_P(Stubs, WideSfxSearch,
                         ::testing::Values(WideSfxCase{5 << 10, 0}, WideSfxCase{5 << 10, 1}, WideSfxCase{5 << 10, 2},
                                           WideSfxCase{40 << 10, 1}, WideSfxCase{40 << 10, 2},
                                           WideSfxCase{200 << 10, 0}, WideSfxCase{200 << 10, 1},
                                           WideSfxCase{200 << 10, 2}));

TEST(Open, WideSfxSearchTakesNoDecoyAndEndsAt256KiB)
{
    // Decoys alone are no archive.
    host::Session decoys(LoadedFilter(), ProgramStub(200 << 10, true));
    EXPECT_EQ(decoys.Open(ZE_FILTER_SFX), ZE_OPEN_NO_ARCHIVE);
    // A header whose first 21 bytes lie within 256 KiB is found; one
    // past that is not looked for, and the search reads no further.
    const size_t kWide = 256 << 10;
    for (size_t stub : {kWide - 21, kWide - 20, kWide + 5000}) {
        host::Session s(LoadedFilter(), OneMemberArchive(ProgramStub(stub, false)));
        int32_t result = s.Open(ZE_FILTER_SFX);
        EXPECT_EQ(result, stub < kWide - 20 ? ZE_OPEN_OK : ZE_OPEN_NO_ARCHIVE) << stub;
        EXPECT_LE(s.archive.bytesDelivered, kWide + 8192) << stub;
    }
}

TEST(Open, SfxSearchTakesThePlausibilityTestOnly)
{
    // "-l" at 2, "-" at 6 and 0-2 at 20 are all it asks for.
    Bytes file(64, 'Z');
    const size_t at = 7;
    file[at + 2] = '-';
    file[at + 3] = 'l';
    file[at + 6] = '-';
    file[at + 20] = 2;
    host::Session s(LoadedFilter(), file);
    ASSERT_EQ(s.Open(ZE_FILTER_SFX), ZE_OPEN_OK);
    EXPECT_EQ(ResumePos(s), at);
    file[at + 20] = 3;
    host::Session t(LoadedFilter(), file);
    EXPECT_EQ(t.Open(ZE_FILTER_SFX), ZE_OPEN_NO_ARCHIVE);
}

TEST(Open, SfxSearchPassesOverEndMarkers)
{
    // Stub text that passes the plausibility test with a size of 0 (both
    // size bytes for level 2) would be read as the end of the archive: it
    // is passed over, and the archive after the stub is found.
    for (uint8_t level : {0, 1, 2}) {
        Bytes stub = Stub(1000);
        const size_t at = 100;
        const Bytes text = {0, 0, '-', 'l', 'h', '5', '-'};
        std::copy(text.begin(), text.end(), stub.begin() + at);
        stub[at + 20] = level;
        host::Session s(LoadedFilter(), OneMemberArchive(stub));
        ASSERT_EQ(s.Open(ZE_FILTER_SFX), ZE_OPEN_OK) << int(level);
        EXPECT_EQ(ResumePos(s), stub.size()) << int(level);
        ASSERT_EQ(s.ListAll(), ZE_READ_OK) << int(level);
        ASSERT_EQ(s.Rows().size(), 1u) << int(level);
        EXPECT_EQ(s.Rows()[0].NameBytes(), "inside.txt") << int(level);
    }
}

// The permissions of the mapping that holds `address`, such as "r--p".
std::string MappingOf(const void* address)
{
    uintptr_t at = reinterpret_cast<uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long from = 0, to = 0;
        char perms[8] = {};
        if (sscanf(line.c_str(), "%lx-%lx %7s", &from, &to, perms) == 3 && at >= from && at < to)
            return perms;
    }
    return "";
}

TEST(LzhInit, HoldsTheMethodTableAndFixedTablesInReadOnlyMemory)
{
    const uint8_t* init = static_cast<const uint8_t*>(LoadedFilter().Symbol("LzhInit"));
    ASSERT_NE(init, nullptr);
    Bytes expected;
    for (const char* name : {"-lh0-", "-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-", "-lzs-", "-lz5-", "-lz4-"})
        expected.insert(expected.end(), name, name + 5);
    expected.insert(expected.end(), 5, 0);
    for (int32_t v : {3, 1, 4, 12, 24, 48, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 3, 6, 13, 31, 78, 0, 0, 0, 0, 0, 0, 0, 0})
        for (int byte = 0; byte < 4; ++byte)
            expected.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * byte)));
    ASSERT_EQ(expected.size(), 178u);
    EXPECT_EQ(Bytes(init, init + 178), expected);

    // Constant content: no open ever writes it, so it can live in memory
    // that cannot be written.
    std::string perms = MappingOf(init);
    ASSERT_FALSE(perms.empty());
    EXPECT_EQ(perms[1], '-') << perms;
    host::Session s(LoadedFilter(), OneMemberArchive({}));
    ASSERT_EQ(s.Open(), ZE_OPEN_OK);
    EXPECT_EQ(Bytes(init, init + 178), expected);
}

}  // namespace
