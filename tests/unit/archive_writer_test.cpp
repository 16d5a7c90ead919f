// The archive writer against headers that other archivers wrote: the same
// description gives the same bytes, checksum and CRC-16 included.
#include <gtest/gtest.h>

#include "common/corpus.h"
#include "lib/archive_writer.h"

namespace {

using lzhtools::Bytes;
using lzhtools::Member;

Bytes Prefix(const Bytes& bytes, size_t length)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size())));
}

TEST(ArchiveWriter, LevelZeroHeaderAsAnotherArchiverWroteIt)
{
    if (!corpus::Present())
        GTEST_SKIP() << "no corpus at " << corpus::Dir();
    // The first member of the Shift_JIS sample: level 0, tail 23.
    Member m = lzhtools::StoredMember("\x83\x5C", lzhtools::ToBytes("katakana so\n"), 0);
    m.tail = lzhtools::kTailCrcSystem;
    m.system = 'M';
    m.dosDateTime = 0x5A216000;
    Bytes written;
    lzhtools::AppendMember(written, m);
    EXPECT_EQ(written, Prefix(corpus::Archive("crafted/sjis_names.lzh"), written.size()));
}

TEST(ArchiveWriter, LevelTwoHeaderAsAnotherArchiverWroteIt)
{
    if (!corpus::Present())
        GTEST_SKIP() << "no corpus at " << corpus::Dir();
    // A UNIX symbolic link: level 2, no packed bytes, four extended headers,
    // the first the header CRC that the writer computes.
    Member m;
    m.level = 2;
    m.method = "-lhd-";
    m.unixTime = 0x4B3D3B00;
    m.system = 'U';
    m.ext = {lzhtools::RawExt(0x50, "\xFF\xA1"), lzhtools::RawExt(0x51, "\xE8\x03\xE8\x03"),
             lzhtools::FileNameExt("symlink|target")};
    Bytes written = lzhtools::WriteArchive({{}, {m}, true});
    EXPECT_EQ(written, corpus::Archive("real/unix_level2_symlink.lzh"));
}

TEST(ArchiveWriter, LayoutAndOverrides)
{
    Member a = lzhtools::StoredMember("a", {1, 2, 3}, 1);
    a.ext = {lzhtools::DirectoryExt("d\xFF")};
    Member b = lzhtools::StoredMember("b", {4}, 2);
    b.packedSize = 0xFFFFFFF0;
    b.originalSize = 77;
    b.crc = 0xBEEF;
    b.headerSize = 0x1234;
    lzhtools::Layout layout;
    Bytes out = lzhtools::WriteArchive({Bytes(5, 'S'), {a, b}, false}, &layout);
    ASSERT_EQ(layout.headerPos, (std::vector<uint32_t>{5, 5 + 28 + 5 + 3}));
    // Level 1: base header (22 bytes, the name, a 5-byte tail), then the
    // 5-byte chain.
    EXPECT_EQ(layout.dataPos[0], 5u + 28 + 5);
    EXPECT_EQ(out[5 + 7], 3 + 5) << "the level-1 packed size counts the extended headers";
    const uint8_t* h = out.data() + layout.headerPos[1];
    EXPECT_EQ(h[0] | h[1] << 8, 0x1234);
    EXPECT_EQ(h[7] | h[8] << 8 | h[9] << 16 | static_cast<uint32_t>(h[10]) << 24, 0xFFFFFFF0u);
    EXPECT_EQ(h[11], 77);
    EXPECT_EQ(h[21] | h[22] << 8, 0xBEEF);
    EXPECT_EQ(layout.endPos, out.size()) << "no end marker";
}

}  // namespace
