// Damaged archives through every command that lists: a listing that ends
// before the members do is an error with one message that says where and
// why; bytes after the end marker are noted, or, when a header there
// checks out, an error; a file that only begins with a zero byte is not
// taken for an empty archive.
#include <gtest/gtest.h>

#include "lib/archive_writer.h"
#include "lib/pack_methods.h"
#include "run.h"

namespace {

using cli::Invoke;
using cli::Result;
using cli::ScratchDir;
using lzhtools::Bytes;
using lzhtools::ToBytes;

// Three stored members, levels 1, 2 and 0.
lzhtools::Archive ThreeMembers()
{
    lzhtools::Archive a;
    a.members = {lzhtools::StoredMember("one.txt", ToBytes("first member\n"), 1),
                 lzhtools::StoredMember("two.txt", ToBytes("second member\n"), 2),
                 lzhtools::StoredMember("three.txt", ToBytes("third member\n"), 0)};
    return a;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(Damaged, EveryCommandSaysWhereAndWhyTheListingEnded)
{
    lzhtools::Layout at;
    const Bytes sound = lzhtools::WriteArchive(ThreeMembers(), &at);
    const std::string h1 = std::to_string(at.headerPos[1]), h2 = std::to_string(at.headerPos[2]);
    const std::string end = std::to_string(at.endPos);

    // Row 0's packed size leads past the end; its checksum is mended, so
    // only where it leads is wrong.
    Bytes pastEnd = sound;
    pastEnd[7] = 0xF0;
    lzhtools::FixLevel01Checksum(pastEnd.data());
    Bytes cut(sound.begin(), sound.begin() + at.headerPos[1] + 15);
    Bytes badChecksum = sound;
    badChecksum[at.headerPos[2] + 22] ^= 0x20;   // a name byte of the level-0 header
    Bytes badHeaderCrc = sound;
    badHeaderCrc[at.headerPos[1] + 11] ^= 0x01;  // the original size of the level-2 header
    Bytes joined = sound;
    joined.insert(joined.end(), sound.begin(), sound.end());
    Bytes junk = sound;
    junk.insert(junk.end(), {'j', 'u', 'n', 'k', '-', 'l', 'h', 0x01, 0x02});
    Bytes amiga = {0x00, 0x00, 0x03, 0xF3, 0x00, 0x00, 0x00, 0x00};
    amiga.resize(300, 0x4E);
    amiga.insert(amiga.end(), sound.begin(), sound.end());

    const std::string salvage = " (try lzhview salvage)";
    const struct {
        const char* what;
        Bytes bytes;
        int status;
        size_t listed;          // rows listed
        std::string message;    // on standard error, once
    } cases[] = {
        {"a packed size past the end", pastEnd, 1, 1,
         "the next header would start at offset " + std::to_string(at.headerPos[1] + 0xF0 - sound[7]) +
             ", past the end of the file (" + std::to_string(sound.size()) +
             " bytes): the file is cut short or a packed size is wrong; the listing stopped after row 0" + salvage},
        {"cut inside a header", cut, 1, 1,
         "the file ends inside the header at offset " + h1 + "; the listing stopped after row 0" + salvage},
        {"a wrong checksum", badChecksum, 1, 2,
         "malformed member header at offset " + h2 + ": its checksum is wrong; the listing stopped after row 1" +
             salvage},
        {"a wrong header CRC", badHeaderCrc, 1, 1,
         "malformed member header at offset " + h1 + ": its header CRC is wrong; the listing stopped after row 0" +
             salvage},
        {"a second archive joined on", joined, 1, 3,
         "a header that checks out lies at offset " + std::to_string(sound.size()) + ", after the end marker at offset " +
             end + ": the members from there on are not read" + salvage},
        {"junk after the end marker", junk, 0, 3,
         "note: @: 9 bytes after the end marker at offset " + end + " hold no member header"},
        {"an Amiga program's stub before the archive", amiga, 0, 3, ""},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const std::string path = dir / "a.lzh";
        cli::WriteFile(path, c.bytes);
        std::string message = c.message;
        if (message.rfind("note: @", 0) == 0)
            message = "note: " + path + message.substr(7);
        else if (!message.empty())
            message = path + ": " + message;
        const std::vector<std::vector<std::string>> commands = {
            {"list", path}, {"test", path}, {"cat", path, "*"}, {"extract", path, "-C", dir / "out"}};
        for (const std::vector<std::string>& command : commands) {
            SCOPED_TRACE(std::string(c.what) + ": " + command[0]);
            Result r = Invoke(command);
            EXPECT_EQ(r.status, c.status) << r.err;
            if (message.empty())
                EXPECT_EQ(r.err, "");
            else
                EXPECT_EQ(Count(r.err, message), 1u) << r.err;
            EXPECT_EQ(Count(r.err, "lzhview: "), message.empty() ? 0u : 1u) << "one message: " << r.err;
            if (command[0] == "test")
                EXPECT_NE(r.out.find(std::to_string(c.listed) + (c.listed == 1 ? " member" : " members") +
                                     " tested, all ok"),
                          std::string::npos)
                    << r.out;
        }
    }
}

// A damaged member of a method that LzhInit's ten slots do not name is
// damaged, not of a method the filter does not read.
TEST(Damaged, AMemberOfEveryMethodIsDamagedNotUnknown)
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i) + " of a member\n";
    const Bytes data = ToBytes(text);
    for (const char* name : {"-lh6-", "-lh7-", "-lhx-"}) {
        SCOPED_TRACE(name);
        lzhtools::Archive a;
        a.members = {lzhtools::PackedMember(name, "m.txt", lzhtools::FindPackMethod(name)->encode(data), data)};
        lzhtools::Layout at;
        Bytes bytes = lzhtools::WriteArchive(a, &at);
        bytes[at.dataPos[0] + 40] ^= 0x55;
        ScratchDir dir;
        cli::WriteFile(dir / "a.lzh", bytes);
        Result r = Invoke({"test", dir / "a.lzh"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out.find("is not one this filter reads"), std::string::npos) << r.out;
        EXPECT_TRUE(r.out.find("damaged or cut short") != std::string::npos ||
                    r.out.find("its data do not match its CRC-16") != std::string::npos)
            << r.out;
    }
}

}  // namespace
