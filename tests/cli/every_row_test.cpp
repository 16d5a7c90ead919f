// What lzhview lists and selects beyond the filter's rows: the directory
// entries between them, links by their own names, a header's UNIX time in
// local time, names with wildcard characters, rows by number, and an
// extraction directory that takes nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "lib/archive_writer.h"
#include "run.h"

namespace {

using cli::Invoke;
using cli::Result;
using cli::ScratchDir;
using lzhtools::ToBytes;

// 2023-11-14 22:13:20 UTC.
constexpr uint32_t kUnixTime = 1700000000;

lzhtools::Member LevelTwo(const std::string& name, const std::string& bytes)
{
    lzhtools::Member m = lzhtools::StoredMember(name, ToBytes(bytes), 2);
    m.system = 'U';
    m.unixTime = kUnixTime;
    return m;
}

// A directory entry (no row of the filter), a file whose name holds a
// bracket set with a mode and an owner, the file that set would match, a
// link, and a member named as a row number.
lzhtools::Archive Rows()
{
    lzhtools::Member dir = lzhtools::DirectoryMember("docs/", 2);
    dir.unixTime = kUnixTime;
    lzhtools::Member bracket = LevelTwo("docs\\a[1].txt", "one\n");
    bracket.ext.push_back(lzhtools::UnixModeExt(0100640));
    bracket.ext.push_back(lzhtools::UnixOwnerExt(1000, 100));
    lzhtools::Member link = LevelTwo("latest|docs/a1.txt", "");
    link.method = "-lhd-";
    link.ext.push_back(lzhtools::UnixModeExt(0120777));
    lzhtools::Member two = lzhtools::StoredMember("2", ToBytes("named two\n"), 1);
    two.dosDateTime = lzhtools::DosDateTime(2024, 5, 6, 7, 8, 10);
    lzhtools::Archive a;
    a.members = {dir, bracket, LevelTwo("docs\\a1.txt", "a one\n"), link, two};
    return a;
}

class EveryRow : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string archive = dir / "a.lzh";
    void SetUp() override { cli::WriteFile(archive, lzhtools::WriteArchive(Rows())); }
};

