// Names whose directories are written in Shift_JIS with half-width
// katakana, in UTF-8 and with two-byte characters whose second byte is
// 0x5C, at every header level: the name the filter delivers, and the path
// lzhview lists, selects and extracts it under.
#include <string.h>

#include <gtest/gtest.h>

#include "common/loaded_filter.h"
#include "harness/session.h"
#include "lib/archive_writer.h"
#include "run.h"

namespace {

using lzhtools::ExtHeader;
using lzhtools::Member;
using lzhtools::ToBytes;

// ｱ ｲ ｳ ｶ ﾅ in Shift_JIS (one byte each) and in UTF-8.
#define SJ_A "\xB1"
#define SJ_I "\xB2"
#define SJ_U "\xB3"
#define SJ_KA "\xB6"
#define SJ_NA "\xC5"
#define U8_A "\xEF\xBD\xB1"
#define U8_I "\xEF\xBD\xB2"
#define U8_U "\xEF\xBD\xB3"
#define U8_KA "\xEF\xBD\xB6"
#define U8_NA "\xEF\xBE\x85"
// ソ (its second byte 0x5C) and 表 (95 5C) in Shift_JIS and UTF-8.
#define SJ_SO "\x83\x5C"
#define U8_SO "\xE3\x82\xBD"
#define SJ_HYO "\x95\x5C"
#define U8_HYO "\xE8\xA1\xA8"
// 日本語, ファイル, 料, メモ and 語 in UTF-8: the last bytes of 語 (9E) and
// 料 (99) are Shift_JIS lead bytes.
#define U8_NIHONGO "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"
#define U8_FAIRU "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB"
#define U8_RYO "\xE6\x96\x99"
#define U8_MEMO "\xE3\x83\xA1\xE3\x83\xA2"
#define U8_GO "\xE8\xAA\x9E"

struct NameCase {
    const char* what;
    uint8_t level;
    std::string name;              // the level-0/1 name field, or the level-2 file-name header
    std::vector<ExtHeader> dirs;   // directory extended headers, before (level 2) or after the name
    std::string delivered;         // the name's bytes as the filter delivers them; "" for no row
    std::string path;              // as lzhview lists and extracts it
    const char* encoding;          // the name's own encoding, under which it shows the same
};

const NameCase kCases[] = {
    {"katakana directory, level 0", 0, SJ_A "\\b0.txt", {}, SJ_A "\\b0.txt", U8_A "/b0.txt", "cp932"},
    {"katakana directory, level 1", 1, "b1.txt", {lzhtools::DirectoryExt(SJ_A "\xFF")}, SJ_A "\\b1.txt", U8_A "/b1.txt",
     "cp932"},
    {"katakana directory, level 2", 2, "b2.txt", {lzhtools::DirectoryExt(SJ_A "\xFF")}, SJ_A "\\b2.txt", U8_A "/b2.txt",
     "cp932"},
    {"katakana directory ending in a backslash, level 2", 2, "b3.txt", {lzhtools::DirectoryExt(SJ_A "\\")},
     SJ_A "\\b3.txt", U8_A "/b3.txt", "cp932"},
    {"odd run of katakana, level 0", 0, SJ_A SJ_I SJ_U "\\" SJ_SO ".txt", {}, SJ_A SJ_I SJ_U "\\" SJ_SO ".txt",
     U8_A U8_I U8_U "/" U8_SO ".txt", "cp932"},
    {"odd run of katakana, level 1", 1, SJ_SO "1.txt", {lzhtools::DirectoryExt(SJ_A SJ_I SJ_U "\xFF")},
     SJ_A SJ_I SJ_U "\\" SJ_SO "1.txt", U8_A U8_I U8_U "/" U8_SO "1.txt", "cp932"},
    {"katakana directories, level 2", 2, "c.txt", {lzhtools::DirectoryExt(SJ_KA SJ_NA "\xFF" SJ_A SJ_I SJ_U "\xFF")},
     SJ_KA SJ_NA "\\" SJ_A SJ_I SJ_U "\\c.txt", U8_KA U8_NA "/" U8_A U8_I U8_U "/c.txt", "cp932"},
    {"UTF-8 directory and file, level 2", 2, U8_FAIRU ".txt", {lzhtools::DirectoryExt(U8_NIHONGO "\xFF")},
     U8_NIHONGO "\\" U8_FAIRU ".txt", U8_NIHONGO "/" U8_FAIRU ".txt", "utf-8"},
    {"UTF-8 directory ending in a slash, before the file name", 2, U8_MEMO ".txt",
     {lzhtools::DirectoryExt(U8_RYO "/")}, U8_RYO "\\" U8_MEMO ".txt", U8_RYO "/" U8_MEMO ".txt", "utf-8"},
    {"UTF-8 directory entry", 2, "", {lzhtools::DirectoryExt(U8_GO "\xFF")}, "", "", "utf-8"},
    {"kanji with a 0x5C second byte as a directory, level 0", 0, SJ_HYO "\\a.txt", {}, SJ_HYO "\\a.txt",
     U8_HYO "/a.txt", "cp932"},
    {"directory text without 0xFF, ending in 0x5C of a kanji", 2, "b.txt", {lzhtools::DirectoryExt(SJ_HYO)},
     SJ_HYO "\\b.txt", U8_HYO "/b.txt", "cp932"},
    {"kanji with a 0x5C second byte as a file", 1, SJ_SO, {}, SJ_SO, U8_SO, "cp932"},
};

Member MemberOf(const NameCase& c, size_t index)
{
    Member m = lzhtools::StoredMember(c.name, ToBytes("member " + std::to_string(index) + "\n"), c.level);
    if (c.level == 2)
        m.ext.insert(m.ext.begin(), c.dirs.begin(), c.dirs.end());
    else
        m.ext.insert(m.ext.end(), c.dirs.begin(), c.dirs.end());
    if (c.delivered.empty()) {
        m.method = "-lhd-";
        m.packed.clear();
        m.original.clear();
    }
    return m;
}

// The name column of `lzhview list --tsv`, row by row.
std::vector<std::string> ListedNames(const std::string& out)
{
    std::vector<std::string> names;
    for (const std::vector<std::string>& cells : cli::TsvRows(out))
        if (cells.at(0) != "-")   // a directory entry's line: no row
            names.push_back(cells.at(1));
    return names;
}

TEST(NamePaths, SeparatorsStayWholeInEveryEncoding)
{
    lzhtools::Archive archive;
    for (size_t i = 0; i < std::size(kCases); ++i)
        archive.members.push_back(MemberOf(kCases[i], i));
    const lzhtools::Bytes bytes = lzhtools::WriteArchive(archive);

    host::Session s(testlib::LoadedFilter(), bytes);
    ASSERT_EQ(s.Open(), ZE_OPEN_OK);
    ASSERT_EQ(s.ListAll(), ZE_READ_OK);
    std::vector<host::Row> rows = s.Rows();
    std::vector<const NameCase*> listed;
    for (const NameCase& c : kCases)
        if (!c.delivered.empty())
            listed.push_back(&c);
    ASSERT_EQ(rows.size(), listed.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].NameBytes(), listed[i]->delivered) << listed[i]->what;

