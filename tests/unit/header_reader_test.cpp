// The member header reader, byte for byte: every level-0/1 tail, level-2
// headers read by their own size, names built from extended headers, the
// buffer limits, the end of the archive, and the packed-data offsets of
// every corpus member.
#include <string.h>

#include <algorithm>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "lib/archive_writer.h"
#include "lib/crc16.h"
#include "common/corpus.h"
#include "harness/mem_stream.h"
#include "vu_dov/catalogue/header_reader.h"
#include "vu_dov/catalogue/open.h"

namespace {

using lzhtools::Archive;
using lzhtools::Bytes;
using lzhtools::DirectoryExt;
using lzhtools::FileNameExt;
using lzhtools::Layout;
using lzhtools::Member;
using lzhtools::RawExt;
using lzhtools::StoredMember;

class Reader : public ::testing::Test {
protected:
    // The parts of an instance that the header reader and the
    // self-extracting search work on, with an I/O buffer of their own.
    LzhHeader hdr{};
    HostLink link{};
    ListingState listing{};
    // Starts as all zeros. LevelThreeHeaders relies on this: it counts the zeros past byte 32 to
    // prove that nothing else was read into the buffer.
    std::vector<uint8_t> ioBuffer = std::vector<uint8_t>(kIoBufferSize);
    host::MemStream stream;

    void SetUp() override
    {
        // The link keeps a raw pointer into the vector, so no test may resize ioBuffer after this
        // point.
        link.ioBuffer = ioBuffer.data();
        link.input = stream.stream();
    }

    // Reads one header that starts at offset `at` of the given archive. Neither link.errorFlag nor
    // stream.faults is reset here: a test that checks the flag must set it first, and a fault
    // stays in force for later reads.
    int32_t Read(const Bytes& bytes, uint32_t at = 0)
    {
        stream.data = bytes;
        stream.pos = at;
        // The stream position and the link's own position must agree. The offsets the tests expect
        // in dataPos and nextPos count from the start of the archive, so a read at hdr.nextPos
        // goes on with the next member.
        link.curPos = at;
        return ReadLinkedHeader(&hdr, &link);
    }

    // Writes one member (then the end marker) and reads its header.
    int32_t ReadMember(const Member& m, Layout* layout = nullptr)
    {
        return Read(lzhtools::WriteArchive(Archive{{}, {m}, true}, layout));
    }

    std::string Name() const { return hdr.name; }

    // Whether the bytes in the I/O buffer pass the plausibility test.
    bool BufferLooksLikeHeader() const { return LooksLikeHeader(link.ioBuffer); }
};

// Five stored bytes. The fives in the expected packed sizes and next positions are this length.
const Bytes kHello = lzhtools::ToBytes("hello");

// A member of `level` with a base name (levels 0/1) and extended headers,
// and the name the reader must build from them.
struct NameCase {
    uint8_t level;
    // Stays empty in the level-2 cases, where the name comes from extended headers alone.
    std::string baseName;
    std::vector<lzhtools::ExtHeader> ext;
    std::string name;
};

TEST_F(Reader, EveryLevelZeroAndOneTail)
{
    struct TailCase {
        int tail;
        uint8_t system;
        const char* osName;
    };
    // The Unix tail gives "UNIX" even though the member's system is 'M', and a system byte without
    // a known name, such as 'K', gives "Unknown". Tails without a system byte give "Unknown" too,
    // whatever the member was set to.
    const TailCase cases[] = {
        {lzhtools::kTailNone, 'M', "Unknown"},       {lzhtools::kTailCrc, 'M', "Unknown"},
        {lzhtools::kTailCrcSystem, 'M', "MSDOS"},    {lzhtools::kTailCrcSystem, 'U', "UNIX"},
        {lzhtools::kTailCrcSystem, 'K', "Unknown"},  {lzhtools::kTailCrcSystemExt, 'U', "UNIX"},
        {lzhtools::kTailCrcSystemExt, 'M', "MSDOS"}, {lzhtools::kTailUnix, 'M', "UNIX"},
    };
    for (uint8_t level : {0, 1}) {
        for (const TailCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "level " << int(level) << " tail " << c.tail);
            Member m = StoredMember("dir/a.txt", kHello, level);
            m.tail = c.tail;
            m.system = c.system;
            m.dosDateTime = lzhtools::DosDateTime(2001, 2, 3, 4, 5, 6);
            Layout layout;
            ASSERT_EQ(ReadMember(m, &layout), kHeaderRead);
            const LzhHeader& h = hdr;
            // "dir/a.txt" has 9 characters. The rest of the header size is the tail, so the reader
            // can tell the tails apart by taking the name length from the header size.
            EXPECT_EQ(h.headerSize, 9 + c.tail);
            EXPECT_STREQ(h.method, "-lh0-");
            EXPECT_EQ(h.packedSize, 5u);
            EXPECT_EQ(h.originalSize, 5u);
            // DOS years count from 1980, so 2001 is stored as 21, above four bits of month and
            // five of day.
            EXPECT_EQ(h.dosDate, (21 << 9) | (2 << 5) | 3);
            // DOS time counts seconds in steps of two, so the 6 seconds of 04:05:06 are stored as
            // 3.
            EXPECT_EQ(h.dosTime, (4 << 11) | (5 << 5) | 3);
            EXPECT_EQ(h.level, level);
            EXPECT_EQ(Name(), "dir\\a.txt");
            EXPECT_STREQ(h.osName, c.osName);
            EXPECT_EQ(h.extSize, 0);
            // The flag tells a header without a CRC from one whose CRC happens to be 0, as dataCrc
            // is 0 in both.
            EXPECT_EQ(h.hasDataCrc, c.tail == lzhtools::kTailNone ? 0 : 1);
            EXPECT_EQ(h.dataCrc, c.tail == lzhtools::kTailNone ? 0 : lzhtools::Crc16(kHello.data(), kHello.size()));
            EXPECT_EQ(h.dataPos, layout.dataPos[0]);
            EXPECT_EQ(h.nextPos, layout.dataPos[0] + 5);
            EXPECT_EQ(stream.pos, layout.dataPos[0]) << "input stands at the first packed byte";
        }
    }
}

