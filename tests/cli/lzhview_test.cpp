// lzhview end to end: the built program run on archives of the project's
// writer and of the corpus, its listing formats, cat and extract, path
// safety against hostile archives, exit statuses and messages, and what a
// failed or interrupted member leaves behind.
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <regex>

#include <gtest/gtest.h>

#include "lib/archive_writer.h"
#include "common/corpus.h"
#include "lib/crc16.h"
#include "lib/larc_encoder.h"
#include "lib/lh5_encoder.h"
#include "instance/filter.h"
#include "harness/filter_path.h"
#include "run.h"

namespace {

using cli::Result;
using cli::Invoke;
using cli::ScratchDir;
using lzhtools::Bytes;
using lzhtools::ToBytes;

// Repeatable pseudo-random bytes: the same size and seed give the same data, so a test can build
// the expected bytes again instead of keeping them. The unsigned arithmetic wraps at 32 bits on
// purpose. Bits 16 to 23 are taken because the low bits of such a generator repeat after a few
// steps. With seed 0, x starts at 1, becomes 1103527590, and the first byte is 0xC6.
Bytes Pattern(size_t size, uint32_t seed)
{
    Bytes b(size);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& v : b) {
        x = x * 1103515245u + 12345u;
        v = static_cast<uint8_t>(x >> 16);
    }
    return b;
}

// Bytes as a string for comparison with captured output. It is built from the iterator range, so
// zero bytes are kept and do not end it.
std::string Text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// The second byte, 0x5C, is also the backslash, so code that splits the raw bytes at separators
// would cut this name in two. The dot after \x67 ends the hex escape; a hex digit there would be
// taken into it.
const char kSjisName[] = "\x83\x5c\x83\x74\x83\x67.txt";   // ソフト.txt

// Members of every header level, a directory path (level 1 in the name,
// level 2 in a directory extended header), a two-byte Shift_JIS name, an
// empty file and a name with bytes that are no Shift_JIS.
lzhtools::Archive WriterArchive()
{
    // The order in a.members fixes the row numbers 0 to 5 that the tests use. The sizes are 15, 9,
    // 29, 5, 0 and 3 bytes, 61 together. A change here has to be carried into kWriterTsv and into
    // the tests that name rows, sizes or times.
    lzhtools::Archive a;
    lzhtools::Member readme = lzhtools::StoredMember("readme.txt", ToBytes("Read me first.\n"), 0);
    readme.tail = lzhtools::kTailCrc;
    // DOS times count in steps of two seconds, so the seconds used in these dates are even. An odd
    // value could not come back from the listing as it was written.
    readme.dosDateTime = lzhtools::DosDateTime(2024, 5, 6, 7, 8, 10);
    lzhtools::Member guide = lzhtools::StoredMember("docs\\guide.txt", ToBytes("A guide.\n"), 1);
    guide.system = 'U';
    guide.dosDateTime = lzhtools::DosDateTime(2023, 12, 31, 23, 59, 58);
    lzhtools::Member source = lzhtools::StoredMember("main.c", ToBytes("int main(void) { return 0; }\n"), 2);
    // In a directory extended header 0xFF is the separator. The member is named just main.c, and
    // joined with this header it is listed as src/main.c.
    source.ext.push_back(lzhtools::DirectoryExt("src\xFF"));
    source.system = 'U';
    source.unixTime = 1700000000;   // 2023-11-14 22:13:20 UTC
    lzhtools::Member sjis = lzhtools::StoredMember(kSjisName, ToBytes("soft\n"), 1);
    sjis.dosDateTime = lzhtools::DosDateTime(2020, 2, 29, 12, 0, 0);
    lzhtools::Member empty = lzhtools::StoredMember("empty", {}, 1);
    empty.dosDateTime = lzhtools::DosDateTime(1999, 1, 2, 3, 4, 6);
    lzhtools::Member odd = lzhtools::StoredMember("bad\x80\xff.bin", Bytes{1, 2, 3}, 1);
    odd.dosDateTime = lzhtools::DosDateTime(1980, 1, 1);
    a.members = {readme, guide, source, sjis, empty, odd};
    return a;
}

// The listing of WriterArchive with names decoded: separators become '/', the Shift_JIS name
// becomes UTF-8, and bytes that cannot be decoded are shown as \x80 and \xFF in plain text.
// Several tests compare their whole output with it, among them those for standard input,
// self-extracting files and the copied program.
const char kWriterTsv[] =
    "0\treadme.txt\t15\t2024-05-06 07:08:10\tUnknown\n"
    "1\tdocs/guide.txt\t9\t2023-12-31 23:59:58\tUNIX\n"
    "2\tsrc/main.c\t29\t2023-11-14 22:13:20\tUNIX\n"
    "3\t\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.txt\t5\t2020-02-29 12:00:00\tMSDOS\n"
    "4\tempty\t0\t1999-01-02 03:04:06\tMSDOS\n"
    "5\tbad\\x80\\xFF.bin\t3\t1980-01-01 00:00:00\tMSDOS\n";

// GoogleTest builds a new fixture object for each test, so each test has a scratch directory of
// its own and file names such as a.lzh can be used again without clashes.
class Lzhview : public ::testing::Test {
protected:
    ScratchDir dir;

    // Writes the archive into the scratch directory and returns its full path, ready to be put
    // into an argument list. The overload for Bytes stores them unchanged, for files that are no
    // archive or are damaged on purpose.
    std::string Write(const std::string& name, const lzhtools::Archive& archive)
    {
        std::string path = dir / name;
        cli::WriteFile(path, lzhtools::WriteArchive(archive));
        return path;
    }
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        std::string path = dir / name;
        cli::WriteFile(path, bytes);
        return path;
    }
};

// Both streams are compared whole: a heading, a total line or a note on stderr would break scripts
// that read one member from each line.
TEST_F(Lzhview, TsvGivesOneLinePerMemberAndNothingElse)
{
    Result r = Invoke({"list", "--tsv", Write("a.lzh", WriterArchive())});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kWriterTsv);
    EXPECT_EQ(r.err, "");
}

// With --raw-names the directory and the name are joined by a backslash, whether the header held a
// backslash (row 1) or a 0xFF separator (row 2). Bytes that are no text pass through unescaped, as
// in row 5.
TEST_F(Lzhview, RawNamesAreTheFiltersBytes)
{
    Result r = Invoke({"list", "--tsv", "--raw-names", Write("a.lzh", WriterArchive())});
    EXPECT_EQ(r.status, 0) << r.err;
    // kSjisName is an array, not a literal, so it cannot join the neighbouring literals by itself.
    // Wrapping it in std::string turns the joins on both sides into string additions.
    EXPECT_EQ(r.out, "0\treadme.txt\t15\t2024-05-06 07:08:10\tUnknown\n"
                     "1\tdocs\\guide.txt\t9\t2023-12-31 23:59:58\tUNIX\n"
                     "2\tsrc\\main.c\t29\t2023-11-14 22:13:20\tUNIX\n"
                     "3\t" + std::string(kSjisName) + "\t5\t2020-02-29 12:00:00\tMSDOS\n"
                     "4\tempty\t0\t1999-01-02 03:04:06\tMSDOS\n"
                     "5\tbad\x80\xff.bin\t3\t1980-01-01 00:00:00\tMSDOS\n");
}

TEST_F(Lzhview, JsonIsAnArrayWithNamesDecodedAndAsHex)
{
    lzhtools::Archive a = WriterArchive();
    a.members.erase(a.members.begin() + 4, a.members.end());
    a.members.erase(a.members.begin(), a.members.begin() + 2);
    Result r = Invoke({"list", "--json", "--utc", Write("a.lzh", a)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[\n"
                     "  {\"row\": 0, \"name\": \"src/main.c\", \"name_hex\": \"7372635c6d61696e2e63\", \"size\": 29, "
                     "\"modified\": \"2023-11-14 22:13:20\", \"system\": \"UNIX\", "
                     "\"time\": \"2023-11-14T22:13:20Z\", \"type\": \"file\"},\n"
                     "  {\"row\": 1, \"name\": \"\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.txt\", "
                     "\"name_hex\": \"835c837483672e747874\", \"size\": 5, "
                     "\"modified\": \"2020-02-29 12:00:00\", \"system\": \"MSDOS\", "
                     "\"time\": \"2020-02-29T12:00:00\", \"type\": \"file\"}\n"
                     "]\n");
    Result none = Invoke({"list", "--json", Write("empty.lzh", Bytes{0})});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "[]\n");
}

// The lines of a TSV listing that are the filter's rows: without the
// directory entries (row "-").
std::string FilterRows(const std::string& tsv)
{
    std::string rows;
    for (size_t at = 0, end; at < tsv.size(); at = end + 1) {
        end = tsv.find('\n', at);
        if (tsv.compare(at, 2, "-\t") != 0)
            rows += tsv.substr(at, end - at + 1);
    }
    return rows;
}

// The CRC as the listings print it: four lower-case hex digits with leading zeros, so 0 gives
// "0000" and not "0". The buffer holds the four digits and the terminator with room to spare.
std::string Hex4(uint16_t v)
{
    char text[8];
    snprintf(text, sizeof text, "%04x", v);
    return text;
}

// list -v: each row's method, packed size, ratio, CRC-16, header level
// and system by name, from the headers read again; a directory entry
// between rows shifts nothing.
TEST_F(Lzhview, VerboseListingShowsTheHeadersDetails)
{
    Bytes text;
    for (int i = 0; i < 300; ++i)
        text.insert(text.end(), {'a', 'b', 'c', static_cast<uint8_t>('0' + i % 10), '\n'});
    Bytes packed = lzhtools::EncodeLh5(text);
    lzhtools::Archive a;
    lzhtools::Member bare = lzhtools::StoredMember("bare.txt", ToBytes("no tail\n"), 0);
    bare.tail = lzhtools::kTailNone;
    lzhtools::Member lh5 = lzhtools::PackedMember("-lh5-", "dir\\text.txt", packed, text, 1);
    lh5.system = 'U';
    lzhtools::Member mac = lzhtools::StoredMember("mac.txt", ToBytes("apple\n"), 2);
    mac.system = 'm';
    lzhtools::Member odd = lzhtools::StoredMember("odd.bin", ToBytes("x"), 1);
    odd.system = 'Z';
    lzhtools::Member unknown = lzhtools::StoredMember("seven.bin", ToBytes("seven"), 1);
    unknown.method = "-lh8-";
    unknown.system = 'W';
    a.members = {bare, lzhtools::DirectoryMember("dir/", 1), lh5, mac, odd, unknown,
                 lzhtools::StoredMember("empty", {}, 1)};
    std::string path = Write("v.lzh", a);

    auto crc = [](const Bytes& b) { return Hex4(lzhtools::Crc16(b.data(), b.size())); };
    std::string ratio = std::to_string(packed.size() * 1000 / text.size() / 10) + "." +
                        std::to_string((packed.size() * 1000 + text.size() / 2) / text.size() % 10) + "%";
    struct Case {
        std::string row, method, packedSize, ratio, crc, level, system;
    } cases[] = {
        {"0", "-lh0-", "8", "100.0%", "-", "0", "-"},
        {"-", "-lhd-", "0", "-", "0000", "1", "MS-DOS"},   // the directory entry, no row
        {"1", "-lh5-", std::to_string(packed.size()), ratio, crc(text), "1", "Unix"},
        {"2", "-lh0-", "6", "100.0%", crc(ToBytes("apple\n")), "2", "Macintosh"},
        {"3", "-lh0-", "1", "100.0%", crc(ToBytes("x")), "1", "unknown"},
        {"4", "-lh8-", "5", "100.0%", crc(ToBytes("seven")), "1", "Windows NT"},
        {"5", "-lh0-", "0", "-", "0000", "1", "MS-DOS"},
    };
    Result r = Invoke({"list", "-v", "--tsv", path});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    for (size_t at = 0; at < r.out.size();) {
        size_t end = r.out.find('\n', at);
        lines.push_back(r.out.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), std::size(cases)) << r.out;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::string tail = "\t" + c.method + "\t" + c.packedSize + "\t" + c.ratio + "\t" + c.crc + "\t" + c.level +
                           "\t" + c.system;
        EXPECT_EQ(lines[i].rfind(c.row + "\t", 0), 0u) << lines[i];
        EXPECT_EQ(lines[i].substr(lines[i].size() - std::min(lines[i].size(), tail.size())), tail) << lines[i];
    }

    Result table = Invoke({"list", "-v", path});
    // The filter's System column as the plain listing has it; the
    // header's system byte by name under a heading of its own.
    EXPECT_NE(table.out.find("  Row  Method      Packed        Size   Ratio   CRC  Lv  Modified             System"
                             "    OS          Mode        Owner        Name\n"),
              std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("  Unknown   Macintosh   -           -            mac.txt\n"), std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("    2  -lh0-            6           6  100.0%  " + crc(ToBytes("apple\n")) + "   2  "),
              std::string::npos)
        << table.out;
    Result json = Invoke({"list", "-v", "--json", path});
    EXPECT_NE(json.out.find("\"system\": \"UNIX\", \"method\": \"-lh5-\", \"packed\": " +
                            std::to_string(packed.size()) + ", \"ratio\": " + ratio.substr(0, ratio.size() - 1) +
                            ", \"crc\": \"" + crc(text) + "\", \"level\": 1, \"os\": \"Unix\", \"type\": \"file\""),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"crc\": null, \"level\": 0, \"os\": null,"), std::string::npos) << json.out;
}

