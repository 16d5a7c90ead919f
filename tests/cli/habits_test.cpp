// lzhview the way users of lha and tar reach for it: lha's command
// letters, paths left out (-j), members left out (--exclude) and a dry
// run (-n).
#include <gtest/gtest.h>

#include "lib/archive_writer.h"
#include "run.h"

namespace {

using cli::Invoke;
using cli::Result;
using cli::ScratchDir;
using lzhtools::ToBytes;

// Two files of one name in different directories, a third file and a
// directory entry.
lzhtools::Archive TwoOfAName()
{
    lzhtools::Archive a;
    a.members = {lzhtools::StoredMember("a\\x.txt", ToBytes("first\n"), 1),
                 lzhtools::StoredMember("b\\x.txt", ToBytes("second\n"), 1),
                 lzhtools::StoredMember("c\\y.txt", ToBytes("why\n"), 0), lzhtools::DirectoryMember("d/", 1)};
    return a;
}

class Habits : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string archive = dir / "a.lzh";
    void SetUp() override { cli::WriteFile(archive, lzhtools::WriteArchive(TwoOfAName())); }
};

// Runs lzhview with "@out" in `args` standing for `out`; what it prints
// with `out` turned back into "@out".
Result InvokeInto(std::vector<std::string> args, const std::string& out)
{
    for (std::string& a : args)
        if (size_t at = a.find("@out"); at != std::string::npos)
            a.replace(at, 4, out);
    Result r = Invoke(args);
    for (std::string* text : {&r.out, &r.err})
        for (size_t at; (at = text->find(out)) != std::string::npos;)
            text->replace(at, out.size(), "@out");
    return r;
}

TEST_F(Habits, LhaCommandLettersAreTheCommands)
{
    const struct {
        std::vector<std::string> letter, command;
    } cases[] = {
        {{"l", archive}, {"list", archive}},
        {{"v", archive}, {"list", "-v", archive}},
        {{"t", archive}, {"test", archive}},
        {{"p", archive, "1"}, {"cat", archive, "1"}},
        {{"x", "-v", archive, "-C", "@out"}, {"extract", "-v", archive, "-C", "@out"}},
        {{"e", "-v", "-k", archive, "-C", "@out"}, {"extract", "-v", "-k", "-j", archive, "-C", "@out"}},
        // lha's modifiers after the letter, and the letter after a dash.
        {{"xvw=@out", archive}, {"extract", "-v", archive, "-C", "@out"}},
        {{"-xviw=@out", archive}, {"extract", "-v", "-j", archive, "-C", "@out"}},
        {{"xn", archive, "-C", "@out"}, {"extract", "-n", archive, "-C", "@out"}},
        {{"xf", "-v", archive, "-C", "@out"}, {"extract", "-f", "-v", archive, "-C", "@out"}},
        {{"-x", archive, "b", "-C", "@out"}, {"extract", archive, "b", "-C", "@out"}},
        {{"vq", archive}, {"list", "-v", "-q", archive}},
        {{"-v", archive}, {"list", "-v", archive}},
        {{"tq", archive}, {"test", "-q", archive}},
        {{"p", archive}, {"cat", archive}},
        {{"-pv", archive, "0"}, {"cat", "-v", archive, "0"}},
    };
    for (const auto& c : cases) {
        std::string byLetterDir = dir / ("letter-" + c.letter[0]), byNameDir = dir / ("name-" + c.letter[0]);
        Result byLetter = InvokeInto(c.letter, byLetterDir), byName = InvokeInto(c.command, byNameDir);
        EXPECT_EQ(byLetter.status, byName.status) << c.letter[0];
        EXPECT_EQ(byLetter.out, byName.out) << c.letter[0];
        EXPECT_EQ(byLetter.err, byName.err) << c.letter[0];
        EXPECT_EQ(cli::Tree(byLetterDir), cli::Tree(byNameDir)) << c.letter[0];
    }
    EXPECT_NE(Invoke({"v", archive}).out.find("Method"), std::string::npos);
    // p without a member writes every member, as cat does.
    EXPECT_EQ(Invoke({"p", archive}).out, "first\nsecond\nwhy\n");
    EXPECT_EQ(cli::Tree(dir / "letter--xviw=@out"), (std::vector<std::string>{"x.txt", "y.txt"}));
    Result wrong = Invoke({"xz", archive});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("lha's x takes the modifiers q, v, n, f, i and w=DIR, not 'z'"), std::string::npos)
        << wrong.err;
    EXPECT_EQ(cli::Tree(dir / "letter-e"), (std::vector<std::string>{"x.txt", "y.txt"}));
    EXPECT_EQ(cli::Tree(dir / "letter-x"), (std::vector<std::string>{"a", "a/x.txt", "b", "b/x.txt", "c", "c/y.txt",
                                                                      "d"}));
}