TEST_F(Reader, ImpossibleTailsAreFormatErrors)
{
    for (int tail : {19, 21, 24, 26, 27, 30, 33, 35, 40}) {
        SCOPED_TRACE(tail);
        Member m = StoredMember("name", kHello, 1);
        m.tail = tail;
        EXPECT_EQ(ReadMember(m), kHeaderBad);
    }
}

TEST_F(Reader, PlausibilityTest)
{
    for (const char* method : {"-lh5-", "-lhd-", "-lz5-", "-lh7-", "-l@@-"}) {
        Member m = StoredMember("a", kHello, 1);
        m.method = method;
        EXPECT_EQ(ReadMember(m), kHeaderRead) << method;
        EXPECT_TRUE(BufferLooksLikeHeader()) << method;
    }
    for (const char* method : {"xlh5-", "-Lh5-", "-lh5x", "lh5--", "--lh5"}) {
        Member m = StoredMember("a", kHello, 1);
        m.method = method;
        EXPECT_EQ(ReadMember(m), kHeaderBad) << method;
        EXPECT_FALSE(BufferLooksLikeHeader()) << method;
    }
    for (uint8_t level : {4, 0x80, 0xFF}) {
        Member m = StoredMember("a", kHello, 1);
        m.level = level;
        EXPECT_EQ(ReadMember(m), kHeaderBad) << int(level);
    }
}

TEST_F(Reader, CutHeadersAndZeroBytesEndTheArchive)
{
    Bytes whole = lzhtools::WriteArchive(Archive{{}, {StoredMember("abc", kHello, 1)}, false});
    std::vector<Bytes> ends = {{}, {0}, {0, 0, 0, 0}, {0x1B}, Bytes(whole.begin(), whole.begin() + 2),
                               Bytes(whole.begin(), whole.begin() + 21),
                               Bytes(whole.begin(), whole.begin() + 25)};
    for (size_t i = 0; i < ends.size(); ++i) {
        EXPECT_EQ(Read(ends[i]), kHeaderEndOfArchive) << "case " << i;
    }
    // Without the end marker the header itself is complete.
    EXPECT_EQ(Read(Bytes(whole.begin(), whole.end() - 5)), kHeaderRead);
}

TEST_F(Reader, LevelTwoFields)
{
    Member m;
    m.level = 2;
    m.method = "-lh5-";
    m.packed = lzhtools::ToBytes("packed bytes");
    m.originalSize = 1000;
    m.crc = 0x5A36;
    m.unixTime = 951914096;   // 2000-03-01 12:34:56 UTC
    m.system = 'U';
    m.ext = {FileNameExt("b.txt"), RawExt(0x40, "\x20\x00"), RawExt(0x54, "owner")};
    Layout layout;
    ASSERT_EQ(ReadMember(m, &layout), kHeaderRead);
    const LzhHeader& h = hdr;
    EXPECT_STREQ(h.method, "-lh5-");
    EXPECT_EQ(h.packedSize, 12u);
    EXPECT_EQ(h.originalSize, 1000u);
    // Year 20 (2000 - 1980), month 3 and day 1 give 0x2800 + 0x60 + 1 = 0x2861. The date comes
    // from the base header's time, taken as UTC, and the later extended header of type 0x54 does
    // not change it.
    EXPECT_EQ(h.dosDate, 0x2861);
    // 12:34:56 gives 0x6000 for the hours, 0x440 for the minutes and 0x1C for 28 two-second steps,
    // together 0x645C.
    EXPECT_EQ(h.dosTime, 0x645C);
    EXPECT_EQ(h.level, 2);
    EXPECT_STREQ(h.osName, "UNIX");
    EXPECT_EQ(Name(), "b.txt");
    EXPECT_EQ(h.hasDataCrc, 1);
    EXPECT_EQ(h.dataCrc, 0x5A36);
    // A level-2 packed size covers the data alone, so there is no chain to take off it. At level 1
    // extSize holds the length of the chain.
    EXPECT_EQ(h.extSize, 0);
    // The level-2 size field counts the whole header, and this header starts at offset 0, so its
    // size is also the offset of the data.
    EXPECT_EQ(h.headerSize, layout.dataPos[0]);
    EXPECT_EQ(h.dataPos, layout.dataPos[0]);
    EXPECT_EQ(h.nextPos, layout.dataPos[0] + 12);
    EXPECT_EQ(stream.pos, layout.dataPos[0]);
}

