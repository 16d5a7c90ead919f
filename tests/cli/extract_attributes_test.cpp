// What lzhview extract gives an entry besides its bytes, from the header's
// details: the UNIX time or the DOS date-time as local time (in several
// time zones), the mode under the umask, directory entries with their
// times set after their contents, and symbolic links with their stored
// targets, never written through.
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/archive_writer.h"
#include "run.h"

namespace {

using cli::Result;
using cli::ScratchDir;
using lzhtools::Bytes;
using lzhtools::ToBytes;

std::string Le16(uint32_t v)
{
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}

std::string Le32(uint32_t v)
{
    return Le16(v) + Le16(v >> 16);
}

// Extended headers of UNIX mode and UNIX time.
lzhtools::ExtHeader ModeExt(uint32_t mode)
{
    return lzhtools::RawExt(0x50, Le16(mode));
}

lzhtools::ExtHeader TimeExt(uint32_t seconds)
{
    return lzhtools::RawExt(0x54, Le32(seconds));
}

// A level-1 or level-2 member without data (-lhd-): a directory entry or,
// with a '|' in its name, a link.
lzhtools::Member EntryWithoutData(const std::string& name, uint8_t level)
{
    lzhtools::Member m = lzhtools::StoredMember(name, {}, level);
    m.method = "-lhd-";
    return m;
}

time_t UtcSeconds(int year, int month, int day, int hour, int minute, int second)
{
    struct tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return timegm(&tm);
}

struct stat Lstat(const std::string& path)
{
    struct stat st = {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

class ExtractAttributes : public ::testing::Test {
protected:
    ScratchDir dir;