// The lowest `bytes` bytes of v, least significant first, as header fields store them. Le(0100755,
// 2) takes the mode 0x81ED and gives ED 81. With v at 32 bits, `bytes` must not exceed 4, or the
// shift would be as wide as the type.
std::string Le(uint32_t v, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
    return out;
}

// The Unix fields of the headers: level 2's own time, the time and mode
// extended headers of level 1, a symbolic link (-lhd-, name|target) and
// a directory entry, which is no row.
TEST_F(Lzhview, DetailsCarryUnixTimeModeAndLinks)
{
    lzhtools::Archive a;
    lzhtools::Member l1 = lzhtools::StoredMember("tool.sh", ToBytes("#!/bin/sh\n"), 1);
    l1.system = 'U';
    l1.ext = {lzhtools::RawExt(0x54, Le(1234567890, 4)), lzhtools::RawExt(0x50, Le(0100755, 2))};
    lzhtools::Member l2 = lzhtools::StoredMember("plain.txt", ToBytes("plain\n"), 2);
    l2.unixTime = 1700000000;
    lzhtools::Member link = lzhtools::StoredMember("latest|tool.sh", {}, 2);
    link.method = "-lhd-";
    link.system = 'U';
    link.ext.push_back(lzhtools::RawExt(0x50, Le(0120777, 2)));
    a.members = {lzhtools::DirectoryMember("bin/", 2), l1, l2, link};
    Result r = Invoke({"list", "-v", "--json", "--utc", Write("u.lzh", a)});
    EXPECT_EQ(r.status, 0) << r.err;
    const char* expected[] = {
        "{\"row\": null, \"name\": \"bin/\"",
        "\"type\": \"directory\"",
        "\"row\": 0, \"name\": \"tool.sh\"",
        "\"type\": \"file\", \"unix_time\": 1234567890, \"mode\": \"100755\",",
        "\"row\": 1, \"name\": \"plain.txt\"",
        "\"type\": \"file\", \"unix_time\": 1700000000, \"mode\": null,",
        "\"row\": 2, \"name\": \"latest|tool.sh\"",
        "\"type\": \"symlink\", \"unix_time\": 0, \"mode\": \"120777\",",
        "\"link_target\": \"tool.sh\", \"time\": \"1970-01-01T00:00:00Z\", \"uid\": null, \"gid\": null, "
        "\"link_name\": \"latest\"}\n]",
    };
    size_t at = 0;
    for (const char* e : expected) {
        size_t found = r.out.find(e, at);
        EXPECT_NE(found, std::string::npos) << e << "\n" << r.out;
        at = found == std::string::npos ? at : found;
    }
}

// The status of listing a corpus archive: 1 for the one that ends inside
// its member's packed data (the members after it, if any, are lost), else 0.
int ListingStatus(const std::string& name)
{
    return name == "real/truncated.lzh" ? 1 : 0;
}

// The details of the real archives agree with what their manifest says
// of each row: method, packed size and the CRC-16 of the header.
TEST_F(Lzhview, CorpusDetailsAgreeWithTheManifest)
{
    if (!corpus::Present())
        GTEST_SKIP() << "no corpus at " << corpus::Dir();
    for (const auto& [name, lines] : corpus::ByArchive()) {
        if (!lines[0].IsRow())
            continue;
        Result r = Invoke({"list", "-v", "--tsv", lines[0].IsSfx() ? "--sfx" : "--plain", corpus::Dir() + "/" + name});
        EXPECT_EQ(r.status, ListingStatus(name)) << name << ": " << r.err;
        std::string expected;
        for (const corpus::Line& l : lines)
            expected += l.method + "\t" + std::to_string(l.packedSize) + "\t" + (l.HasCrc() ? l.crcHex : "-") + "\n";
        std::string got;
        for (const std::vector<std::string>& fields : cli::TsvRows(FilterRows(r.out)))
            got += fields[5] + "\t" + fields[6] + "\t" + fields[8] + "\n";
        EXPECT_EQ(got, expected) << name;
    }
}

// The first field (the row) of each TSV line.
std::string RowsOf(const std::string& tsv)
{
    std::string rows;
    for (const std::vector<std::string>& cells : cli::TsvRows(tsv))
        rows += (rows.empty() ? "" : " ") + cells[0];
    return rows;
}

// Members picked by name, wildcard pattern, directory or row number, the
// same way by list, test, cat and extract, always in archive order.
TEST_F(Lzhview, PatternsSelectMembersInArchiveOrder)
{
    std::string path = Write("a.lzh", WriterArchive());
    struct Case {
        std::vector<std::string> patterns;
        const char* rows;
        int status;
    } cases[] = {
        {{"*.txt"}, "0 1 3", 0},
        {{"docs"}, "1", 0},
        {{"docs/"}, "1", 0},
        {{"s?c"}, "2", 0},
        {{"src/*"}, "2", 0},
        {{"*/*"}, "1 2", 0},
        {{"empty", "readme.txt"}, "0 4", 0},
        {{"\xE3\x82\xBD*"}, "3", 0},
        {{"[be]*"}, "4 5", 0},
        {{"5", "bad*"}, "5", 0},
        {{"nothing*", "docs"}, "1", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"list", "--tsv", path};
        args.insert(args.end(), c.patterns.begin(), c.patterns.end());
        Result r = Invoke(args);
        EXPECT_EQ(r.status, c.status) << c.patterns[0] << ": " << r.err;
        EXPECT_EQ(RowsOf(r.out), c.rows) << c.patterns[0];
        // The same argument list serves for test: the command is replaced and --tsv, now at index
        // 1, is removed, so both commands get identical patterns.
        args[0] = "test";
        args.erase(args.begin() + 1);
        Result t = Invoke(args);
        EXPECT_EQ(t.status, c.status) << c.patterns[0] << ": " << t.err;
        // Row numbers here have one digit, so a text of length 1 means one member and the singular
        // wording.
        EXPECT_NE(t.out.find(std::string(c.rows).size() == 1 ? "1 member tested" : "members tested"), std::string::npos)
            << t.out;
    }
    // A directory selects its contents with or without the trailing slash, and -C may follow the
    // members.
    Result extracted = Invoke({"extract", path, "docs", "src/", "-C", dir / "out"});
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(cli::Tree(dir / "out"), (std::vector<std::string>{"docs", "docs/guide.txt", "src", "src/main.c"}));
}

