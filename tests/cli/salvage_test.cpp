// lzhview salvage: every member that comes out whole, also after a
// broken header, found again by the next header that proves itself; the
// ranges passed over reported, and nothing written outside the directory.
#include <algorithm>

#include <gtest/gtest.h>

#include "lib/archive_writer.h"
#include "lib/crc16.h"
#include "lib/lh5_encoder.h"
#include "run.h"

namespace {

using cli::Invoke;
using cli::Result;
using cli::ScratchDir;
using lzhtools::Bytes;
using lzhtools::ToBytes;

Bytes Lines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + " of a member worth saving\n";
    return ToBytes(text);
}

// Five members over every header level, one of them packed.
lzhtools::Archive FiveMembers(lzhtools::Layout& layout, Bytes& bytes)
{
    lzhtools::Archive a;
    Bytes text = Lines(200);
    a.members = {lzhtools::StoredMember("m0.txt", Lines(3), 1), lzhtools::StoredMember("m1.txt", Lines(4), 1),
                 lzhtools::PackedMember("-lh5-", "dir\\m2.txt", lzhtools::EncodeLh5(text), text, 2),
                 lzhtools::StoredMember("m3.txt", Lines(5), 0), lzhtools::StoredMember("m4.txt", Lines(6), 2)};
    bytes = lzhtools::WriteArchive(a, &layout);
    return a;
}

std::string Range(uint32_t from, uint32_t to)
{
    return "skipped bytes " + std::to_string(from) + "-" + std::to_string(to - 1) + " (" +
           std::to_string(to - from) + " bytes)";
}