// What a header tells beyond the listing's columns, and where it is
// absent.
struct ExtrasCase {
    const char* what;
    Member member;
    int osByte;                     // -1: none
    // An empty optional here, or in the two fields below, means that the reader must clear the
    // matching flag and also leave the value at 0.
    std::optional<uint32_t> unixTime;
    std::optional<uint16_t> unixMode;
    std::optional<std::pair<uint16_t, uint16_t>> owner;   // user id, group id
};

// A member of `level` with the level-0/1 tail D (`tail`), its system byte
// and extended headers.
Member ExtrasMember(uint8_t level, int tail, uint8_t system, std::vector<lzhtools::ExtHeader> ext = {})
{
    Member m = StoredMember("f.txt", kHello, level);
    m.tail = tail;
    m.system = system;
    // Set at every level, but only level 2 has this time in its base header. The level-0 and
    // level-1 cases that expect no time show that none is made up from elsewhere.
    m.unixTime = 1700000000;
    // Appended, not assigned: at level 2 the name "f.txt" is itself in an extended header that
    // StoredMember put there, and replacing the list would lose it.
    m.ext.insert(m.ext.end(), ext.begin(), ext.end());
    return m;
}

Member WithUnixArea(Member m, const Bytes& area)
{
    m.unixArea = area;
    return m;
}

TEST_F(Reader, SystemByteAndUnixFieldsOfEveryLevel)
{
    using lzhtools::UnixArea;
    using lzhtools::UnixModeExt;
    using lzhtools::UnixOwnerExt;
    using lzhtools::UnixTimeExt;
    using Owner = std::pair<uint16_t, uint16_t>;
    const int kNone = lzhtools::kTailNone, kCrc = lzhtools::kTailCrc, kSystem = lzhtools::kTailCrcSystem,
              kExt = lzhtools::kTailCrcSystemExt, kUnix = lzhtools::kTailUnix;
    // In the level-0 Unix area a zero means absent: a time of 0 gives no time, and a mode of 0
    // gives neither mode nor owner, even with ids 5 and 6 stored. In extended headers the presence
    // of the header decides, so UnixOwnerExt(0, 0) is a real owner 0, 0. Headers too short for
    // their fields set nothing, and of two of one type the later one wins.
    const ExtrasCase cases[] = {
        {"level 0, nothing after the name", ExtrasMember(0, kNone, 'U'), -1, {}, {}, {}},
        {"level 0, CRC only", ExtrasMember(0, kCrc, 'U'), -1, {}, {}, {}},
        {"level 0, system byte", ExtrasMember(0, kSystem, 'M'), 'M', {}, {}, {}},
        {"level 0, Unix area", WithUnixArea(ExtrasMember(0, kUnix, 'M'), UnixArea(1234567890, 0100640, 1000, 100)),
         'U', 1234567890, 0100640, Owner{1000, 100}},
        {"level 0, Unix area of zeros", ExtrasMember(0, kUnix, 'M'), 'U', {}, {}, {}},
        {"level 0, Unix area with a time only", WithUnixArea(ExtrasMember(0, kUnix, 'M'), UnixArea(1500000000, 0, 5, 6)),
         'U', 1500000000, {}, {}},
        {"level 1, Unix extended headers",
         ExtrasMember(1, kExt, 'U', {UnixTimeExt(1234567890), UnixModeExt(0100755), UnixOwnerExt(1001, 50)}), 'U',
         1234567890, 0100755, Owner{1001, 50}},
        {"level 1, system byte and no extended headers", ExtrasMember(1, kExt, 'w'), 'w', {}, {}, {}},
        {"level 1, Unix extended headers too short for their fields",
         ExtrasMember(1, kExt, 'U', {RawExt(0x50, "\x01"), RawExt(0x51, "\x01\x02\x03"), RawExt(0x54, "\x01\x02\x03")}),
         'U', {}, {}, {}},
        {"level 1, the later of two of a type",
         ExtrasMember(1, kExt, 'U', {UnixTimeExt(1), UnixModeExt(0100600), UnixTimeExt(2), UnixModeExt(0100644)}), 'U',
         2, 0100644, {}},
        {"level 2, time of the base header", ExtrasMember(2, kExt, 'K'), 'K', 1700000000, {}, {}},
        {"level 2, Unix extended headers", ExtrasMember(2, kExt, 'U', {UnixModeExt(040755), UnixOwnerExt(0, 0)}), 'U',
         1700000000, 040755, Owner{0, 0}},
        {"level 2, a time extended header after the base time", ExtrasMember(2, kExt, 'U', {UnixTimeExt(1000000000)}),
         'U', 1000000000, {}, {}},
        // Data of other types over 100 bytes is skipped, not read.
        {"level 2, a mode extended header over 100 bytes",
         ExtrasMember(2, kExt, 'U', {RawExt(0x50, std::string("\xED\x01", 2) + std::string(120, 'x'))}), 'U',
         1700000000, {}, {}},
    };
    for (const ExtrasCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ReadMember(c.member), kHeaderRead);
        const LzhHeader& h = hdr;
        EXPECT_EQ(h.hasOsByte, c.osByte >= 0 ? 1 : 0);
        // A missing system byte must read as 0; the -1 is only this table's mark for none.
        EXPECT_EQ(h.osByte, c.osByte >= 0 ? c.osByte : 0);
        EXPECT_EQ(h.hasUnixTime, c.unixTime ? 1 : 0);
        EXPECT_EQ(h.unixTime, c.unixTime.value_or(0));
        EXPECT_EQ(h.hasUnixMode, c.unixMode ? 1 : 0);
        EXPECT_EQ(h.unixMode, c.unixMode.value_or(0));
        EXPECT_EQ(h.hasUnixOwner, c.owner ? 1 : 0);
        EXPECT_EQ(h.unixUid, c.owner ? c.owner->first : 0);
        EXPECT_EQ(h.unixGid, c.owner ? c.owner->second : 0);
        EXPECT_EQ(Name(), "f.txt");
    }
}