TEST_F(Lzhview, CatWritesEverySelectedMemberInArchiveOrder)
{
    std::string path = Write("a.lzh", WriterArchive());
    // The members are named in the opposite order of the archive, and readme.txt, row 0, still has
    // to come out first.
    Result r = Invoke({"cat", path, "src/main.c", "readme.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Read me first.\nint main(void) { return 0; }\n");
    // With -v, cat reports on stderr, so stdout holds the member's bytes and nothing else and can
    // still be piped.
    Result one = Invoke({"cat", "-v", path, "d*"});
    EXPECT_EQ(one.out, "A guide.\n");
    EXPECT_EQ(one.err, "lzhview: row 1 (docs/guide.txt): 9 bytes\n");
}

// Short options combine (-fvC DIR); -q leaves out what is no error, -v
// adds to every command.
TEST_F(Lzhview, ShortOptionsCombineAndQuietSilences)
{
    std::string path = Write("a.lzh", WriterArchive());
    // In a combined group, an option that needs a value comes last and takes the next argument:
    // -fvC reads the directory from the argument after it.
    Result first = Invoke({"extract", "-fvC", dir / "out", path, "readme.txt"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, dir / "out/readme.txt\n");
    // readme.txt exists from the run before, so without f in the group this run would fail. Both q
    // and v are given, and q wins: the path that -v would print does not appear.
    Result again = Invoke({"extract", path, "-fqv", "readme.txt", "-C", dir / "out"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "");
    // With -q the heading and the total line go, and the member's row stays. The whole output is
    // compared, so any other line fails the test.
    Result quiet = Invoke({"list", "-q", path, "docs"});
    EXPECT_EQ(quiet.out, "    1           9  2023-12-31 23:59:58  UNIX      docs/guide.txt\n");
    Result tested = Invoke({"test", "-q", path});
    EXPECT_EQ(tested.status, 0);
    EXPECT_EQ(tested.out, "");
    Result verbose = Invoke({"test", "-v", path, "docs"});
    EXPECT_EQ(verbose.out, "row 1 (docs/guide.txt): ok (-lh0-, 9 bytes)\n1 member tested, all ok\n");
    // The letters of a group are checked one by one. f is valid for extract, so the message names
    // just -x and not the whole group.
    Result bad = Invoke({"extract", "-fx", path});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("unknown option -x"), std::string::npos) << bad.err;
}

// Names in UTF-8, Latin-1 and code page 932, under each --encoding: the
// listing shows and extraction writes the same name.
TEST_F(Lzhview, EncodingsReadNamesAndNameFiles)
{
    const std::string utf8 = "na\xC3\xAFve.txt", latin1 = "caf\xE9.txt";
    // A three-byte character before a separator, its last byte a Shift_JIS
    // lead byte: the filter joins that byte and the backslash into one
    // character value, and the name, being UTF-8, has its separator all
    // the same; read as code page 932 it has none.
    const std::string utf8Path = "\xE8\xAA\x9E\\a.txt";
    lzhtools::Archive a;
    a.members = {lzhtools::StoredMember(utf8, ToBytes("u\n"), 1), lzhtools::StoredMember(latin1, ToBytes("l\n"), 1),
                 lzhtools::StoredMember(kSjisName, ToBytes("s\n"), 1),
                 lzhtools::StoredMember(utf8Path, ToBytes("p\n"), 1)};
    std::string path = Write("names.lzh", a);
    const std::string sjisShown = "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.txt";
    struct Case {
        const char* option;
        std::vector<std::string> names;   // as listed and as written, in row order
    } cases[] = {
        {"--encoding=auto", {utf8, "caf\\xE9.txt", sjisShown, "\xE8\xAA\x9E/a.txt"}},
        {"--encoding=latin1",
         {"na\xC3\x83\xC2\xAFve.txt", "caf\xC3\xA9.txt", "\\x83/\\x83t\\x83g.txt", "\xC3\xA8\xC2\xAA\\x9E/a.txt"}},
        {"--encoding=utf-8", {utf8, "caf\\xE9.txt", "\\x83/\\x83t\\x83g.txt", "\xE8\xAA\x9E/a.txt"}},
        {"--encoding=cp932",
         {"na\xEF\xBE\x83\xEF\xBD\xAFve.txt", "caf\\xE9.txt", sjisShown, "\xE9\x9A\xB1\xE6\x9D\xA4" "a.txt"}},
    };
    for (const Case& c : cases) {
        Result r = Invoke({"list", "--tsv", c.option, path});
        EXPECT_EQ(r.status, 0) << c.option << ": " << r.err;
        std::string shown;
        for (const std::vector<std::string>& cells : cli::TsvRows(r.out))
            shown += cells.at(1) + "\n";
        std::string expected;
        for (const std::string& n : c.names)
            expected += n + "\n";
        EXPECT_EQ(shown, expected) << c.option;
        std::string out = dir / (std::string("x") + (c.option + 11));
        Result x = Invoke({"extract", c.option, path, "-C", out});
        EXPECT_EQ(x.status, 0) << c.option << ": " << x.err;
        for (const std::string& n : c.names)
            EXPECT_TRUE(cli::Exists(out + "/" + n)) << c.option << " " << n;
    }
}

// Two members, the second with a method field the header test refuses.
lzhtools::Archive MalformedAfterRow0()
{
    lzhtools::Archive a;
    a.members = {lzhtools::StoredMember("first.txt", ToBytes("1"), 1),
                 lzhtools::StoredMember("second.txt", ToBytes("2"), 1)};
    // The method is changed after both members are built, so first.txt stays valid and the listing
    // has one good row before it stops.
    a.members[1].method = "-zz5-";
    return a;
}

// With --json the output is one JSON document whatever happens.
TEST_F(Lzhview, JsonIsOneDocumentAlsoWhenTheArchiveCannotBeListed)
{
    lzhtools::Archive malformed = MalformedAfterRow0();
    std::string bad = Write("malformed.lzh", malformed);
    lzhtools::Layout layout;
    lzhtools::WriteArchive(malformed, &layout);
    const std::string stopped = bad + ": malformed member header at offset " + std::to_string(layout.headerPos[1]) +
                                ": the bytes there are not a member header; the listing stopped after row 0 (try "
                                "lzhview salvage)";
    std::string text = Write("text.txt", ToBytes("no archive\n"));
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int status = 2;
    } cases[] = {
        {{"list", "--json", text},
         "{\"error\": \"" + text + ": not an LZH archive (no member header in its first 4096 bytes)\", "
         "\"status\": 2, \"members\": []}\n"},
        {{"list", "--json", bad},
         "{\"error\": \"" + stopped + "\", \"status\": 1, "
         "\"members\": [\n    {\"row\": 0, \"name\": \"first.txt\", \"name_hex\": \"66697273742e747874\", \"size\": 1, "
         "\"modified\": \"1996-09-02 07:00:02\", \"system\": \"MSDOS\", \"time\": \"1996-09-02T07:00:02\", "
         "\"type\": \"file\"}\n  ]}\n",
         1},
        {{"list", "--json", dir / "missing"},
         "{\"error\": \"" + dir / "missing" + ": No such file or directory\", \"status\": 2, \"members\": []}\n"},
        {{"list", "--json", "--bogus", text},
         "{\"error\": \"unknown option --bogus (see lzhview help list)\", \"status\": 2, \"members\": []}\n"},
        {{"list", "--json"},
         "{\"error\": \"list takes an ARCHIVE, then the members (all when none is named)\", \"status\": 2, "
         "\"members\": []}\n"},
        {{"test", "--json"},
         "{\"error\": \"test takes an ARCHIVE, then the members (all when none is named)\", \"status\": 2, "
         "\"members\": [], \"tested\": 0, \"failed\": 0}\n"},
        {{"test", "--json", text},
         "{\"error\": \"" + text + ": not an LZH archive (no member header in its first 4096 bytes)\", "
         "\"status\": 2, \"members\": [], \"tested\": 0, \"failed\": 0}\n"},
        {{"test", "--json", bad},
         "{\"error\": \"" + stopped + "\", \"status\": 1, "
         "\"members\": [\n  {\"row\": 0, \"name\": \"first.txt\", \"ok\": true, \"error\": null}\n], "
         "\"tested\": 1, \"failed\": 0}\n",
         1},
    };
    for (const Case& c : cases) {
        Result r = Invoke(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_EQ(r.out, c.out) << c.args.back();
    }
}

// test: one line per member, ok or why not, a summary, status 1 when one
// failed.
TEST_F(Lzhview, TestTellsEachMemberOkOrWhyNot)
{
    std::string sample = std::string(ZUZAD_SOURCE_DIR) + "/examples/sample.lzh";
    Result sound = Invoke({"test", sample});
    EXPECT_EQ(sound.status, 0) << sound.err;
    EXPECT_NE(sound.out.find("row 0 (README.txt): ok\nrow 1 (docs/guide.txt): ok\n"), std::string::npos) << sound.out;
    EXPECT_NE(sound.out.find("row 9 (notes/lz5.txt): ok\n10 members tested, all ok\n"), std::string::npos)
        << sound.out;

    // The sixth packed byte of README.txt (-lh5-) flipped: the block's
    // code lengths no longer hold, and decoding stops part-way.
    Result details = Invoke({"list", "-v", "--json", sample, "README.txt"});
    std::smatch at;
    // The offset of the packed data is taken from lzhview's own details, so the test survives a
    // rebuilt sample. It is an ASSERT because at[1] is used right below.
    ASSERT_TRUE(std::regex_search(details.out, at, std::regex("\"data_offset\": ([0-9]+)"))) << details.out;
    Bytes damaged = cli::ReadFile(sample);
    // data_offset is the place of the first packed byte in the file, so adding 5 gives the sixth.
    // The XOR with 0xFF inverts all eight bits, which makes certain that the byte changes.
    damaged[std::stoul(at[1]) + 5] ^= 0xFF;
    std::string copy = Write("damaged.lzh", damaged);
    Result r = Invoke({"test", copy});
    EXPECT_EQ(r.status, 1);
    std::smatch reached;
    // How many bytes come out before the decoder notices depends on the decoder, so the number is
    // captured here and not fixed. The JSON report and cat must then give the same number.
    ASSERT_TRUE(std::regex_search(r.out, reached,
                                  std::regex("^row 0 \\(README.txt\\): damaged or cut short: ([0-9]+) of its 903 "
                                             "bytes came out\n")))
        << r.out;
    EXPECT_LT(std::stoul(reached[1]), 903u);
    // The damage in row 0 does not spread: each member is decoded from its own packed data, and
    // testing goes on after a failure.
    EXPECT_NE(r.out.find("row 1 (docs/guide.txt): ok\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n10 members tested, 1 failed\n"), std::string::npos) << r.out;
    Result json = Invoke({"test", "--json", copy, "*.txt"});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out.rfind("{\"members\": [\n  {\"row\": 0, \"name\": \"README.txt\", \"ok\": false, \"error\": "
                             "\"damaged or cut short: " + std::string(reached[1]) + " of its 903 bytes came out\"},\n"
                             "  {\"row\": 1, \"name\": \"docs/guide.txt\", \"ok\": true, \"error\": null},\n",
                             0),
              0u)
        << json.out;
    // "*.txt" picks eight of the ten members, all but src/hello.c and src/hello.h, and the counts
    // cover the selected members only.
    EXPECT_NE(json.out.find("], \"tested\": 8, \"failed\": 1}\n"), std::string::npos) << json.out;
    // cat and extract give the same reason.
    Result cat = Invoke({"cat", copy, "README.txt"});
    EXPECT_EQ(cat.status, 1);
    EXPECT_NE(cat.err.find("row 0 (README.txt): damaged or cut short: " + std::string(reached[1]) + " of its 903"),
              std::string::npos)
        << cat.err;
}

TEST_F(Lzhview, TestOfTheCutCorpusArchive)
{
    if (!corpus::Present())
        GTEST_SKIP() << "no corpus at " << corpus::Dir();
    Result r = Invoke({"test", corpus::Dir() + "/real/truncated.lzh"});
    EXPECT_EQ(r.status, 1);
    // The line says how many came out: what cat writes of the member,
    // which stops where its packed bytes run out.
    std::smatch count;
    // regex_match has to cover the whole output, so the archive's single member line and the
    // summary are all that may appear. The captured group is the number of bytes that came out.
    EXPECT_TRUE(std::regex_match(r.out, count,
                                 std::regex("row 0 \\(GPL-2\\): damaged or cut short: the archive ends inside "
                                            "its packed data \\(2968 of 7004 bytes are there\\); ([0-9]+) of "
                                            "its 18092 bytes came out\n1 member tested, 1 failed\n")))
        << r.out;
    Result cat = Invoke({"cat", corpus::Dir() + "/real/truncated.lzh", "0"});
    EXPECT_EQ(cat.status, 1);
    // If the pattern did not match, count is empty and count[1] would hold nothing to compare, so
    // the test stops here.
    ASSERT_EQ(count.size(), 2u);
    EXPECT_EQ(std::to_string(cat.out.size()), count[1].str());
    EXPECT_LT(cat.out.size(), 18092u);
}

// A member whose bytes come out whole but differ from its header's
// CRC-16.  Enabled once the filter compares the CRC-16 (result word 1
// for such a member); until then it gives result 0.
TEST_F(Lzhview, DataThatDoNotMatchTheirCrcAreNamed)
{
    lzhtools::Archive a;
    lzhtools::Member wrong = lzhtools::StoredMember("wrong.txt", ToBytes("not what the CRC says\n"), 1);
    // The data are stored unpacked and complete, so their length is right and the CRC-16 is the
    // only thing that can give the member away.
    wrong.crc = 0x1234;
    a.members = {lzhtools::StoredMember("right.txt", ToBytes("right\n"), 1), wrong};
    std::string path = Write("crc.lzh", a);
    // One text for all three commands, so test, cat and extract must give the same reason in the
    // same words.
    const char kReason[] = "row 1 (wrong.txt): its data do not match its CRC-16";
    Result t = Invoke({"test", path});
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(t.out, "row 0 (right.txt): ok\n" + std::string(kReason) + "\n2 members tested, 1 failed\n");
    Result cat = Invoke({"cat", path, "wrong.txt"});
    EXPECT_EQ(cat.status, 1);
    // The bytes are on stdout in full although the status is 1: a checksum can be compared only
    // after the last byte, when cat has already written the rest.
    EXPECT_EQ(cat.out, "not what the CRC says\n");
    EXPECT_NE(cat.err.find(kReason), std::string::npos) << cat.err;
    Result x = Invoke({"extract", path, "-C", dir / "out"});
    EXPECT_EQ(x.status, 1);
    EXPECT_NE(x.err.find(kReason), std::string::npos) << x.err;
    // extract can do what cat cannot and leaves no file for the failed member. right.txt shows
    // that the other member is not affected.
    EXPECT_EQ(cli::Tree(dir / "out"), std::vector<std::string>{"right.txt"});
}

TEST_F(Lzhview, TableHasRowsAndATotalLine)
{
    Result r = Invoke({"list", Write("a.lzh", WriterArchive())});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  Row        Size  Modified             System    Name\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    2          29  2023-11-14 22:13:20  UNIX      src/main.c\n"), std::string::npos) << r.out;
    // 15 + 9 + 29 + 5 + 0 + 3 = 61 bytes. The empty member counts as a member and adds nothing to
    // the sum.
    EXPECT_NE(r.out.find("\n6 members, 61 bytes\n"), std::string::npos) << r.out;
}

// The members of the small-window methods (2 and 4 KiB windows) come out
// whole, their windows gathered into larger writes, one member after the
// other; a descriptor that takes none of them fails the member with the
// reason.
TEST_F(Lzhview, SmallWindowsAreGatheredAndAFullDeviceFailsTheMember)
{
    // 300000 bytes fill both the 2 KiB and the 4 KiB window many times over, so the gathered
    // writes have to continue correctly across window ends. The data hardly repeat, so a lost or
    // doubled piece shows.
    Bytes data = Pattern(300000, 5);
    lzhtools::Archive a;
    a.members.push_back(lzhtools::PackedMember("-lzs-", "s.bin", lzhtools::EncodeLzs(data), data, 1));
    a.members.push_back(lzhtools::PackedMember("-lz5-", "f.bin", lzhtools::EncodeLz5(data), data, 1));
    std::string path = Write("small.lzh", a);
    Result r = Invoke({"cat", path, "*"});
    EXPECT_EQ(r.status, 0) << r.err;
    // EXPECT_TRUE instead of EXPECT_EQ, since a failure would otherwise print 600000 bytes of
    // binary data.
    EXPECT_TRUE(r.out == Text(data) + Text(data));
    Result extracted = Invoke({"extract", path, "-C", dir / "out"});
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_TRUE(cli::ReadFile(dir / "out/f.bin") == data);
    // Asked this late on purpose: the checks above have run by now, and only the part that needs
    // the device is skipped.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    // The shell opens /dev/full as stdout and exec puts lzhview in its place, so the status is
    // lzhview's own. After -c's script the first argument is $0, which is why the program is "$0"
    // and the archive "$1". Each write to that device fails for lack of space.
    Result full = cli::RunProgram("/bin/sh", {"-c", "exec \"$0\" cat \"$1\" s.bin >/dev/full", cli::Program(), path});
    EXPECT_EQ(full.status, 1) << full.err;
    EXPECT_NE(full.err.find("s.bin): write failed: No space left on device"), std::string::npos) << full.err;
}

TEST_F(Lzhview, CatWritesTheMembersBytesByRowOrName)
{
    lzhtools::Archive a = WriterArchive();
    Bytes big = Pattern(100000, 7);
    // Added after the six members of WriterArchive, so it is row 6, the number used by the last
    // case.
    a.members.push_back(lzhtools::StoredMember("big.bin", big, 1));
    std::string path = Write("a.lzh", a);
    struct Case {
        std::vector<std::string> args;
        std::string bytes;
    } cases[] = {
        {{"1"}, "A guide.\n"},
        {{"docs/guide.txt"}, "A guide.\n"},
        {{"docs\\guide.txt"}, "A guide.\n"},
        {{"\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.txt"}, "soft\n"},
        {{"--raw-names", kSjisName}, "soft\n"},
        {{"empty"}, ""},
        {{"6"}, Text(big)},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"cat", path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = Invoke(args);
        EXPECT_EQ(r.status, 0) << c.args.back() << ": " << r.err;
        EXPECT_EQ(r.out, c.bytes) << c.args.back();
    }
}

TEST_F(Lzhview, ExtractWritesEveryMemberUnderTheDirectoryWithItsTime)
{
    std::string path = Write("a.lzh", WriterArchive());
    Result r = Invoke({"extract", path, "-C", dir / "out", "-v"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string utf8Name = "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.txt";
    // The tree is compared whole, so it also shows that no temporary file stays. The backslashes
    // in the first name are plain characters of the file name: bytes that cannot be decoded are
    // written the way the listing shows them.
    EXPECT_EQ(cli::Tree(dir / "out"),
              (std::vector<std::string>{"bad\\x80\\xFF.bin", "docs", "docs/guide.txt", "empty", "readme.txt", "src",
                                        "src/main.c", utf8Name}));
    EXPECT_EQ(Text(cli::ReadFile(dir / "out/src/main.c")), "int main(void) { return 0; }\n");
    EXPECT_EQ(Text(cli::ReadFile(dir / ("out/" + utf8Name))), "soft\n");
    EXPECT_EQ(cli::ReadFile(dir / "out/empty").size(), 0u);
    EXPECT_NE(r.out.find(dir / "out/docs/guide.txt\n"), std::string::npos) << r.out;

    // The modification time is the member's DOS date-time, as local time.
    struct tm tm = {};
    tm.tm_year = 2023 - 1900;
    // tm_mon counts from 0, so 11 is December, and tm_year counts from 1900.
    tm.tm_mon = 11;
    tm.tm_mday = 31;
    tm.tm_hour = 23;
    tm.tm_min = 59;
    tm.tm_sec = 58;
    // With -1 mktime finds out by itself whether daylight saving time holds on that date. A fixed
    // 0 could be an hour off in zones where it does.
    tm.tm_isdst = -1;
    struct stat st;
    ASSERT_EQ(stat((dir / "out/docs/guide.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, mktime(&tm));

    // Selected members only; raw names write the archive's bytes; -C
    // creates the parents it names.
    Result some = Invoke({"extract", path, "3", "readme.txt", "--raw-names", "-C", dir / "raw/a//b/"});
    EXPECT_EQ(some.status, 0) << some.err;
    EXPECT_EQ(cli::Tree(dir / "raw"), (std::vector<std::string>{"a", "a/b", "a/b/readme.txt", "a/b/" + std::string(kSjisName)}));
}

// An existing file stops its member (status 1), stays with -k (status 0,
// the other members written) and is replaced with -f.
TEST_F(Lzhview, ExistingFilesAreReplacedOnlyWithForceAndKeptWithKeepOld)
{
    std::string path = Write("a.lzh", WriterArchive());
    mkdir((dir / "out").c_str(), 0777);
    // The content differs from the member's, so each of the three runs shows whether it touched
    // the file. The run with -f comes last because it alone replaces it.
    cli::WriteFile(dir / "out/readme.txt", ToBytes("mine\n"));
    Result kept = Invoke({"extract", path, "readme.txt", "-C", dir / "out"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.err.find("row 0 (readme.txt): 'readme.txt' exists (use -f to overwrite)"), std::string::npos)
        << kept.err;
    EXPECT_EQ(Text(cli::ReadFile(dir / "out/readme.txt")), "mine\n");
    // src/main.c does not exist yet, so it shows that -k passes over readme.txt and goes on. The
    // kept file is no error: the status is 0 and stderr is empty.
    Result keepOld = Invoke({"extract", path, "readme.txt", "src/main.c", "-C", dir / "out", "-k"});
    EXPECT_EQ(keepOld.status, 0) << keepOld.err;
    EXPECT_EQ(keepOld.err, "");
    EXPECT_EQ(Text(cli::ReadFile(dir / "out/readme.txt")), "mine\n");
    EXPECT_EQ(Text(cli::ReadFile(dir / "out/src/main.c")), "int main(void) { return 0; }\n");
    Result forced = Invoke({"extract", path, "readme.txt", "-C", dir / "out", "-f"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(Text(cli::ReadFile(dir / "out/readme.txt")), "Read me first.\n");
}

// -f puts the member's file in the place of the one there in one rename,
// for a member written as it is decoded and for one held until whole, with
// unnamed files and without: a second link to the old file keeps the old
// bytes, and no temporary file stays.
TEST_F(Lzhview, ForceReplacesAFileWithoutWritingIntoIt)
{
    lzhtools::Archive a;
    a.members = {lzhtools::StoredMember("big.bin", Bytes(300 * 1024, 'n'), 1),
                 lzhtools::StoredMember("small.txt", ToBytes("new\n"), 1)};
    std::string path = Write("a.lzh", a);
    for (bool unnamed : {true, false}) {
        std::string out = dir / (unnamed ? "out" : "named"), old = dir / (unnamed ? "old-" : "old-named-");
        mkdir(out.c_str(), 0777);
        for (const char* name : {"big.bin", "small.txt"}) {
            cli::WriteFile(out + "/" + name, ToBytes("old\n"));
            ASSERT_EQ(link((out + "/" + name).c_str(), (old + name).c_str()), 0);
        }
        Result r = Invoke({"extract", path, "-C", out, "-f"}, ".",
                          unnamed ? std::vector<std::string>{} : cli::WithoutUnnamedFiles());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(cli::Tree(out), (std::vector<std::string>{"big.bin", "small.txt"}));
        EXPECT_EQ(cli::ReadFile(out + "/big.bin"), Bytes(300 * 1024, 'n'));
        EXPECT_EQ(Text(cli::ReadFile(out + "/small.txt")), "new\n");
        EXPECT_EQ(Text(cli::ReadFile(old + "big.bin")), "old\n");
        EXPECT_EQ(Text(cli::ReadFile(old + "small.txt")), "old\n");
    }
}

// Member names that try to leave the extraction directory, and links that
// already stand in it pointing out.
TEST_F(Lzhview, HostilePathsWriteNothingOutsideTheDirectory)
{
    std::string outside = dir / "outside", out = dir / "out";
    mkdir(outside.c_str(), 0777);
    mkdir(out.c_str(), 0777);
    cli::WriteFile(outside + "/victim.txt", ToBytes("original\n"));
    // The first link leads to a directory and the second to a file, both outside the extraction
    // directory. Writing through either one would change something in `outside`, which is checked
    // after each run.
    ASSERT_EQ(symlink(outside.c_str(), (out + "/link").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/victim.txt").c_str(), (out + "/victim").c_str()), 0);

    const Bytes evil = ToBytes("evil\n");
    struct Case {
        std::string name;
        std::string why;
    } cases[] = {
        {outside + "/abs.txt", "leading '/' removed, written as '" + outside.substr(1) + "/abs.txt'"},
        {"\\abs2.txt", "leading '/' removed, written as 'abs2.txt'"},
        {"..\\up.txt", "'..' component"},
        {"a\\..\\..\\up2.txt", "'..' component"},
        {"C:\\drive.txt", "leading 'C:/' removed, written as 'drive.txt'"},
        {"c:drive2.txt", "leading 'c:' removed, written as 'drive2.txt'"},
        {"link\\escape.txt", "a symbolic link is in the way: 'link'"},
        {"victim", "'victim' exists"},
    };
    lzhtools::Archive a;
    for (const Case& c : cases)
        a.members.push_back(lzhtools::StoredMember(c.name, evil, 1));
    // Here the '..' stands in the directory extended header and the name itself is harmless, so
    // the check has to look at the joined path. With eight cases before it, this member is row 8.
    lzhtools::Member up3 = lzhtools::StoredMember("up3.txt", evil, 2);
    up3.ext.push_back(lzhtools::DirectoryExt("..\xFF"));
    a.members.push_back(up3);
    a.members.push_back(lzhtools::StoredMember("ok\\fine.txt", ToBytes("fine\n"), 1));
    std::string path = Write("hostile.lzh", a);
    // A leading separator or drive letter is taken off: those members land
    // inside.
    std::vector<std::string> inside = {"abs2.txt", "drive.txt", "drive2.txt", "link", "ok", "ok/fine.txt", "victim"};
    // Taking the '/' off the absolute name gives a whole chain of directories below out. For
    // /tmp/x/outside the loop adds "tmp" and "tmp/x", and the two lines after it add
    // "tmp/x/outside" and the file in it.
    for (size_t slash = outside.find('/', 1); slash != std::string::npos; slash = outside.find('/', slash + 1))
        inside.push_back(outside.substr(1, slash - 1));
    inside.push_back(outside.substr(1));
    inside.push_back(outside.substr(1) + "/abs.txt");
    // The scratch path differs from run to run, so where its parts sort among the fixed names is
    // not known beforehand. The comparison with Tree depends on the order.
    std::sort(inside.begin(), inside.end());

    // The second pass runs in the same directory with -f, which may replace what stands in out but
    // must change nothing outside it.
    for (bool force : {false, true}) {
        std::vector<std::string> args = {"extract", path, "-C", out};
        if (force)
            args.push_back("-f");
        Result r = Invoke(args);
        EXPECT_EQ(r.status, 1) << r.err;
        for (size_t i = 0; i < std::size(cases); ++i) {
            // With -f this member takes the place of the link and succeeds, so there is no message
            // to look for.
            if (force && cases[i].name == "victim")
                continue;
            EXPECT_NE(r.err.find("row " + std::to_string(i) + " "), std::string::npos) << cases[i].name;
            EXPECT_NE(r.err.find(cases[i].why), std::string::npos) << cases[i].name << "\n" << r.err;
        }
        EXPECT_NE(r.err.find("row 8 (../up3.txt): refused: path with a '..' component"), std::string::npos) << r.err;
        // The entries directly in the scratch directory, one level above out. A member that
        // climbed out with '..' would show up here, as up.txt for example.
        std::vector<std::string> top;
        for (const std::string& entry : cli::Tree(dir.path))
            if (entry.find('/') == std::string::npos)
                top.push_back(entry);
        EXPECT_EQ(top, (std::vector<std::string>{"hostile.lzh", "out", "outside"}));
        EXPECT_EQ(cli::Tree(outside), std::vector<std::string>{"victim.txt"});
        EXPECT_EQ(Text(cli::ReadFile(outside + "/victim.txt")), "original\n");
        EXPECT_EQ(cli::Tree(out), inside);
        EXPECT_EQ(Text(cli::ReadFile(out + "/ok/fine.txt")), "fine\n");
        EXPECT_EQ(cli::ReadFile(out + "/drive.txt"), evil);
        struct stat st;
        ASSERT_EQ(lstat((out + "/link").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        ASSERT_EQ(lstat((out + "/victim").c_str(), &st), 0);
        // With -f the link itself is replaced by the member's file, never
        // the file it pointed at.
        EXPECT_EQ(S_ISLNK(st.st_mode), !force);
        if (force)
            EXPECT_EQ(cli::ReadFile(out + "/victim"), evil);
        if (force)
            unlink((out + "/ok/fine.txt").c_str());
        // The files with shortened names are removed so that the next pass has to write them again
        // and cannot pass on what this one left. The directories stay, and so does ok/fine.txt
        // after the first pass, so that -f has a file to replace.
        for (const char* stripped : {"/abs2.txt", "/drive.txt", "/drive2.txt"})
            unlink((out + stripped).c_str());
        // `outside` starts with '/', so appending it to out gives the place where the absolute
        // name landed.
        unlink((out + outside + "/abs.txt").c_str());
    }
}

// A stored member whose header promises more bytes than it carries.
lzhtools::Archive CutShort()
{
    lzhtools::Archive a;
    lzhtools::Member cut = lzhtools::StoredMember("cut.bin", Pattern(20000, 3), 1);
    // The header promises 30000 bytes while the 20000 stored ones are all there. The archive
    // itself is intact, so the listing works and the failure comes only when the data run out.
    cut.originalSize = 30000;
    a.members = {lzhtools::StoredMember("whole.txt", ToBytes("whole\n"), 1), cut};
    return a;
}

TEST_F(Lzhview, AFailedMemberLeavesNoFileUnlessKeepPartial)
{
    std::string path = Write("cut.lzh", CutShort());
    Result r = Invoke({"extract", path, "-C", dir / "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("row 1 (cut.bin): damaged or cut short"), std::string::npos) << r.err;
    // whole.txt stands before the damaged member and stays: a failure removes just the file of the
    // member that failed.
    EXPECT_EQ(cli::Tree(dir / "out"), std::vector<std::string>{"whole.txt"});

    Result kept = Invoke({"extract", path, "cut.bin", "-C", dir / "kept", "--keep-partial"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.err.find("(partial file kept)"), std::string::npos) << kept.err;
    // The partial file holds exactly the 20000 bytes that were there, with nothing added to reach
    // the promised size. Keeping it does not change the status, which is still 1.
    EXPECT_EQ(cli::ReadFile(dir / "kept/cut.bin"), Pattern(20000, 3));

    Result cat = Invoke({"cat", path, "cut.bin"});
    EXPECT_EQ(cat.status, 1);
    EXPECT_EQ(cat.out, Text(Pattern(20000, 3)));
}

TEST_F(Lzhview, CorpusTruncatedMemberLeavesNoFile)
{
    if (!corpus::Present())
        GTEST_SKIP() << "no corpus at " << corpus::Dir();
    std::string path = corpus::Dir() + "/real/truncated.lzh";
    Result r = Invoke({"extract", path, "-C", dir / "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("row 0 (GPL-2)"), std::string::npos) << r.err;
    // The member is the archive's only one, so nothing at all may be left in the directory, not
    // even the temporary file it was written to.
    EXPECT_TRUE(cli::Tree(dir / "out").empty());
    Result kept = Invoke({"extract", path, "-C", dir / "kept", "--keep-partial"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(cli::Tree(dir / "kept"), std::vector<std::string>{"GPL-2"});
}

// One run of lzhview and how it has to end. An argument that starts with '@' is replaced by a path
// before the run, because the scratch directory is not known when the table is written. The
// message need only be a part of stderr.
struct StatusCase {
    const char* what;
    std::vector<std::string> args;   // "@a" stands for the writer archive, "@x" for a file of the case
    int status;
    const char* message;
};

// Every failure that ends lzhview: its exit status and the message naming it.
TEST_F(Lzhview, ExitStatusesAndMessages)
{
    lzhtools::Archive a = WriterArchive();
    lzhtools::Member unknown = lzhtools::StoredMember("seven.bin", ToBytes("seven"), 1);
    unknown.method = "-lh8-";
    a.members.push_back(unknown);
    a.members.push_back(lzhtools::StoredMember("empty", ToBytes("again"), 1));
    std::string archive = Write("a.lzh", a);

    lzhtools::Archive malformed = MalformedAfterRow0();
    std::string malformedPath = Write("malformed.lzh", malformed);
    std::string text = Write("text.txt", ToBytes("just some text, no archive at all\n"));
    Bytes stub = ToBytes("MZ");
    stub.resize(5000, 0x90);
    std::string sfx = Write("nothing.exe", stub);

    const StatusCase cases[] = {
        {"no command", {}, 2, "Usage: lzhview COMMAND"},
        {"unknown command", {"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {"unknown option", {"list", "--bogus", "@a"}, 2, "unknown option --bogus (see lzhview help list)"},
        {"option of another command", {"list", "-f", "@a"}, 2, "unknown option -f"},
        {"missing value", {"extract", "@a", "-C"}, 2, "option -C needs a value"},
        {"list without archive", {"list"}, 2, "list takes an ARCHIVE"},
        {"cat without archive", {"cat"}, 2, "cat takes an ARCHIVE, then the members (all when none is named)"},
        {"unknown encoding", {"list", "--encoding=ebcdic", "@a"}, 2, "no encoding 'ebcdic'"},
        {"missing archive", {"list", "@missing"}, 2, "No such file or directory"},
        {"directory", {"list", "@dir"}, 2, "is a directory"},
        {"not an archive", {"list", "@text"}, 2, "not an LZH archive (no member header in its first 4096 bytes)"},
        {"sfx without archive", {"list", "@sfx"}, 2, "no LZH archive in the first 4096 bytes of this self-extracting"},
        {"malformed header", {"list", "@malformed"}, 1, "not a member header; the listing stopped after row 0 (try lzhview salvage)"},
        {"malformed, extracting", {"extract", "@malformed", "-C", "@out"}, 1, "stopped after row 0"},
        {"no such member", {"cat", "@a", "nosuch"}, 1, "no member 'nosuch'"},
        {"row out of range", {"cat", "@a", "99"}, 1, "no member '99'"},
        {"unknown method", {"cat", "@a", "seven.bin"}, 1,
         "row 6 (seven.bin): not extracted: method -lh8- is not one this filter reads"},
        {"unknown method, extracting", {"extract", "@a", "seven.bin", "-C", "@out"}, 1, "row 6 (seven.bin)"},
        {"missing member, extracting", {"extract", "@a", "nosuch", "-C", "@out"}, 1, "no member 'nosuch'"},
        {"library missing", {"list", "--filter", "@missing", "@a"}, 2, "missing"},
        {"help of a command", {"help", "nosuch"}, 2, "no command 'nosuch'"},
    };
    for (const StatusCase& c : cases) {
        std::vector<std::string> args;
        for (const std::string& arg : c.args) {
            if (arg == "@a")
                args.push_back(archive);
            else if (arg == "@missing")
                args.push_back(dir / "missing");
            else if (arg == "@dir")
                args.push_back(dir.path);
            else if (arg == "@text")
                args.push_back(text);
            else if (arg == "@sfx")
                args.push_back(sfx);
            else if (arg == "@malformed")
                args.push_back(malformedPath);
            else if (arg == "@out")
                args.push_back(dir / "out");
            else
                args.push_back(arg);
        }
        Result r = Invoke(args);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << "\n" << r.err;
    }
    // The rows before a malformed header are listed, and the table says
    // the listing is incomplete; extraction writes the rows it listed.
    Result partial = Invoke({"list", malformedPath});
    EXPECT_NE(partial.out.find("first.txt"), std::string::npos) << partial.out;
    EXPECT_NE(partial.out.find("1 member, 1 byte (listing incomplete)"), std::string::npos) << partial.out;
    EXPECT_EQ(cli::Tree(dir / "out"), std::vector<std::string>{"first.txt"});
}

TEST_F(Lzhview, LibraryFromTheEnvironmentOrNextToTheProgram)
{
    std::string archive = Write("a.lzh", WriterArchive());
    // The variable names a library that does not exist. The run must fail and name that path,
    // which shows that it does not quietly fall back to the library it would find otherwise.
    Result bad = Invoke({"list", archive}, ".", {"LZHVIEW_FILTER=" + dir / "nothing.so"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find(dir / "nothing.so"), std::string::npos) << bad.err;

    // A copy of the program with no library beside it finds none ...
    mkdir((dir / "bin").c_str(), 0777);
    std::string copy = dir / "bin/lzhview";
    // The program looks for the library relative to its own place, so the test needs a real copy
    // in another directory. The copy is then made executable with chmod and started by its own
    // path.
    cli::WriteFile(copy, cli::ReadFile(cli::Program()));
    chmod(copy.c_str(), 0755);
    Result alone = cli::RunProgram(copy, {"list", archive});
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("no filter library next to this program"), std::string::npos) << alone.err;
    // ... until ../lib holds one.
    mkdir((dir / "lib").c_str(), 0777);
    // A link to the built library is enough to give the copy the layout of an installation, with
    // bin and lib side by side.
    ASSERT_EQ(symlink(host::DefaultFilterPath().c_str(), (dir / "lib/libzuzad_ero.so").c_str()), 0);
    Result beside = cli::RunProgram(copy, {"list", "--tsv", archive});
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(beside.out, kWriterTsv);
}

TEST_F(Lzhview, VersionShowsTheFiltersBuildDateAndTime)
{
    // The test loads the same library itself and asks it for its build date and time, so the
    // expected text follows each rebuild and nothing is fixed here.
    host::Filter filter;
    ASSERT_TRUE(filter.Load(host::DefaultFilterPath())) << filter.error;
    char date[32] = {}, time[32] = {};
    ASSERT_EQ(filter.getInfo(date, ZE_INFO_BUILD_DATE), 1u);
    ASSERT_EQ(filter.getInfo(time, ZE_INFO_BUILD_TIME), 1u);
    Result r = Invoke({"--version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("^lzhview [0-9.]+\n")));
    EXPECT_NE(r.out.find(std::string(", built ") + date + " " + time + "\n"), std::string::npos) << r.out;
    // The form of the compiler's date and time macros: a day below 10 is padded with a space, as
    // in "Mar  4 2025", which is why the first character of the day may be a space.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("built [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} "
                                                    "[0-9]{2}:[0-9]{2}:[0-9]{2}\n")))
        << r.out;
}

TEST_F(Lzhview, HelpOfEachCommand)
{
    struct Case {
        std::vector<std::string> args;
        const char* first;
    } cases[] = {
        {{"--help"}, "Usage: lzhview COMMAND"},
        {{"help"}, "Usage: lzhview COMMAND"},
        {{"help", "list"}, "Usage: lzhview list [--tsv | --json] [-v] [--utc] ARCHIVE [MEMBER...]"},
        {{"list", "--help"}, "Usage: lzhview list"},
        {{"cat", "-h"}, "Usage: lzhview cat ARCHIVE [MEMBER...]"},
        {{"extract", "--help"}, "Usage: lzhview extract ARCHIVE [MEMBER...] [-C DIR] [-f]"},
        {{"help", "test"}, "Usage: lzhview test [--json] [-v | -q] ARCHIVE [MEMBER...]"},
    };
    for (const Case& c : cases) {
        Result r = Invoke(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0];
        EXPECT_EQ(r.out.rfind(c.first, 0), 0u) << r.out;
    }
}

// 1813 for a plain archive, 1814 for a file that starts with a program;
// --plain and --sfx force one.
TEST_F(Lzhview, FilterIdByTheFilesStartOrForced)
{
    lzhtools::Archive a = WriterArchive();
    std::string plain = Write("a.lzh", a);
    // The plain archive has been written already, so the stub goes into the second file only. Its
    // 1500 bytes keep the first member header within the 4096 bytes that are searched.
    a.stub = ToBytes("MZ self-extracting program stub");
    a.stub.resize(1500, 0x90);
    std::string sfx = Write("a.exe", a);
    struct Case {
        // Without an option the start of the file decides. --sfx also reads a plain archive, since
        // its search finds the header at once, but --plain refuses a file that begins with a
        // program.
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"list", "--tsv", sfx}, 0},
        {{"list", "--tsv", "--sfx", sfx}, 0},
        {{"list", "--tsv", "--sfx", plain}, 0},
        {{"list", "--tsv", "--plain", plain}, 0},
        {{"list", "--tsv", "--plain", sfx}, 2},
    };
    for (const Case& c : cases) {
        Result r = Invoke(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[2] << " " << c.args.back() << "\n" << r.err;
        if (c.status == 0)
            EXPECT_EQ(r.out, kWriterTsv);
    }
    Result bytes = Invoke({"cat", sfx, "src/main.c"});
    EXPECT_EQ(bytes.out, "int main(void) { return 0; }\n");
}

// The signals that ask lzhview to end. The tests that loop over them expect the process to die of
// the very signal it was sent, so that a calling shell sees the true cause.
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A signal while a member is written to a pipe that the reader has stopped
// draining: the blocked write returns, the member stops there and lzhview
// ends with the signal.
TEST_F(Lzhview, ASignalStopsCatAndEndsWithThatSignal)
{
    lzhtools::Archive a;
    // 4 MiB is far more than a pipe holds, so once the test stops reading, cat blocks in a write,
    // which is the state the signal has to interrupt.
    Bytes big = Pattern(4 << 20, 11);
    a.members = {lzhtools::StoredMember("big.bin", big, 1)};
    std::string path = Write("big.lzh", a);
    for (int signo : kEndingSignals) {
        cli::Child child = cli::StartWithOutputPipe({"cat", path, "big.bin"}, dir / "err");
        // The first bytes show that the listing is over and the handler set.
        std::string got = cli::ReadSome(child.fd, 1);
        ASSERT_EQ(got.size(), 1u);
        kill(child.pid, signo);
        // Reads what was still in the pipe until the writer's end is closed. Waiting for the child
        // first could hang if it were blocked on a full pipe.
        got += cli::ReadToEnd(child.fd);
        // Wait gives -1 for a child that a signal ended and an exit status otherwise; the signal's
        // number is then in child.signal.
        EXPECT_EQ(cli::Wait(child), -1) << signo;
        EXPECT_EQ(child.signal, signo);
        EXPECT_LT(got.size(), big.size());
        // What came out must be a correct beginning of the member, with nothing repeated or added
        // by the interrupted write.
        EXPECT_EQ(got, Text(big).substr(0, got.size()));
        EXPECT_NE(Text(cli::ReadFile(dir / "err")).find("row 0 (big.bin): interrupted"), std::string::npos) << signo;
    }
}

// A signal, once or twice, during an extraction with the progress bar on a
// terminal that is not read for a while: whatever member is being written
// leaves no file behind (the second signal removes it at once), nothing
// after it is extracted, and lzhview ends with the signal.
TEST_F(Lzhview, ASignalDuringExtractionLeavesNoPartialFile)
{
    lzhtools::Archive a;
    const size_t memberSize = 100 * 8192;   // a hundred progress calls each
    // Ten members give the one-digit suffixes 0 to 9, so sorted by name they stand in archive
    // order. The check of files[i] below depends on that and would break with eleven.
    const int members = 10;
    for (int i = 0; i < members; ++i) {
        std::string name = std::string(150, 'n') + std::to_string(i);
        // The index is also the seed, so each member has its own contents and the expected bytes
        // can be built again from the position alone.
        a.members.push_back(lzhtools::StoredMember(name, Pattern(memberSize, i), 1));
    }
    std::string path = Write("many.lzh", a);
    for (int signo : kEndingSignals) {
        for (int times : {1, 2}) {
            // Each signal and count has its own directory, so files of one run cannot pass for
            // those of another.
            std::string out = dir / ("out" + std::to_string(signo) + "-" + std::to_string(times));
            cli::Child child = cli::StartOnTerminal({"extract", path, "-C", out}, dir / "out.txt", 250);
            std::string shown = cli::ReadSome(child.fd, 1);
            ASSERT_FALSE(shown.empty());
            for (int i = 0; i < times; ++i)
                kill(child.pid, signo);
            shown += cli::ReadToEnd(child.fd);
            EXPECT_EQ(cli::Wait(child), -1);
            EXPECT_EQ(child.signal, signo) << times;
            // Only checked for a single signal: a second one may end the program before it has
            // printed the message.
            if (times == 1)
                EXPECT_NE(shown.find("interrupted"), std::string::npos);
            std::vector<std::string> files = cli::Tree(out);
            // The extraction must not have finished. If all the members were there, the signal
            // would have stopped nothing.
            EXPECT_LT(files.size(), static_cast<size_t>(members));
            for (size_t i = 0; i < files.size(); ++i) {
                // Only whole members, in order, and no temporary file.
                EXPECT_EQ(files[i], std::string(150, 'n') + std::to_string(i)) << signo << " " << times;
                EXPECT_EQ(cli::ReadFile(out + "/" + files[i]), Pattern(memberSize, static_cast<uint32_t>(i)));
            }
        }
    }
}

// A second signal while the first is still pending ends lzhview at once,
// with the second signal, and leaves nothing of the member being written:
// the program is stopped mid-member, both signals are sent, and it
// continues (the lower-numbered SIGINT is delivered first).  The member
// has no name while it is written (an unnamed file), or a temporary one
// where the file system has no unnamed files.
TEST_F(Lzhview, ASecondSignalEndsAtOnceAndRemovesTheTemporaryFile)
{
    lzhtools::Archive a;
    a.members = {lzhtools::StoredMember("big.bin", Bytes(64 << 20, 1), 1)};
    std::string path = Write("big.lzh", a);
    for (bool unnamed : {true, false}) {
        std::string out = dir / (unnamed ? "out" : "named");
        cli::Child child = cli::StartOnTerminal({"extract", path, "-C", out}, dir / "out.txt", 100,
                                                unnamed ? std::vector<std::string>{} : cli::WithoutUnnamedFiles());
        ASSERT_FALSE(cli::ReadSome(child.fd, 1).empty());
        // Stopped once the member's file is there (a named one shows).
        std::vector<std::string> writing;
        for (int tries = 0; tries < 2000; ++tries) {
            kill(child.pid, SIGSTOP);
            writing = cli::Tree(out);
            if (unnamed || !writing.empty())
                break;
            kill(child.pid, SIGCONT);
            usleep(500);
        }
        ASSERT_EQ(writing.size(), unnamed ? 0u : 1u);
        if (!unnamed)
            EXPECT_EQ(writing[0].rfind(".lzhview-", 0), 0u) << writing[0];
        kill(child.pid, SIGINT);
        kill(child.pid, SIGTERM);
        kill(child.pid, SIGCONT);
        std::string shown = cli::ReadToEnd(child.fd);
        EXPECT_EQ(cli::Wait(child), -1);
        EXPECT_EQ(child.signal, SIGTERM);
        EXPECT_EQ(shown.find("interrupted"), std::string::npos) << shown;
        EXPECT_EQ(cli::Tree(out), std::vector<std::string>{});
    }
}

// The archive cut short while a member is read from it: the extraction
// stops with a message that says so (status 2), and no file stays, neither
// of that member nor of the one after it.
TEST_F(Lzhview, AnArchiveThatShrinksWhileReadStopsTheExtraction)
{
    lzhtools::Archive a;
    a.members = {lzhtools::StoredMember("big.bin", Bytes(64 << 20, 7), 1),
                 lzhtools::StoredMember("after.txt", ToBytes("after\n"), 1)};
    std::string path = Write("big.lzh", a);
    cli::Child child = cli::StartOnTerminal({"extract", path, "-C", dir / "out"}, dir / "out.txt", 100);
    // The progress bar's first bytes: the member's file is being written.
    std::string shown = cli::ReadSome(child.fd, 1);
    ASSERT_FALSE(shown.empty());
    // 1 << 20 is 1048576, the size the message has to report. The packed data of big.bin reach far
    // beyond it, so the rest of the member is gone.
    ASSERT_EQ(truncate(path.c_str(), 1 << 20), 0);
    shown += cli::ReadToEnd(child.fd);
    // The program ends by itself here, so Wait gives its exit status. It is 2 and not 1 because
    // the archive as a whole can no longer be read, and after.txt is not tried.
    EXPECT_EQ(cli::Wait(child), 2);
    EXPECT_NE(shown.find("row 0 (big.bin): the archive shrank while it was read (1048576 bytes, were "),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("extraction stopped"), std::string::npos) << shown;
    EXPECT_EQ(cli::Tree(dir / "out"), std::vector<std::string>{});
}

// A stored member of `size` bytes, zeros and then `tail`, whose packed data is not in the
// returned bytes: the header alone, for a script to follow with the data
// and the end mark.
Bytes HeaderOfZeros(const std::string& name, uint64_t size, const std::string& tail = "")
{
    lzhtools::Member m = lzhtools::StoredMember(name, {}, 1);
    // The size fields of the header have 32 bits, so size must stay below 4 GiB, or the cast would
    // drop its upper part.
    m.originalSize = static_cast<uint32_t>(size);
    m.packedSize = static_cast<uint32_t>(size);
    // Zero bytes leave a CRC-16 that starts at 0 as it is.
    m.crc = lzhtools::Crc16(reinterpret_cast<const uint8_t*>(tail.data()), tail.size());
    lzhtools::Archive a;
    a.members = {m};
    // The end mark belongs after the packed data, which the caller adds later. Written here it
    // would stand between the header and the data.
    a.endMarker = false;
    return lzhtools::WriteArchive(a);
}

// Standard input is copied to a temporary file in $TMPDIR, not held in
// memory: a pipe of more than the address space lzhview is given works,
// and a TMPDIR that cannot take the copy is named in the error.
TEST_F(Lzhview, StandardInputIsSpooledToATemporaryFile)
{
    const uint64_t size = 96 << 20;
    std::string header = Write("header", HeaderOfZeros("zeros.bin", size));
    // Puts the archive together on the fly: the header from its file, the zeros as packed data and
    // one zero byte as end mark. In the header file there is no data at all.
    std::string feed = "{ cat \"$1\"; head -c " + std::to_string(size) + " /dev/zero; printf '\\0'; } | ";
#ifndef __SANITIZE_ADDRESS__   // the sanitizer's shadow memory needs more address space
    // ulimit -v counts in KiB, so 65536 is 64 MiB, less than the 96 MiB that come through the
    // pipe. The parentheses confine the limit to a subshell, which leaves wc without it.
    Result piped = cli::RunProgram("/bin/sh", {"-c", feed + "(ulimit -v 65536; \"$2\" cat - 0) | wc -c", "sh", header,
                                               cli::Program()});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, std::to_string(size) + "\n") << piped.err;
#endif
    // The assignment in front of the command sets TMPDIR for lzhview alone. The directory does not
    // exist, so the copy fails before any header is read, and the status is 2.
    Result noRoom = cli::RunProgram("/bin/sh", {"-c", feed + "TMPDIR=\"$3\" \"$2\" list -", "sh", header,
                                                cli::Program(), dir / "missing"});
    EXPECT_EQ(noRoom.status, 2);
    EXPECT_NE(noRoom.err.find("cannot spool standard input in " + dir / "missing: No such file"),
              std::string::npos)
        << noRoom.err;
}

// A member of more than 2 GiB in a sparse archive of a temporary
// directory: listed with its size, extracted into a file of that size
// whose last bytes are the member's last bytes.
TEST_F(Lzhview, MembersOver2GiB)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "2 GiB through the sanitized build take too long; the normal build runs this";
#endif
    // 2 GiB, 1 MiB and 8 bytes, 2148532232 in all. That is more than a signed 32-bit number holds,
    // so a size or offset kept in one would turn negative.
    const uint64_t size = (2ull << 30) + (1 << 20) + 8;
    struct statvfs fs;
    // The archive takes little space thanks to its hole, but the extracted file may need its full
    // size, so that much and 256 MiB more must be free. f_bavail counts blocks of f_frsize bytes,
    // and the cast keeps the product in 64 bits.
    if (statvfs(dir.path.c_str(), &fs) != 0 || static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize < size + (256u << 20))
        GTEST_SKIP() << dir.path << " cannot hold a file of " << size << " bytes";
    std::string header = Write("header", HeaderOfZeros("big.bin", size, "lastbyte"));
    // The data is a hole, then "lastbyte" at its end; then the end mark.
    std::string make = "cp \"$1\" \"$2\" && truncate -s +" + std::to_string(size - 8) +
                       " \"$2\" && printf 'lastbyte\\0' >> \"$2\"";
    // The sizes of the make script add up to the header's: truncate appends size - 8 bytes as a
    // hole, and "lastbyte" is the 8 that are missing. The zero byte after it is the end mark.
    std::string archive = dir / "big.lzh";
    Result made = cli::RunProgram("/bin/sh", {"-c", make, "sh", header, archive});
    ASSERT_EQ(made.status, 0) << made.err;
    Result listed = Invoke({"list", "--tsv", archive});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out.rfind("0\tbig.bin\t" + std::to_string(size) + "\t", 0), 0u) << listed.out;
    Result extracted = Invoke({"extract", archive, "-C", dir / "out"});
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    // The size shows that nothing was cut at 2 GiB, and the last eight bytes show that the data
    // after that point come from the right place in the archive.
    Result written = cli::RunProgram("/bin/sh", {"-c", "stat -c %s \"$1\"; tail -c 8 \"$1\"", "sh", dir / "out/big.bin"});
    EXPECT_EQ(written.out, std::to_string(size) + "\nlastbyte");
}

TEST_F(Lzhview, ArchiveFromStandardInput)
{
    std::string path = Write("a.lzh", WriterArchive());
    // A pipe is copied to a temporary file first.
    Result piped = cli::RunProgram("/bin/sh", {"-c", "cat \"$1\" | \"$2\" list --tsv -", "sh", path, cli::Program()});
    EXPECT_EQ(piped.status, 0) << piped.err;
    // The output is the same as for the file itself, so the path that spools a pipe loses and
    // changes nothing.
    EXPECT_EQ(piped.out, kWriterTsv);
}

// The bundled sample: every method and level it holds lists and extracts.
TEST_F(Lzhview, SampleArchiveListsAndExtracts)
{
    std::string sample = std::string(ZUZAD_SOURCE_DIR) + "/examples/sample.lzh";
    Result listed = Invoke({"list", "--tsv", "--raw-names", sample});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "0\tREADME.txt\t903\t2025-03-14 15:09:26\tUNIX\n"
                          "1\tdocs\\guide.txt\t602\t2025-03-14 15:10:00\tMSDOS\n"
                          "2\tdocs\\table.txt\t2048\t2025-03-14 15:10:00\tMSDOS\n"
                          "3\t" + std::string(kSjisName) + "\t13\t2024-12-31 23:59:58\tUnknown\n"
                          "4\tempty.txt\t0\t2025-01-01 00:00:00\tMSDOS\n"
                          "5\tsrc\\hello.c\t249\t2025-02-03 04:05:06\tUNIX\n"
                          "6\tsrc\\hello.h\t126\t2025-02-03 04:05:06\tMSDOS\n"
                          "7\tnotes\\old.txt\t48\t1999-12-31 12:00:00\tUnknown\n"
                          "8\tnotes\\lzs.txt\t379\t1999-12-31 12:00:00\tUnknown\n"
                          "9\tnotes\\lz5.txt\t379\t1999-12-31 12:00:00\tUnknown\n");
    Result extracted = Invoke({"extract", sample, "-C", dir / "demo"});
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    // Ten files and the three directories docs, src and notes.
    EXPECT_EQ(cli::Tree(dir / "demo").size(), 13u);
    EXPECT_EQ(Text(cli::ReadFile(dir / "demo/notes/old.txt")), "A member stored the LArc way, under a DOS path.\n");
    // Names are decoded, contents are not: the file still holds its twelve Shift_JIS bytes and the
    // newline, the 13 bytes of the listing.
    EXPECT_EQ(cli::ReadFile(dir / "demo/\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.txt"),
              ToBytes("\x83\x5c\x83\x74\x83\x67\x83\x45\x83\x46\x83\x41\n"));
    // The CRC-16s the sample's headers carry, which the filter checks too.
    const uint16_t crcs[] = {0x438e, 0x7ec8, 0x153a, 0x2650, 0x0000, 0x4bd9, 0x5760, 0xa561, 0xc062, 0x227c};
    // The index into crcs is the row number, so the values stand in archive order. The empty
    // member in row 4 has 0x0000, the CRC-16 of no data.
    for (int row = 0; row < 10; ++row) {
        Result cat = Invoke({"cat", sample, std::to_string(row)});
        EXPECT_EQ(cat.status, 0) << row << ": " << cat.err;
        EXPECT_EQ(lzhtools::Crc16(reinterpret_cast<const uint8_t*>(cat.out.data()), cat.out.size()), crcs[row])
            << row;
    }
}

// lzhmake's members, as lzhview sees them: each method it offers, each
// header level with a directory path, its times and systems.
TEST_F(Lzhview, LzhmakeArchivesListAndExtract)
{
    mkdir((dir / "in").c_str(), 0777);
    Bytes text;
    // The lines repeat after 37, so each packing method finds matches, and the size check further
    // down can expect the packed members to be small.
    for (int i = 0; i < 2000; ++i) {
        std::string line = "line " + std::to_string(i % 37) + " of a text that repeats itself\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    cli::WriteFile(dir / "in/text.txt", text);
    const char* methods[] = {"lh0", "lz4", "lh1", "lh2", "lh3", "lh4", "lh5", "lzs", "lz5"};
    // The time and the system stand before the first input and hold for the members that follow.
    // Method, level and name are given again for each input.
    std::vector<std::string> args = {dir / "made.lzh", "-t", "2001-02-03 04:05:06", "-s", "U"};
    std::string expected, size = std::to_string(text.size());
    for (int i = 0; i < 9; ++i) {
        // i % 3 runs through the levels 0, 1 and 2, so each level gets three of the nine methods.
        // The level is also in the directory name: the first member is d0/lh0.txt and the second
        // d1/lz4.txt.
        std::string level = std::to_string(i % 3), name = std::string("d") + level + "/" + methods[i] + ".txt";
        args.insert(args.end(), {"-m", methods[i], "-l", level, "-n", name, dir / "in/text.txt"});
        // A level-0 member is expected as Unknown although -s U was given, while the other two
        // levels show UNIX.
        expected += std::to_string(i) + "\t" + name + "\t" + size + "\t2001-02-03 04:05:06\t" +
                    (level == "0" ? "Unknown" : "UNIX") + "\n";
    }
    Result make = cli::RunProgram(LZHMAKE_PATH, args);
    ASSERT_EQ(make.status, 0) << make.err;
    Result listed = Invoke({"list", "--tsv", dir / "made.lzh"});
    EXPECT_EQ(listed.out, expected);
    // lh0 and lz4 store the text as it is and take up two of the three sizes. The seven packed
    // members and all headers must fit into the third.
    EXPECT_LT(cli::ReadFile(dir / "made.lzh").size(), 3 * text.size());   // seven of nine packed
    for (int row = 0; row < 9; ++row) {
        Result cat = Invoke({"cat", dir / "made.lzh", std::to_string(row)});
        EXPECT_EQ(cat.status, 0) << methods[row] << ": " << cat.err;
        EXPECT_EQ(cat.out, Text(text)) << methods[row];
    }
    Result bad = cli::RunProgram(LZHMAKE_PATH, {dir / "made.lzh", "-m", "lh9", dir / "in/text.txt"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("no method 'lh9'"), std::string::npos) << bad.err;
}

// Writes a packed DOS date-time the way the listing does. The upper 16 bits hold the year from
// 1980, the month and the day; the lower ones hold the hour, the minute and half the seconds.
// 0x21223801 gives year 16, month 9, day 2, hour 7, minute 0 and 1 * 2 seconds: "1996-09-02
// 07:00:02".
std::string DosText(uint32_t v)
{
    char text[32];
    unsigned d = v >> 16, t = v & 0xFFFF;
    snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (d >> 9), (d >> 5) & 15, d & 31, t >> 11,
             (t >> 5) & 63, (t & 31) * 2);
    return text;
}

// Tells whether a member with this method is expected to come out. -lhd- is not in the list
// because it has no data, and neither are unknown methods such as -lh8-. A method added to the
// filter has to be added here, or the corpus test would expect it to fail.
bool InMethodTable(const std::string& method)
{
    for (const char* m : {"-lh0-", "-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-", "-lh6-", "-lh7-", "-lzs-", "-lz5-",
                          "-lz4-"})
        if (method == m)
            return true;
    return false;
}

// Every archive of the corpus lists with the rows of its manifest, and
// every member comes out exactly (its CRC-16, and for the generated
// archives the input file) or fails as the manifest's method or a cut
// archive says.
TEST_F(Lzhview, CorpusListsAndExtractsAsTheManifestSays)
{
    if (!corpus::Present())
        GTEST_SKIP() << "no corpus at " << corpus::Dir();
    int archiveIndex = 0;
    for (const auto& [name, lines] : corpus::ByArchive()) {
        std::string path = corpus::Dir() + "/" + name;
        if (lines[0].row == "ABORT" || lines[0].row == "NOSFX") {
            Result r = Invoke({"list", "--tsv", lines[0].row == "NOSFX" ? "--sfx" : "--plain", path});
            EXPECT_EQ(r.status, 2) << name;
            EXPECT_EQ(r.out, "") << name;
            EXPECT_NE(r.err.find(lines[0].row == "ABORT" ? "malformed member header" : "no LZH archive"),
                      std::string::npos)
                << name << ": " << r.err;
            continue;
        }
        std::string expected;
        for (const corpus::Line& l : lines)
            expected += l.row + "\t" + l.NameBytes() + "\t" + std::to_string(l.size) + "\t" + DosText(l.dateTime) +
                        "\t" + l.system + "\n";
        Result listed = Invoke({"list", "--tsv", "--raw-names", path});
        EXPECT_EQ(listed.status, ListingStatus(name)) << name << ": " << listed.err;
        EXPECT_EQ(FilterRows(listed.out), expected) << name;

        Result shown = Invoke({"list", "--tsv", path});
        shown.out = FilterRows(shown.out);
        std::string out = dir / ("x" + std::to_string(archiveIndex++));
        Result extracted = Invoke({"extract", path, "-C", out});
        bool allOut = true;
        const std::vector<std::vector<std::string>> shownRows = cli::TsvRows(shown.out);
        size_t shownRow = 0;
        for (const corpus::Line& l : lines) {
            const std::string shownName = shownRows.at(shownRow++).at(1);
            // A link entry (-lhd-, "name|target") becomes a link; it has no
            // bytes for cat.
            size_t bar = shownName.find('|');
            if (l.method == "-lhd-" && bar != std::string::npos) {
                char target[256] = {};
                EXPECT_GT(readlink((out + "/" + shownName.substr(0, bar)).c_str(), target, sizeof target - 1), 0);
                EXPECT_EQ(target, shownName.substr(bar + 1)) << name;
                continue;
            }
            bool comesOut = InMethodTable(l.method) &&
                            l.dataOffset + static_cast<uint64_t>(l.packedSize) <= corpus::Archive(name).size();
            allOut = allOut && comesOut;
            Result cat = Invoke({"cat", path, l.row});
            EXPECT_EQ(cat.status, comesOut ? 0 : 1) << name << " row " << l.row << ": " << cat.err;
            Bytes file = cli::ReadFile(out + "/" + shownName);
            EXPECT_EQ(cli::Exists(out + "/" + shownName), comesOut) << name << " " << shownName;
            if (!comesOut)
                continue;
            Bytes catBytes(cat.out.begin(), cat.out.end());
            EXPECT_EQ(file, catBytes) << name << " " << shownName;
            if (l.HasCrc())
                EXPECT_EQ(lzhtools::Crc16(file.data(), file.size()), l.Crc()) << name << " " << shownName;
            if (name.rfind("archives/", 0) == 0)
                EXPECT_EQ(file, corpus::ReadFile(corpus::Dir() + "/inputs/" + l.NameBytes())) << name;
        }
        EXPECT_EQ(extracted.status, allOut ? 0 : 1) << name << ": " << extracted.err;
    }
}

}  // namespace