// Each case: the arguments after the archive, TZ, the status, and texts
// the output holds in this order ("!" before a text: it does not hold it).
TEST_F(EveryRow, ListShowsEveryRowMarkedAndInLocalTime)
{
    const struct {
        std::vector<std::string> args;
        const char* tz;
        int status;
        std::vector<std::string> holds;
    } cases[] = {
        // Every row, the directory entry (row '-') where it stands; times
        // from the UNIX time in TZ's local time, the DOS date-time as stored.
        {{"list", "@a"}, "JST-9", 0,
         {"    -           0  2023-11-15 07:13:20  ", "docs/ (directory)\n",
          "    0           4  2023-11-15 07:13:20  ", "docs/a[1].txt\n", "docs/a1.txt\n",
          "    2           0  2023-11-15 07:13:20  ", "latest (link)\n",
          "    3          10  2024-05-06 07:08:10  ", "  2\n",
          "4 members, 20 bytes, and 1 directory entry\n"}},
        {{"list", "--utc", "@a"}, "JST-9", 0, {"    -           0  2023-11-14 22:13:20  ", "docs/ (directory)\n"}},
        {{"list", "@a"}, "EST5", 0, {"    0           4  2023-11-14 17:13:20  "}},
        // -v: mode and owner where the header has them, a link with its
        // target.
        {{"list", "-v", "@a"}, "UTC0", 0,
         {"-           -            docs/\n",
          "-rw-r-----  1000/100     docs/a[1].txt\n", "lrwxrwxrwx  -            latest -> docs/a1.txt\n"}},
        // TSV and JSON keep their fields: the directory entry's row is
        // '-' or null; JSON adds the shown time and the type.
        {{"list", "--tsv", "@a"}, "JST-9", 0, {"-\tdocs/\t0\t", "0\tdocs/a[1].txt\t4\t2023-11-14 22:13:20\t"}},
        {{"list", "--json", "@a"}, "JST-9", 0,
         {"{\"row\": null, \"name\": \"docs/\"", "\"time\": \"2023-11-15T07:13:20+09:00\", \"type\": \"directory\"}",
          "\"name\": \"latest|docs/a1.txt\"", "\"type\": \"symlink\"", "\"time\": \"2024-05-06T07:08:10\""}},
        // A link by its own name; a name with brackets is that name alone;
        // a wildcard where no member has the name.
        {{"list", "-q", "@a", "latest"}, "UTC0", 0, {"    2  ", "latest (link)\n", "!a1.txt"}},
        {{"list", "-q", "@a", "docs/a[1].txt"}, "UTC0", 0, {"docs/a[1].txt\n", "!docs/a1.txt"}},
        {{"list", "-q", "@a", "docs/a?.txt"}, "UTC0", 0, {"    1  ", "docs/a1.txt\n", "!a[1]"}},
        // A bare number is a name where a member has it, else a row;
        // --row is always a row.
        {{"list", "-q", "@a", "2"}, "UTC0", 0, {"    3  ", "!latest"}},
        {{"list", "-q", "@a", "1"}, "UTC0", 0, {"    1  ", "docs/a1.txt\n"}},
        {{"list", "-q", "@a", "--row", "2", "--row=0"}, "UTC0", 0, {"    0  ", "    2  ", "!    3  "}},
        {{"list", "-q", "@a", "--row", "9"}, "UTC0", 1, {"no row 9 (the archive lists 4)"}},
        {{"list", "@a", "--row", "x"}, "UTC0", 2, {"--row takes a row number"}},
        // The directory entry is selected by its name; the patterns that
        // select only it are no failure.
        {{"list", "-q", "@a", "docs"}, "UTC0", 0, {"docs/ (directory)\n", "docs/a[1].txt", "docs/a1.txt", "!latest"}},
        {{"cat", "@a", "--row", "3"}, "UTC0", 0, {"named two\n"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(a == "@a" ? archive : a);
        Result r = Invoke(args, ".", {std::string("TZ=") + c.tz});
        std::string what = c.args[0] + " " + c.args.back() + " TZ=" + c.tz;
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
        std::string all = r.out + r.err;
        size_t at = 0;
        for (const std::string& h : c.holds) {
            if (!h.empty() && h[0] == '!') {
                EXPECT_EQ(all.find(h.substr(1)), std::string::npos) << what << ": " << h << "\n" << all;
                continue;
            }
            size_t found = all.find(h, at);
            EXPECT_NE(found, std::string::npos) << what << ": " << h << "\n" << all;
            at = found == std::string::npos ? at : found + h.size();
        }
    }
}

// The directory entry and a link chosen by name come out; a name with
// brackets extracts that file alone.
TEST_F(EveryRow, ExtractTakesWhatListShows)
{
    Result r = Invoke({"extract", archive, "latest", "docs", "-C", dir / "out"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cli::Tree(dir / "out"), (std::vector<std::string>{"docs", "docs/a1.txt", "docs/a[1].txt", "latest"}));
    Result one = Invoke({"extract", archive, "docs/a[1].txt", "-C", dir / "one"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(cli::Tree(dir / "one"), (std::vector<std::string>{"docs", "docs/a[1].txt"}));
}

// A directory that takes no new entry is said once, and nothing is tried.
TEST_F(EveryRow, ATargetThatTakesNothingIsSaidOnce)
{
    std::string target = dir / "readonly";
    if (geteuid() == 0) {
        // Permissions do not stop root; sysfs takes no entry from anyone.
        if (access("/sys/kernel", F_OK) != 0)
            GTEST_SKIP() << "running as root without /sys, no directory that refuses entries";
        target = "/sys/kernel";
    } else {
        ASSERT_EQ(mkdir(target.c_str(), 0555), 0);
    }
    for (const char* command : {"extract", "salvage"}) {
        Result r = Invoke({command, archive, "-C", target});
        EXPECT_NE(r.status, 0) << command;
        EXPECT_EQ(r.err, "lzhview: " + target + ": nothing can be created in it: " +
                             (geteuid() == 0 ? "Operation not permitted" : "Permission denied") +
                             "; nothing extracted\n")
            << command;
    }
}

}  // namespace
