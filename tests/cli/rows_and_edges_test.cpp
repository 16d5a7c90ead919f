// lzhview on rows without data (directory entries and symbolic links,
// method -lhd-), on the reasons it gives for a failed member, and on the
// edges: standard output that takes nothing, a file size limit, names the
// filter cut or that hold controls, listings that end before the file.
#include <gtest/gtest.h>

#include <regex>

#include "lib/archive_writer.h"
#include "run.h"

namespace {

using cli::Invoke;
using cli::Result;
using cli::ScratchDir;
using lzhtools::Bytes;
using lzhtools::ToBytes;

class Edges : public ::testing::Test {
protected:
    ScratchDir dir;

    std::string Write(const std::string& name, const Bytes& bytes)
    {
        cli::WriteFile(dir / name, bytes);
        return dir / name;
    }
    std::string Write(const std::string& name, const lzhtools::Archive& a) { return Write(name, WriteArchive(a)); }
    // Runs a shell command line with $1 the program, $2 the scratch
    // directory.
    Result Shell(const std::string& script)
    {
        return cli::RunProgram("/bin/sh", {"-c", script, "sh", cli::Program(), dir.path});
    }
};

lzhtools::Member NoData(const std::string& name, uint8_t level)
{
    lzhtools::Member m = lzhtools::StoredMember(name, {}, level);
    m.method = "-lhd-";
    return m;
}

// A file, a symbolic link, a directory entry that is a row (no trailing
// separator), and the empty-named directory row a level-0 Unix archiver
// writes for the archive's top.
lzhtools::Archive RowsWithoutData()
{
    lzhtools::Archive a;
    lzhtools::Member top = NoData("", 0);
    top.tail = lzhtools::kTailCrc;
    a.members = {lzhtools::StoredMember("tool.sh", ToBytes("#!/bin/sh\n"), 1), NoData("latest|tool.sh", 2),
                 NoData("emptydir", 1), top};
    return a;
}

TEST_F(Edges, RowsWithoutDataAreNoFailure)
{
    std::string path = Write("rows.lzh", RowsWithoutData());
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;   // a line it holds ("" none expected)
    } cases[] = {
        {{"test", path},
         0,
         "row 0 (tool.sh): ok\n"
         "row 1 (latest|tool.sh): ok (symbolic link to 'tool.sh', no data)\n"
         "row 2 (emptydir): ok (directory, no data)\n"
         "row 3 (): ok (directory, no data)\n"
         "4 members tested, all ok\n",
         ""},
        {{"cat", path, "*"}, 0, "#!/bin/sh\n", ""},
        {{"cat", "-v", path, "latest|tool.sh"}, 0, "", "row 1 (latest|tool.sh): symbolic link to 'tool.sh', no data, "
                                                     "nothing written\n"},
        {{"extract", "-v", path, "-C", dir / "out"},
         0,
         dir / "out/tool.sh\n" + dir / "out/latest\n" + dir / "out/emptydir/\n" +
             "row 3 (): a directory entry with an empty name, skipped\n",
         ""},
        {{"extract", path, "3", "-C", dir / "quiet"}, 0, "", ""},
    };
    for (const auto& c : cases) {
        Result r = Invoke(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[0];
        if (c.err.empty())
            EXPECT_EQ(r.err, "") << c.args[0];
        else
            EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args[0] << ": " << r.err;
    }
    Result json = Invoke({"test", "--json", path, "1"});
    EXPECT_EQ(json.out, "{\"members\": [\n  {\"row\": 1, \"name\": \"latest|tool.sh\", \"note\": \"symbolic link to "
                        "'tool.sh', no data\", \"ok\": true, \"error\": null}\n], \"tested\": 1, \"failed\": 0}\n");
}

// The reason for a failed member comes from its header: a method outside
// the filter's method table is named; a stored member cut before its
// first progress call is damaged or cut short, with the counts.
TEST_F(Edges, ReasonsComeFromTheHeaders)
{
    lzhtools::Archive unknown;
    unknown.members = {lzhtools::StoredMember("x.bin", ToBytes("xyz"), 1)};
    unknown.members[0].method = "-lh9-";
    lzhtools::Archive cut;
    Bytes bytes(3000, 'c');
    cut.members = {lzhtools::StoredMember("cut.bin", bytes, 1)};
    cut.endMarker = false;
    lzhtools::Layout layout;
    Bytes cutBytes = lzhtools::WriteArchive(cut, &layout);
    cutBytes.resize(layout.dataPos[0] + 1000);
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {Write("unknown.lzh", unknown), "row 0 \\(x.bin\\): not extracted: method -lh9- is not one this filter reads"},
        {Write("cut.lzh", cutBytes), "row 0 \\(cut.bin\\): damaged or cut short: the archive ends inside its packed "
                                     "data \\(1000 of 3000 bytes are there\\); [0-9]+ of its 3000 bytes came out"},
    };
    for (const auto& c : cases) {
        Result r = Invoke({"test", c.path});
        EXPECT_EQ(r.status, 1) << c.path;
        EXPECT_TRUE(std::regex_search(r.out, std::regex("^" + c.reason + "\n"))) << r.out;
    }
}