// -j: files straight into the directory; a second file of a name meets
// the rules for files that exist.
TEST_F(Habits, JunkPathsFollowTheRulesForFilesThatExist)
{
    const struct {
        const char* option;
        int status;
        const char* xTxt;
    } cases[] = {
        {"-v", 1, "first\n"},
        {"-k", 0, "first\n"},
        {"-f", 0, "second\n"},
    };
    for (const auto& c : cases) {
        std::string out = dir / (std::string("j") + c.option);
        Result r = Invoke({"extract", "-j", c.option, archive, "-C", out});
        EXPECT_EQ(r.status, c.status) << c.option << ": " << r.err;
        EXPECT_EQ(cli::Tree(out), (std::vector<std::string>{"x.txt", "y.txt"})) << c.option;
        std::vector<uint8_t> x = cli::ReadFile(out + "/x.txt");
        EXPECT_EQ(std::string(x.begin(), x.end()), c.xTxt) << c.option;
    }
    Result refused = Invoke({"extract", "--junk-paths", archive, "-C", dir / "r"});
    EXPECT_NE(refused.err.find("row 1 (b/x.txt): 'x.txt' exists (use -f to overwrite)"), std::string::npos)
        << refused.err;
}

// --exclude leaves out what it selects, matched as MEMBER is (a name, a
// pattern, a directory or a row), for every command that selects.
TEST_F(Habits, ExcludeLeavesOutWhatItSelects)
{
    const struct {
        std::vector<std::string> excludes;
        std::string rows;
    } cases[] = {
        {{"--exclude", "a/x.txt"}, "1 2"},
        {{"--exclude", "*.txt"}, ""},
        {{"--exclude", "b", "--exclude=2"}, "0"},
        {{"--exclude", "nothing"}, "0 1 2"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"list", "-q", archive};
        args.insert(args.end(), c.excludes.begin(), c.excludes.end());
        Result r = Invoke(args);
        EXPECT_EQ(r.status, 0) << r.err;
        std::string rows;
        for (size_t at = 0; at < r.out.size(); at = r.out.find('\n', at) + 1)
            if (r.out.substr(at, 5) != "    -")   // a directory entry, no row
                rows += (rows.empty() ? "" : " ") + std::to_string(std::stoi(r.out.substr(at, 5)));
        EXPECT_EQ(rows, c.rows) << c.excludes.back();
    }
    Result x = Invoke({"extract", archive, "--exclude", "a", "--exclude", "d", "-C", dir / "out"});
    EXPECT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(cli::Tree(dir / "out"), (std::vector<std::string>{"b", "b/x.txt", "c", "c/y.txt"}));
    Result t = Invoke({"test", "-q", archive, "--exclude", "*"});
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.out, "");
}

// -n says what would be written, in archive order, and writes nothing,
// not even the directory.
TEST_F(Habits, DryRunWritesNothing)
{
    Result r = Invoke({"extract", "-n", archive, "-C", dir / "out", "--exclude", "b"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir / "out/a/x.txt\n" + dir / "out/c/y.txt\n" + dir / "out/d/\n");
    EXPECT_FALSE(cli::Exists(dir / "out"));
    Result j = Invoke({"extract", "--dry-run", "-j", archive, "-C", dir / "out"});
    EXPECT_EQ(j.out, dir / "out/x.txt\n" + dir / "out/x.txt\n" + dir / "out/y.txt\n");
    EXPECT_FALSE(cli::Exists(dir / "out"));
}

}  // namespace