    std::string Write(const lzhtools::Archive& archive)
    {
        std::string path = dir / "a.lzh";
        cli::WriteFile(path, lzhtools::WriteArchive(archive));
        return path;
    }
    // lzhview extract under `umask` in the time zone `tz`.
    Result Extract(const std::vector<std::string>& args, const std::string& tz = "UTC0", const char* mask = "022")
    {
        std::vector<std::string> all = {"-c", std::string("umask ") + mask + "; exec \"$@\"", "sh", cli::Program(),
                                        "extract"};
        all.insert(all.end(), args.begin(), args.end());
        return cli::RunProgram("/bin/sh", all, ".", {"TZ=" + tz});
    }
};

// A level-2 time and a level-1 UNIX-time extended header are the same
// instant in every zone; a DOS date-time alone is a local time there.
TEST_F(ExtractAttributes, TimesFromTheUnixTimeElseTheDosDateTimeAsLocalTime)
{
    lzhtools::Archive a;
    lzhtools::Member level2 = lzhtools::StoredMember("level2.txt", ToBytes("2\n"), 2);
    level2.unixTime = 1700000000;
    lzhtools::Member level1Unix = lzhtools::StoredMember("level1unix.txt", ToBytes("1u\n"), 1);
    level1Unix.dosDateTime = lzhtools::DosDateTime(2001, 1, 1);
    level1Unix.ext.push_back(TimeExt(1600000000));
    lzhtools::Member dos = lzhtools::StoredMember("dos.txt", ToBytes("d\n"), 1);
    dos.dosDateTime = lzhtools::DosDateTime(2024, 5, 6, 7, 8, 10);
    lzhtools::Member level0 = lzhtools::StoredMember("level0.txt", ToBytes("0\n"), 0);
    level0.tail = lzhtools::kTailCrc;
    level0.dosDateTime = lzhtools::DosDateTime(1999, 12, 31, 23, 59, 58);
    a.members = {level2, level1Unix, dos, level0};
    std::string path = Write(a);
    const struct {
        const char* tz;
        long utcMinusLocal;   // seconds
    } zones[] = {{"UTC0", 0}, {"JST-9", -9 * 3600}, {"EST5", 5 * 3600}};
    for (const auto& zone : zones) {
        std::string out = dir / (std::string("out-") + zone.tz);
        Result r = Extract({path, "-C", out}, zone.tz);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Lstat(out + "/level2.txt").st_mtime, 1700000000) << zone.tz;
        EXPECT_EQ(Lstat(out + "/level1unix.txt").st_mtime, 1600000000) << zone.tz;
        EXPECT_EQ(Lstat(out + "/dos.txt").st_mtime, UtcSeconds(2024, 5, 6, 7, 8, 10) + zone.utcMinusLocal) << zone.tz;
        EXPECT_EQ(Lstat(out + "/level0.txt").st_mtime, UtcSeconds(1999, 12, 31, 23, 59, 58) + zone.utcMinusLocal)
            << zone.tz;
    }
}

// The header's permission bits under the umask, never setuid, setgid or
// sticky; without a mode, what the umask leaves of 0666 (0777 for a
// directory).
TEST_F(ExtractAttributes, ModesApplyUnderTheUmask)
{
    lzhtools::Archive a;
    lzhtools::Member setuid = lzhtools::StoredMember("tool", ToBytes("#!/bin/sh\n"), 2);
    setuid.ext.push_back(ModeExt(0107755));
    lzhtools::Member secret = lzhtools::StoredMember("secret", ToBytes("s\n"), 1);
    secret.ext.push_back(ModeExt(0100600));
    lzhtools::Member plain = lzhtools::StoredMember("plain", ToBytes("p\n"), 1);
    lzhtools::Member shared = lzhtools::DirectoryMember("shared/", 2);
    shared.ext.push_back(ModeExt(043777));
    lzhtools::Member inShared = lzhtools::StoredMember("inside", ToBytes("i\n"), 2);
    inShared.ext.push_back(lzhtools::DirectoryExt("shared\xFF"));
    a.members = {setuid, secret, plain, shared, inShared};
    std::string out = dir / "out";
    Result r = Extract({Write(a), "-C", out}, "UTC0", "027");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lstat(out + "/tool").st_mode, static_cast<mode_t>(S_IFREG | 0750));
    EXPECT_EQ(Lstat(out + "/secret").st_mode, static_cast<mode_t>(S_IFREG | 0600));
    EXPECT_EQ(Lstat(out + "/plain").st_mode, static_cast<mode_t>(S_IFREG | 0640));
    EXPECT_EQ(Lstat(out + "/shared").st_mode, static_cast<mode_t>(S_IFDIR | 0750));
    EXPECT_EQ(Lstat(out + "/shared/inside").st_mode, static_cast<mode_t>(S_IFREG | 0640));
}

// Directory entries (level 1 by name, level 2 by directory header, and a
// -lhd- row without a trailing separator) are made; their times and
// modes are theirs, set after the files written into them.
TEST_F(ExtractAttributes, DirectoryEntriesAreMadeAndTheirTimesSetAfterTheirContents)
{
    lzhtools::Archive a;
    lzhtools::Member docs = lzhtools::DirectoryMember("docs/", 2);
    docs.unixTime = 1500000000;
    docs.ext.push_back(ModeExt(040555));
    lzhtools::Member guide = lzhtools::StoredMember("guide.txt", ToBytes("g\n"), 2);
    guide.ext.push_back(lzhtools::DirectoryExt("docs\xFF"));
    guide.unixTime = 1600000000;
    lzhtools::Member empty = lzhtools::DirectoryMember("empty/", 1);
    empty.dosDateTime = lzhtools::DosDateTime(2002, 3, 4, 5, 6, 8);
    lzhtools::Member bare = EntryWithoutData("bare", 1);
    bare.dosDateTime = lzhtools::DosDateTime(2003, 1, 1);
    a.members = {docs, guide, empty, bare};
    std::string out = dir / "out";
    Result r = Extract({Write(a), "-C", out, "-v"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cli::Tree(out), (std::vector<std::string>{"bare", "docs", "docs/guide.txt", "empty"}));
    EXPECT_NE(r.out.find(out + "/empty/\n"), std::string::npos) << r.out;
    struct stat st = Lstat(out + "/docs");
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0555u);
    EXPECT_EQ(st.st_mtime, 1500000000);
    EXPECT_EQ(Lstat(out + "/docs/guide.txt").st_mtime, 1600000000);
    EXPECT_EQ(Lstat(out + "/empty").st_mtime, UtcSeconds(2002, 3, 4, 5, 6, 8));
    EXPECT_TRUE(S_ISDIR(Lstat(out + "/bare").st_mode));
    EXPECT_EQ(Lstat(out + "/bare").st_mtime, UtcSeconds(2003, 1, 1, 0, 0, 0));
    chmod((out + "/docs").c_str(), 0755);   // so that the scratch directory can go

    // A pattern selects directory entries as it selects rows.
    std::string some = dir / "some";
    Result selected = Extract({dir / "a.lzh", "docs", "-C", some});
    ASSERT_EQ(selected.status, 0) << selected.err;
    EXPECT_EQ(cli::Tree(some), (std::vector<std::string>{"docs", "docs/guide.txt"}));
    EXPECT_EQ(Lstat(some + "/docs").st_mtime, 1500000000);
    chmod((some + "/docs").c_str(), 0755);
}

// A directory's time and mode are set when the archive leaves it, and
// come out right whatever the order: entries after their files, and an
// archive that comes back into directories it left (one of them without
// write permission for its owner, which is set last).
TEST_F(ExtractAttributes, DirectoryTimesHoldWhereverTheArchiveComesBack)
{
    auto dirEntry = [](const std::string& path, uint32_t time, uint32_t mode) {
        lzhtools::Member m = lzhtools::DirectoryMember(path, 2);
        m.unixTime = time;
        m.ext.push_back(ModeExt(mode));
        return m;
    };
    auto file = [](const std::string& dirs, const std::string& name) {
        lzhtools::Member m = lzhtools::StoredMember(name, ToBytes(name + "\n"), 2);
        m.ext.push_back(lzhtools::DirectoryExt(dirs));
        m.unixTime = 1700000000;
        return m;
    };
    struct Case {
        const char* order;
        std::vector<lzhtools::Member> members;
    } cases[] = {
        {"entries after their files",
         {file("top\xFF", "a.txt"), file("top\xFFsub\xFF", "b.txt"), dirEntry("top/sub/", 1200000000, 040555),
          dirEntry("top/", 1100000000, 040750), file("other\xFF", "c.txt"), dirEntry("other/", 1300000000, 040755)}},
        {"back into directories left",
         {dirEntry("top/", 1100000000, 040750), dirEntry("top/sub/", 1200000000, 040555), file("other\xFF", "c.txt"),
          file("top\xFF", "a.txt"), file("top\xFFsub\xFF", "b.txt"), dirEntry("other/", 1300000000, 040755)}},
    };
    for (const Case& c : cases) {
        lzhtools::Archive a;
        a.members = c.members;
        std::string out = dir / "out";
        Result r = Extract({Write(a), "-C", out});
        ASSERT_EQ(r.status, 0) << c.order << ": " << r.err;
        EXPECT_EQ(cli::Tree(out), (std::vector<std::string>{"other", "other/c.txt", "top", "top/a.txt", "top/sub",
                                                            "top/sub/b.txt"}))
            << c.order;
        EXPECT_EQ(Lstat(out + "/top").st_mtime, 1100000000) << c.order;
        EXPECT_EQ(Lstat(out + "/top").st_mode & 07777, 0750u) << c.order;
        EXPECT_EQ(Lstat(out + "/top/sub").st_mtime, 1200000000) << c.order;
        EXPECT_EQ(Lstat(out + "/top/sub").st_mode & 07777, 0555u) << c.order;
        EXPECT_EQ(Lstat(out + "/other").st_mtime, 1300000000) << c.order;
        EXPECT_EQ(Lstat(out + "/top/sub/b.txt").st_mtime, 1700000000) << c.order;
        chmod((out + "/top/sub").c_str(), 0755);   // so that it can go
        cli::RunProgram("/bin/rm", {"-rf", out});
    }
}

// "name|target" entries become links to their stored targets, whatever
// they point at; nothing is written through one, and one that exists stays
// unless -f.
TEST_F(ExtractAttributes, LinksAreMadeWithTheirTargetsAndNeverWrittenThrough)
{
    lzhtools::Archive a;
    lzhtools::Member up = EntryWithoutData("sub\\up|../target.txt", 1);
    lzhtools::Member abs = EntryWithoutData("abs|" + dir.path, 2);
    abs.unixTime = 1400000000;
    lzhtools::Member moded = lzhtools::StoredMember("moded|sub", {}, 2);   // a link by its mode
    moded.ext.push_back(ModeExt(0120777));
    lzhtools::Member through = lzhtools::StoredMember("passwd", ToBytes("evil\n"), 2);
    through.ext.push_back(lzhtools::DirectoryExt("abs\xFF"));
    lzhtools::Member target = lzhtools::StoredMember("target.txt", ToBytes("t\n"), 1);
    // A UTF-8 name (語) whose last byte, 0x9E, would pair with the '|' as
    // Shift_JIS characters.
    lzhtools::Member utf8 = EntryWithoutData("\xE8\xAA\x9E|target.txt", 2);
    a.members = {up, abs, moded, through, target, utf8};
    std::string path = Write(a), out = dir / "out";
    auto linkOf = [](const std::string& p) {
        char buf[512] = {};
        return readlink(p.c_str(), buf, sizeof buf - 1) > 0 ? std::string(buf) : std::string("(no link)");
    };
    for (const char* again : {"", "-f"}) {
        std::vector<std::string> args = {path, "-C", out};
        if (*again != '\0')
            args.push_back(again);
        Result r = Extract(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("row 3 (abs/passwd): a symbolic link is in the way: 'abs'"), std::string::npos) << r.err;
        EXPECT_FALSE(cli::Exists(dir / "passwd"));
        EXPECT_EQ(linkOf(out + "/sub/up"), "../target.txt");
        EXPECT_EQ(linkOf(out + "/abs"), dir.path);
        EXPECT_EQ(linkOf(out + "/moded"), "sub");
        EXPECT_EQ(linkOf(out + "/\xE8\xAA\x9E"), "target.txt");
        EXPECT_EQ(Lstat(out + "/abs").st_mtime, 1400000000);
        if (*again == '\0') {
            // The second run without -f: every link exists already.
            Result kept = Extract({path, "-C", out, "0", "1"});
            EXPECT_NE(kept.err.find("'sub/up' exists"), std::string::npos) << kept.err;
            EXPECT_NE(kept.err.find("'abs' exists"), std::string::npos) << kept.err;
        }
    }
}

}  // namespace