    cli::ScratchDir dir;
    const std::string path = dir / "names.lzh";
    cli::WriteFile(path, bytes);
    for (const char* encoding : {"auto", "cp932", "utf-8"}) {
        cli::Result r = cli::Invoke({"list", "--tsv", std::string("--encoding=") + encoding, path});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> shown = ListedNames(r.out);
        ASSERT_EQ(shown.size(), listed.size()) << r.out;
        for (size_t i = 0; i < listed.size(); ++i)
            if (strcmp(encoding, "auto") == 0 || strcmp(encoding, listed[i]->encoding) == 0)
                EXPECT_EQ(shown[i], listed[i]->path) << listed[i]->what << " under --encoding=" << encoding;
    }

    const std::string out = dir / "out";
    cli::Result x = cli::Invoke({"extract", path, "-C", out});
    EXPECT_EQ(x.status, 0) << x.err;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const NameCase& c = kCases[i];
        if (c.delivered.empty())
            continue;
        const std::string content = "member " + std::to_string(i) + "\n";
        EXPECT_EQ(cli::ReadFile(out + "/" + c.path), ToBytes(content)) << c.what;
        cli::Result cat = cli::Invoke({"cat", path, c.path});
        EXPECT_EQ(cat.status, 0) << c.what << ": " << cat.err;
        EXPECT_EQ(cat.out, content) << c.what;
    }
    EXPECT_TRUE(cli::Exists(out + "/" U8_GO)) << "the directory entry is made";
}

}  // namespace