TEST(Salvage, EveryMemberAroundADamagedHeaderComesOut)
{
    lzhtools::Layout at;
    Bytes sound;
    FiveMembers(at, sound);
    enum { kCut = -1, kSound = -2 };
    const std::vector<std::pair<std::string, Bytes>> contents = {
        {"m0.txt", Lines(3)}, {"m1.txt", Lines(4)}, {"dir/m2.txt", Lines(200)}, {"m3.txt", Lines(5)},
        {"m4.txt", Lines(6)}};
    const std::vector<std::string> allButM1 = {"dir", "dir/m2.txt", "m0.txt", "m3.txt", "m4.txt"};
    const std::string readOn = ", a header that checks out at " + std::to_string(at.headerPos[2]) +
                               ", read on from there\n";
    const struct {
        const char* what;
        size_t offset;          // a byte changed (or the size cut to it)
        int value;              // its new value; kCut cuts the archive there, kSound changes nothing
        int status;
        std::vector<std::string> tree;
        std::string report;     // a line of the report
        std::string damaged;    // a member that may come out or not (its data were not touched)
    } cases[] = {
        {"sound", 0, kSound, 0, {"dir", "dir/m2.txt", "m0.txt", "m1.txt", "m3.txt", "m4.txt"},
         "5 members recovered, 0 failed; 0 bytes skipped in 0 ranges\n"},
        {"second method field", at.headerPos[1] + 3, 'X', 1, allButM1, Range(at.headerPos[1], at.headerPos[2]) + readOn},
        {"second level byte", at.headerPos[1] + 20, 7, 1, allButM1, Range(at.headerPos[1], at.headerPos[2]) + readOn},
        // The zero byte reads as an end marker, which is no byte lost.
        {"second header a zero byte", at.headerPos[1], 0, 1, allButM1, Range(at.headerPos[1] + 1, at.headerPos[2]) + readOn},
        {"cut in the fourth header", at.headerPos[3] + 10, kCut, 1, {"dir", "dir/m2.txt", "m0.txt", "m1.txt"},
         Range(at.headerPos[3], at.headerPos[3] + 10) + ": no header after them checks out\n"},
        // A packed size that leads past the end: the header's checksum
        // (level 1) or header CRC (level 2) disproves it, and the filter
        // refuses it.
        {"second packed size", at.headerPos[1] + 10, 0x40, 1, allButM1, Range(at.headerPos[1], at.headerPos[2]) + readOn,
         "m1.txt"},
        {"third packed size", at.headerPos[2] + 9, 0x10, 1, {"m0.txt", "m1.txt", "m3.txt", "m4.txt"},
         Range(at.headerPos[2], at.headerPos[3]) + ", a header that checks out at " + std::to_string(at.headerPos[3]) +
             ", read on from there\n",
         "dir/m2.txt"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        Bytes bytes = sound;
        if (c.value == kCut)
            bytes.resize(c.offset);
        else if (c.value != kSound)
            bytes[c.offset] = static_cast<uint8_t>(c.value);
        cli::WriteFile(dir / "a.lzh", bytes);
        Result r = Invoke({"salvage", dir / "a.lzh", "-C", dir / "out"});
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        std::vector<std::string> tree = cli::Tree(dir / "out");
        if (!c.damaged.empty()) {
            tree.erase(std::remove(tree.begin(), tree.end(), c.damaged), tree.end());
            if (c.damaged.find('/') != std::string::npos)
                tree.erase(std::remove(tree.begin(), tree.end(), "dir"), tree.end());
        }
        EXPECT_EQ(tree, c.tree) << c.what;
        EXPECT_NE(r.out.find(c.report), std::string::npos) << c.what << ":\n" << r.out;
        for (const auto& [name, bytesOfIt] : contents)
            if (std::find(c.tree.begin(), c.tree.end(), name) != c.tree.end())
                EXPECT_EQ(cli::ReadFile(dir / ("out/" + name)), bytesOfIt) << c.what << ": " << name;
    }
}

// A run of bytes inside a member's stored data that checks out as a
// header, once that member's own header is broken: its member fails (its
// CRC-16 is wrong, and its packed size claims the members after it), so
// the search goes on from its next byte and every member after it comes
// out; the false header's member is neither written nor counted.
TEST(Salvage, AFalseHeaderInsideStoredDataIsPassedOver)
{
    ScratchDir dir;
    lzhtools::Member falseHeader = lzhtools::StoredMember("false.txt", ToBytes("not the bytes after it\n"), 0);
    falseHeader.packedSize = 600;
    Bytes inside = Lines(2);
    const uint32_t falseAt = static_cast<uint32_t>(inside.size());
    lzhtools::Layout falseLayout;
    Bytes written = lzhtools::WriteArchive(lzhtools::Archive{{}, {falseHeader}, false}, &falseLayout);
    inside.insert(inside.end(), written.begin(), written.begin() + falseLayout.dataPos[0]);   // the header alone
    Bytes more = Lines(3);
    inside.insert(inside.end(), more.begin(), more.end());

    lzhtools::Archive a;
    a.members = {lzhtools::StoredMember("m0.txt", Lines(3), 1), lzhtools::StoredMember("m1.txt", inside, 1),
                 lzhtools::StoredMember("m2.txt", Lines(4), 0), lzhtools::StoredMember("m3.txt", Lines(5), 2)};
    lzhtools::Layout at;
    Bytes bytes = lzhtools::WriteArchive(a, &at);
    bytes[at.headerPos[1] + 3] = 'X';   // m1's method field: no header
    cli::WriteFile(dir / "a.lzh", bytes);

    Result r = Invoke({"salvage", dir / "a.lzh", "-C", dir / "out"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(cli::Tree(dir / "out"), (std::vector<std::string>{"m0.txt", "m2.txt", "m3.txt"}));
    EXPECT_NE(r.out.find(Range(at.headerPos[1], at.headerPos[2]) + ": the header at " +
                         std::to_string(at.dataPos[1] + falseAt) +
                         " checks out but its member does not, a header that checks out at " +
                         std::to_string(at.headerPos[2]) + ", read on from there\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("3 members recovered, 0 failed;"), std::string::npos) << r.out;
    EXPECT_EQ(cli::ReadFile(dir / "out/m3.txt"), Lines(5));
}

// A directory entry's header that does not check out is a stop like a
// member's: the members before it come out, the search goes on after it.
TEST(Salvage, ADirectoryEntryThatDoesNotCheckOutIsAStop)
{
    lzhtools::Archive a;
    a.members = {lzhtools::StoredMember("m0.txt", Lines(3), 1), lzhtools::DirectoryMember("d/", 1),
                 lzhtools::StoredMember("m1.txt", Lines(4), 1), lzhtools::StoredMember("m2.txt", Lines(5), 1)};
    lzhtools::Layout at;
    Bytes bytes = lzhtools::WriteArchive(a, &at);
    bytes[at.headerPos[1] + 1] ^= 0x5A;   // the level-1 header's checksum
    ScratchDir dir;
    cli::WriteFile(dir / "a.lzh", bytes);
    Result r = Invoke({"salvage", dir / "a.lzh", "-C", dir / "out"});
    EXPECT_EQ(r.status, 1) << r.err;
    // The filter refuses the entry's header: it is not made.
    EXPECT_EQ(cli::Tree(dir / "out"), (std::vector<std::string>{"m0.txt", "m1.txt", "m2.txt"}));
    EXPECT_NE(r.out.find(Range(at.headerPos[1], at.headerPos[2]) + ", a header that checks out at " +
                         std::to_string(at.headerPos[2]) + ", read on from there\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(cli::ReadFile(dir / "out/m2.txt"), Lines(5));
}

// A level-3 header (the word 4 at offsets 0-1, 32-bit sizes) proves
// itself by sizes in range; a member after a damaged header with a path
// that climbs out is refused, and nothing lands outside the directory.
TEST(Salvage, LevelThreeHeadersAreFoundAndNothingIsWrittenOutside)
{
    ScratchDir dir;
    lzhtools::Archive a;
    a.members = {lzhtools::StoredMember("first.txt", Lines(2), 1), lzhtools::StoredMember("broken.txt", Lines(2), 1)};
    a.members[1].method = "-zz0-";
    a.endMarker = false;
    Bytes bytes = lzhtools::WriteArchive(a);
    uint32_t level3At = static_cast<uint32_t>(bytes.size());
    const std::string name = "l3.txt", data = "level three\n";
    auto le = [&bytes](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    le(4, 2);
    for (char ch : std::string("-lh0-"))
        bytes.push_back(static_cast<uint8_t>(ch));
    le(static_cast<uint32_t>(data.size()), 4);
    le(static_cast<uint32_t>(data.size()), 4);
    le(1700000000, 4);
    const uint16_t dataCrc = lzhtools::Crc16(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    bytes.insert(bytes.end(), {0x20, 3, static_cast<uint8_t>(dataCrc), static_cast<uint8_t>(dataCrc >> 8), 'U'});
    const uint32_t nameExt = 1 + static_cast<uint32_t>(name.size()) + 4;
    le(32 + nameExt, 4);
    le(nameExt, 4);
    bytes.push_back(0x01);
    bytes.insert(bytes.end(), name.begin(), name.end());
    le(0, 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    lzhtools::Archive rest;
    rest.members = {lzhtools::StoredMember("..\\evil.txt", ToBytes("evil\n"), 1),
                    lzhtools::StoredMember("last.txt", Lines(2), 1)};
    Bytes tail = lzhtools::WriteArchive(rest);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    cli::WriteFile(dir / "a.lzh", bytes);

    Result r = Invoke({"salvage", dir / "a.lzh", "-C", dir / "out/in"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(", a header that checks out at " + std::to_string(level3At) + ", read on from there\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("(../evil.txt): refused: path with a '..' component"), std::string::npos) << r.err;
    std::vector<std::string> tree = cli::Tree(dir / "out");
    EXPECT_NE(std::find(tree.begin(), tree.end(), "in/last.txt"), tree.end());
    EXPECT_NE(std::find(tree.begin(), tree.end(), "in/first.txt"), tree.end());
    EXPECT_EQ(std::find(tree.begin(), tree.end(), "evil.txt"), tree.end());
    EXPECT_FALSE(cli::Exists(dir / "evil.txt"));
}

}  // namespace