TEST_F(Edges, StandardOutputThatTakesNothingIsAnError)
{
    Write("a.lzh", RowsWithoutData());
    for (const char* command : {"test \"$2/a.lzh\"", "list \"$2/a.lzh\"", "--help", "help extract"}) {
        Result r = Shell("\"$1\" " + std::string(command) + " > /dev/full");
        EXPECT_EQ(r.status, 2) << command;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << command << ": " << r.err;
    }
}

// Under a file size limit the write fails: the member's file goes (one
// written as it is decoded, and one held in memory until it is whole and
// then written at once), the message says the file is too large, the next
// member follows.
TEST_F(Edges, AFileSizeLimitFailsTheMemberNotTheProgram)
{
    lzhtools::Archive a;
    a.members = {lzhtools::StoredMember("big.bin", Bytes(256 * 1024, 'b'), 1),
                 lzhtools::StoredMember("mid.bin", Bytes(48 * 1024, 'm'), 1),
                 lzhtools::StoredMember("small.txt", ToBytes("small\n"), 1)};
    Write("a.lzh", a);
    Result r = Shell("ulimit -f 64; exec \"$1\" extract \"$2/a.lzh\" -C \"$2/out\"");
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("row 0 (big.bin): write failed: file too large"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("row 1 (mid.bin): write failed: file too large"), std::string::npos) << r.err;
    EXPECT_EQ(cli::Tree(dir / "out"), std::vector<std::string>{"small.txt"});
}

TEST_F(Edges, NamesAndListingsTheRowsDoNotTell)
{
    lzhtools::Archive a;
    lzhtools::Member c1 = lzhtools::StoredMember("caf\xC3\xA9\xC2\x85.txt", ToBytes("c1\n"), 1);
    lzhtools::Member longName = lzhtools::StoredMember("", ToBytes("long\n"), 2);
    longName.ext = {lzhtools::DirectoryExt(std::string(150, 'd') + "\xFF"), lzhtools::FileNameExt(std::string(150, 'n'))};
    a.members = {c1, longName};
    std::string path = Write("names.lzh", a);
    Result listed = Invoke({"list", "--tsv", path, "0"});
    EXPECT_EQ(listed.out.substr(0, listed.out.find('\t', 2)), "0\tcaf\xC3\xA9\\xC2\\x85.txt");
    Result x = Invoke({"extract", path, "-C", dir / "out"});
    EXPECT_EQ(x.status, 0) << x.err;
    EXPECT_NE(x.err.find("warning: " + path + ": row 1 (" + std::string(150, 'd') + "/" + std::string(105, 'n') +
                         "): the header's name has 301 bytes; the filter delivers its first 256"),
              std::string::npos)
        << x.err;
    EXPECT_NE(Invoke({"list", path}).err.find("the header's name has 301 bytes"), std::string::npos);
}

}  // namespace