TEST_F(Reader, AnExtendedHeaderCutShortEndsTheArchive)
{
    // A level-1 chain of a time and a mode; the archive ends inside the
    // mode's next-size field: the header is cut, as one cut in its fixed
    // part is.
    Member m = ExtrasMember(1, lzhtools::kTailCrcSystemExt, 'U',
                            {lzhtools::UnixTimeExt(1234567890), lzhtools::UnixModeExt(0100755)});
    Layout layout;
    Bytes bytes = lzhtools::WriteArchive(Archive{{}, {m}, false}, &layout);
    bytes.resize(layout.dataPos[0] - 1);
    EXPECT_EQ(Read(bytes), kHeaderEndOfArchive);
}

TEST_F(Reader, NamesFromExtendedHeaders)
{
    const NameCase cases[] = {
        {1, "a", {DirectoryExt("x\xFFy\xFF")}, "x\\y\\a"},
        {2, "", {FileNameExt("b.txt"), DirectoryExt("d\xFF")}, "d\\b.txt"},
        {2, "", {DirectoryExt("d\xFF"), FileNameExt("b.txt")}, "d\\b.txt"},
        {1, "dir/sub/file", {}, "dir\\sub\\file"},
        {2, "", {FileNameExt("dir/sub/file")}, "dir\\sub\\file"},
        {1, "a", {FileNameExt("bc")}, "abc"},
        {1, "", {FileNameExt("long.name")}, "long.name"},
        {2,
         "",
         {RawExt(0x00, "\x01\x02"), RawExt(0x40, "\x20\x00"), RawExt(0x50, "\xED\x01"), RawExt(0x51, "\x01\x02\x03\x04"),
          RawExt(0x52, "group"), RawExt(0x53, "user"), RawExt(0x54, "\x00\x00\x00\x00"), FileNameExt("n")},
         "n"},
        {2, "", {}, ""},
        {2, "", {DirectoryExt("a\xFF" "b\xFF"), FileNameExt("")}, "a\\b\\"},
        // A directory text that does not end in a separator gets one; the
        // second byte of a two-byte character is none, and the text ends
        // at a zero byte.
        {2, "", {DirectoryExt("subdir"), FileNameExt("hello.txt")}, "subdir\\hello.txt"},
        {2, "", {FileNameExt("hello.txt"), DirectoryExt("a\xFF" "b")}, "a\\b\\hello.txt"},
        {1, "a", {DirectoryExt("x/y/")}, "x\\y\\a"},
        {1, "a", {DirectoryExt("\x95\x5C")}, "\x95\x5C\\a"},
        {1, "a", {DirectoryExt(std::string("d\0\xFFjunk", 7))}, "d\\a"},
        {2, "", {FileNameExt(""), DirectoryExt("docs")}, "docs\\"},
        // A half-width katakana is one character: the 0xFF after it is
        // the text's separator, and none is added.
        {1, "a", {DirectoryExt("\xB1\xFF")}, "\xB1\\a"},
        // A later directory text goes in front of an earlier one.
        {2, "", {DirectoryExt("b\xFF"), DirectoryExt("a"), FileNameExt("f")}, "a\\b\\f"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        Member m = StoredMember(c.baseName, kHello, c.level);
        m.ext = c.ext;
        Layout layout;
        ASSERT_EQ(ReadMember(m, &layout), kHeaderRead);
        EXPECT_EQ(Name(), c.name);
        EXPECT_EQ(hdr.dataPos, layout.dataPos[0]);
        EXPECT_EQ(stream.pos, layout.dataPos[0]);
        uint32_t chain = 0;
        for (const auto& e : c.ext)
            chain += static_cast<uint32_t>(e.data.size() + 3);
        if (c.level == 1) {
            EXPECT_EQ(hdr.extSize, chain) << "level 1 counts the whole chain";
            EXPECT_EQ(hdr.packedSize, 5 + chain);
            EXPECT_EQ(hdr.nextPos, layout.dataPos[0] + 5);
        } else {
            EXPECT_EQ(hdr.extSize, 0);
        }
    }
}

TEST_F(Reader, LongNameHeadersAreReadOthersSkippedAndNamesCutAt256)
{
    // With the three bytes of type and size, 97 characters make an extended header of exactly 100
    // bytes and 98 the first one over it.
    const std::string n97(97, 'n'), n98(98, 'n'), n200(200, 'n');
    // The cut falls on the end of the finished name. 97 + 97 leaves room for 62 of the third part,
    // and a directory of 96 plus its separator pushes a base name of 200 down to 159. A directory
    // of 300 fills all 256 places, so neither a separator nor the file name gets in.
    const NameCase cases[] = {
        // File names and directories over 100 bytes are read, as far as a
        // name holds; other types over 100 bytes are skipped past, and the
        // chain goes on after them.
        {2, "", {FileNameExt(n97)}, n97},
        {2, "", {FileNameExt(n98), FileNameExt("tail")}, n98 + "tail"},
        {2, "", {FileNameExt(n200)}, n200},
        {2, "", {DirectoryExt(std::string(150, 'd')), FileNameExt("f")}, std::string(150, 'd') + "\\f"},
        {2, "", {RawExt(0x40, std::string(200, 'x')), FileNameExt("tail")}, "tail"},
        {1, "base", {RawExt(0x01, std::string(5000, 'x')), DirectoryExt("d\xFF")},
         "d\\base" + std::string(250, 'x')},
        {2, "", {DirectoryExt(std::string(300, 'd')), FileNameExt("f")}, std::string(256, 'd')},
        // Names grow to 256 characters and no further.
        {2, "", {FileNameExt(std::string(97, 'A')), FileNameExt(std::string(97, 'B')), FileNameExt(std::string(97, 'C'))},
         std::string(97, 'A') + std::string(97, 'B') + std::string(62, 'C')},
        {1, std::string(200, 'f'), {DirectoryExt(std::string(96, 'd') + "\xFF")},
         std::string(96, 'd') + "\\" + std::string(159, 'f')},
        {1, std::string(230, 'f'), {FileNameExt(std::string(40, 'x'))}, std::string(230, 'f') + std::string(26, 'x')},
    };
    for (const NameCase& c : cases) {
        // Shortened, as these names run to 256 characters and would swamp a failure message.
        SCOPED_TRACE(c.name.substr(0, 20));
        Member m = StoredMember(c.baseName, kHello, c.level);
        m.ext = c.ext;
        Layout layout;
        ASSERT_EQ(ReadMember(m, &layout), kHeaderRead);
        EXPECT_EQ(Name(), c.name);
        EXPECT_LE(Name().size(), 256u);
        EXPECT_EQ(stream.pos, layout.dataPos[0]) << "the stream ends at the first packed byte";
        EXPECT_EQ(hdr.dataPos, layout.dataPos[0]);
    }
}

TEST_F(Reader, ExtendedHeadersShorterThanTheirSizeFieldEndTheChain)
{
    // An extended header needs at least 3 bytes for its type and next size, so 1 and 2 cannot be
    // real ones. They end the chain as 0 does, without an error.
    for (uint16_t size : {1, 2}) {
        // The member's chain: "a", then a header announced as 1 or 2 bytes.
        Member m = StoredMember("", kHello, 2);
        lzhtools::ExtHeader tiny = RawExt(0x01, "");
        tiny.announcedSize = size;
        m.ext = {FileNameExt("a"), tiny};
        Layout layout;
        ASSERT_EQ(ReadMember(m, &layout), kHeaderRead) << size;
        EXPECT_EQ(Name(), "a");
        // The header still ends where its size says.
        EXPECT_EQ(hdr.dataPos, layout.dataPos[0]);
    }
}

TEST_F(Reader, LevelTwoHeadersAreReadByTheirOwnSize)
{
    struct SizeCase {
        const char* what;
        std::vector<lzhtools::ExtHeader> ext;
        size_t padding;
        int sizeChange;          // applied to the true size field
        int32_t dataFromEnd;     // where the data starts, relative to the header's written end
    };
    // The fixed part has 26 bytes and the "n.txt" header 8, so 222 bytes of padding make 256 and
    // 478 make 512. Those sizes have a zero low byte, which comes first in the header and must not
    // be taken for the end marker. The last two cases understate the size by 2 while the written
    // bytes stay the same.
    const SizeCase cases[] = {
        {"over 255 bytes", {FileNameExt("n.txt"), RawExt(0x50, std::string(250, 'p'))}, 0, 0, 0},
        {"exactly 256 bytes", {FileNameExt("n.txt")}, 222, 0, 0},
        {"exactly 512 bytes", {FileNameExt("n.txt")}, 478, 0, 0},
        {"padded after the chain", {FileNameExt("n.txt"), RawExt(0x00, "\x01\x02")}, 1, 0, 0},
        {"size two bytes short", {RawExt(0x50, "\xED\x01"), FileNameExt("n.txt")}, 0, -2, 0},
        {"size short, no chain but the file name", {FileNameExt("n.txt")}, 0, -2, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Member m = StoredMember("", kHello, 2);
        m.ext = c.ext;
        // Padding that is not zero, so that a reader taking it for the end of the chain or for a
        // next member would show.
        m.padding.assign(c.padding, 0xAA);
        Bytes header;
        // A trial write to learn the true header size, which is then changed by the case's amount
        // and set as the announced size in the real write.
        lzhtools::AppendMember(header, m);
        uint16_t trueSize = static_cast<uint16_t>(header.size() - kHello.size());
        m.headerSize = static_cast<uint16_t>(trueSize + c.sizeChange);
        // A second member must be found right after the first one's data.
        Layout layout;
        Bytes bytes = lzhtools::WriteArchive(Archive{{}, {m, StoredMember("next", kHello, 1)}, true}, &layout);
        ASSERT_EQ(Read(bytes), kHeaderRead);
        EXPECT_EQ(Name(), "n.txt");
        EXPECT_EQ(hdr.dataPos, layout.dataPos[0]);
        EXPECT_EQ(stream.pos, layout.dataPos[0]);
        EXPECT_EQ(hdr.nextPos, layout.headerPos[1]);
        // Reading on from nextPos proves the offset in use: if it were off by a byte, the second
        // header would not read as "next".
        ASSERT_EQ(Read(bytes, hdr.nextPos), kHeaderRead);
        EXPECT_EQ(Name(), "next");
    }
}

TEST_F(Reader, LevelTwoSizeFieldThatSaysMoreThanTheChain)
{
    // The header claims 10 bytes beyond its chain: the packed data starts
    // at the header's end, not at the chain's.
    // The claimed bytes hold packed data, which no header CRC could have
    // covered when it was written: the header carries none.
    Member m = StoredMember("n.txt", kHello, 2);
    m.headerCrc = false;
    Bytes header;
    lzhtools::AppendMember(header, m);
    uint16_t chainEnd = static_cast<uint16_t>(header.size() - kHello.size());
    m.headerSize = static_cast<uint16_t>(chainEnd + 10);
    Bytes bytes = lzhtools::WriteArchive(Archive{{}, {m}, false});
    bytes.insert(bytes.end(), 20, 0x55);
    ASSERT_EQ(Read(bytes), kHeaderRead);
    EXPECT_EQ(hdr.dataPos, chainEnd + 10u);
    EXPECT_EQ(stream.pos, chainEnd + 10u);
    EXPECT_EQ(hdr.nextPos, chainEnd + 10u + 5u);
}

TEST_F(Reader, LevelTwoHeaderBeyondTheBufferIsAFormatError)
{
    Member m = StoredMember("n", Bytes(9000, 1), 2);
    m.headerSize = 8193;
    EXPECT_EQ(ReadMember(m), kHeaderBad);

    m.headerSize = 8192;
    m.padding.assign(8192 - 26 - 4, 0);
    EXPECT_EQ(ReadMember(m), kHeaderRead) << "8192 bytes still fit";
}

TEST_F(Reader, LevelTwoNeverReadsPastItsHeader)
{
    // The last member of an archive without end marker: a directory, an
    // empty file, a link.  Its header is the last thing in the stream.
    for (Member m : {lzhtools::DirectoryMember("sub/dir/", 2), StoredMember("empty", {}, 2)}) {
        Bytes bytes = lzhtools::WriteArchive(Archive{{}, {m}, false});
        stream.faults.failReadsFrom = static_cast<uint32_t>(bytes.size());
        ASSERT_EQ(Read(bytes), kHeaderRead);
        EXPECT_EQ(hdr.nextPos, bytes.size());
    }
    stream.faults = {};

    // A stream that ends inside a level-2 header is the end of the archive.
    Bytes bytes = lzhtools::WriteArchive(Archive{{}, {StoredMember("name.txt", {}, 2)}, false});
    for (size_t cut = 2; cut < bytes.size(); ++cut)
        EXPECT_EQ(Read(Bytes(bytes.begin(), bytes.begin() + cut)), kHeaderEndOfArchive) << cut;
}

// Level-0 headers of other systems: past D = 23 (other than 25 and 34)
// the CRC-16 and the system byte, then an area of the system's own,
// skipped.
TEST_F(Reader, LevelZeroTailsOfOtherSystems)
{
    // The name has 5 characters, so a tail of 255 - 5 brings the header size to 255, the most its
    // one-byte field can hold.
    const std::pair<int, uint8_t> cases[] = {{24, 'K'}, {38, 'K'}, {44, '9'}, {255 - 5, 'M'}};
    for (const auto& [tail, system] : cases) {
        SCOPED_TRACE(tail);
        Member m = StoredMember("a.txt", kHello, 0);
        m.tail = tail;
        m.system = system;
        Layout layout;
        ASSERT_EQ(ReadMember(m, &layout), kHeaderRead);
        const LzhHeader& h = hdr;
        EXPECT_EQ(Name(), "a.txt");
        EXPECT_EQ(h.hasDataCrc, 1);
        EXPECT_EQ(h.dataCrc, lzhtools::Crc16(kHello.data(), kHello.size()));
        EXPECT_EQ(h.hasOsByte, 1);
        EXPECT_EQ(h.osByte, system);
        EXPECT_STREQ(h.osName, system == 'M' ? "MSDOS" : "Unknown");
        EXPECT_EQ(h.dataPos, layout.dataPos[0]);
        EXPECT_EQ(stream.pos, layout.dataPos[0]);
        EXPECT_EQ(h.nextPos, layout.dataPos[0] + 5);
    }
}

// Level 3: level 2's layout with 32-bit sizes, its extended headers read
// one at a time (the I/O buffer holds only the 32 bytes of the fixed
// part), the packed data at the later of the header's end and the
// chain's end.
TEST_F(Reader, LevelThreeHeaders)
{
    lzhtools::ExtHeader tiny = RawExt(0x01, "");
    // One less than the 5 bytes a level-3 extended header needs for its type and 32-bit next size.
    tiny.announcedSize = 4;
    struct Level3Case {
        const char* what;
        std::vector<lzhtools::ExtHeader> ext;
        size_t padding;
        int sizeChange;   // applied to the true size field
        std::string name;
    };
    // After the header that is too small, the name "b" is still in the file but must not be read.
    // The last case takes off 7 bytes, the whole length of the mode header (5 + 2), so the
    // announced size ends in front of it; the chain goes further, and the data starts at the
    // chain's end.
    const Level3Case cases[] = {
        {"name and directory", {FileNameExt("b.txt"), DirectoryExt("d\xFF")}, 0, 0, "d\\b.txt"},
        {"directory first", {DirectoryExt("x\xFFy"), FileNameExt("b.txt")}, 0, 0, "x\\y\\b.txt"},
        {"an unknown extended header of 300 bytes", {RawExt(0x7F, std::string(297, 'x')), FileNameExt("n")}, 0, 0,
         "n"},
        {"a name of 300 bytes", {FileNameExt(std::string(300, 'n'))}, 0, 0, std::string(256, 'n')},
        {"a chain header under 5 bytes ends the chain", {FileNameExt("a"), tiny, FileNameExt("b")}, 0, 0, "a"},
        {"size beyond the chain", {FileNameExt("n")}, 10, 0, "n"},
        {"size short of the chain", {FileNameExt("n"), RawExt(0x50, "\xED\x01")}, 0, -7, "n"},
    };
    for (const Level3Case& c : cases) {
        SCOPED_TRACE(c.what);
        Member m = StoredMember("", kHello, 3);
        m.method = "-lh5-";
        m.ext = c.ext;
        m.padding.assign(c.padding, 0xAA);
        m.system = '2';
        m.unixTime = 951914096;   // 2000-03-01 12:34:56 UTC
        Bytes header;
        lzhtools::AppendMember(header, m);
        // The written size includes the padding, so the case with 10 bytes of it announces a
        // header that ends 10 bytes after its chain.
        m.headerSize = static_cast<uint32_t>(header.size() - kHello.size() + c.sizeChange);
        Layout layout;
        Bytes bytes = lzhtools::WriteArchive(Archive{{}, {m, StoredMember("next", kHello, 3)}, true}, &layout);
        ASSERT_EQ(Read(bytes), kHeaderRead);
        const LzhHeader& h = hdr;
        EXPECT_EQ(Name(), c.name);
        EXPECT_STREQ(h.method, "-lh5-");
        EXPECT_EQ(h.level, 3);
        EXPECT_EQ(h.packedSize, 5u);
        EXPECT_EQ(h.originalSize, 5u);
        EXPECT_EQ(h.dosDate, 0x2861);
        EXPECT_EQ(h.dosTime, 0x645C);
        EXPECT_EQ(h.osByte, '2');
        EXPECT_STREQ(h.osName, "Unknown");
        EXPECT_EQ(h.hasDataCrc, 1);
        EXPECT_EQ(h.dataCrc, lzhtools::Crc16(kHello.data(), kHello.size()));
        EXPECT_EQ(h.extSize, 0u);
        EXPECT_EQ(h.dataPos, layout.dataPos[0]);
        EXPECT_EQ(stream.pos, layout.dataPos[0]);
        EXPECT_EQ(h.nextPos, layout.headerPos[1]);
        // Holds across all cases because the buffer starts as zeros and the second member read in
        // each round is level 3 too.
        EXPECT_EQ(std::count(link.ioBuffer + 32, link.ioBuffer + kIoBufferSize, 0), kIoBufferSize - 32)
            << "only the fixed part went into the I/O buffer";
        ASSERT_EQ(Read(bytes, h.nextPos), kHeaderRead);
        EXPECT_EQ(Name(), "next");
    }
}

TEST_F(Reader, LevelThreeSizesOutsideTheFormatAreFormatErrors)
{
    struct RefusedCase {
        const char* what;
        std::optional<uint32_t> headerSize;
        std::optional<uint16_t> sizeWidth;
        std::optional<uint32_t> firstExtSize;
    };
    const RefusedCase cases[] = {
        {"a header of 31 bytes", 31, {}, {}},
        {"a header of 1 MiB + 1", (1u << 20) + 1, {}, {}},
        {"a header of 4 GiB - 1", 0xFFFFFFFFu, {}, {}},
        {"16-bit sizes", {}, 2, {}},
        {"64-bit sizes", {}, 8, {}},
        {"a chain past 1 MiB", {}, {}, 1u << 20},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        Member m = StoredMember("n", kHello, 3);
        m.headerSize = c.headerSize;
        m.sizeWidth = c.sizeWidth;
        m.firstExtSize = c.firstExtSize;
        EXPECT_EQ(ReadMember(m), kHeaderBad);
    }
    // 1 MiB itself is a size a header may have.
    Member m = StoredMember("n", kHello, 3);
    m.padding.assign((1u << 20) - 32 - 7 - 6, 0);
    Layout layout;
    ASSERT_EQ(ReadMember(m, &layout), kHeaderRead);
    EXPECT_EQ(layout.dataPos[0], 1u << 20);
    EXPECT_EQ(hdr.dataPos, 1u << 20);
    EXPECT_EQ(Name(), "n");
}

// Every member of every corpus archive: the packed data starts where the
// manifest says and the input stands there after the header.
TEST_F(Reader, CorpusMembersStartWhereTheManifestSays)
{
    if (!corpus::Present())
        GTEST_SKIP() << "no corpus at " << corpus::Dir();
    for (const auto& [archive, lines] : corpus::ByArchive()) {
        SCOPED_TRACE(archive);
        if (!lines.front().IsRow())
            continue;
        stream.data = corpus::Archive(archive);
        stream.pos = 0;
        uint32_t pos = 0;
        if (lines.front().IsSfx()) {
            ASSERT_EQ(FindSfxHeader(&link, &listing), 1);
            pos = listing.sfxOffset;
        }
        size_t row = 0;
        for (int guard = 0; guard < 100 && row < lines.size() && lines[row].IsRow(); ++guard) {
            stream.pos = pos;
            link.curPos = pos;
            ASSERT_EQ(ReadLinkedHeader(&hdr, &link), kHeaderRead);
            ASSERT_GT(hdr.nextPos, pos);
            pos = hdr.nextPos;
            size_t length = strlen(hdr.name);
            if (length > 0 && hdr.name[length - 1] == '\\' && strncmp(hdr.method, "-lhd-", 5) == 0)
                continue;
            SCOPED_TRACE(lines[row].row);
            EXPECT_EQ(hdr.dataPos, lines[row].dataOffset);
            EXPECT_EQ(stream.pos, lines[row].dataOffset);
            EXPECT_EQ(hdr.packedSize - hdr.extSize, lines[row].packedSize);
            EXPECT_EQ(hdr.method, lines[row].method);
            ++row;
        }
        EXPECT_EQ(row, lines.size());
    }
}

// A header proves itself before it is read: a wrong level-0/1 checksum
// or a wrong header CRC (levels 2 and 3, in a long level-3 chain too) is
// a format error; a level-2/3 header without a header-CRC extended
// header is read as it stands.
TEST_F(Reader, HeadersWhoseChecksumOrHeaderCrcIsWrongAreFormatErrors)
{
    const struct {
        const char* what;
        uint8_t level;
        bool headerCrc;
        std::vector<lzhtools::ExtHeader> ext;
        int flipAt;       // a byte of the written header changed, or -1
        int32_t result;
    } cases[] = {
        {"level 0, sound", 0, true, {}, -1, kHeaderRead},
        {"level 0, a name byte changed", 0, true, {}, 22, kHeaderBad},
        {"level 1, the packed size changed", 1, true, {}, 8, kHeaderBad},
        {"level 2, sound", 2, true, {}, -1, kHeaderRead},
        {"level 2, the packed size changed", 2, true, {}, 8, kHeaderBad},
        {"level 2, a file-name byte changed", 2, true, {}, 35, kHeaderBad},
        {"level 2 without a header CRC, changed", 2, false, {}, 8, kHeaderRead},
        {"level 3, sound", 3, true, {RawExt(0x7F, std::string(600, 'x'))}, -1, kHeaderRead},
        {"level 3, the packed size changed", 3, true, {RawExt(0x7F, std::string(600, 'x'))}, 8, kHeaderBad},
        {"level 3, a byte of a long extended header changed", 3, true, {RawExt(0x7F, std::string(600, 'x'))}, 500,
         kHeaderBad},
        {"level 3 without a header CRC, changed", 3, false, {}, 8, kHeaderRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Member m = StoredMember("name.txt", kHello, c.level);
        m.headerCrc = c.headerCrc;
        m.ext.insert(m.ext.end(), c.ext.begin(), c.ext.end());
        Layout layout;
        Bytes bytes = lzhtools::WriteArchive(Archive{{}, {m}, true}, &layout);
        if (c.flipAt >= 0)
            bytes[static_cast<size_t>(c.flipAt)] ^= 0x01;
        EXPECT_EQ(Read(bytes), c.result);
        if (c.result == kHeaderRead)
            EXPECT_EQ(stream.pos, layout.dataPos[0]) << "the input stands at the packed data";
    }
}

}  // namespace
