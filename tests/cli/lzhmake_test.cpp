// lzhmake, run as a program: names that do not fit the chosen header
// level are refused before anything is written; modes, owners, times,
// links and directories are kept as lzhview restores them; and inputs are
// read and packed a piece at a time, so an input larger than the memory
// lzhmake may use, or of more than 2 GiB, still goes into the archive
// whole.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run.h"

#ifdef LZHMAKE_PATH
namespace {

using cli::Result;
using cli::ScratchDir;

// The longest names each level holds: level 0 its whole path in the
// one-byte header size (less 22 bytes), level 1 the file's name (less
// 25), level 2 anything that fits the 16-bit header size.  The filter
// reads names of up to 256 characters, extended headers of up to 100
// bytes and level-2 headers of up to 255: longer ones that fit the
// format are written, and listed as one member, but not compared.
TEST(Lzhmake, NamesTooLongForTheLevelAreRefused)
{
    ScratchDir dir;
    cli::WriteFile(dir / "in.txt", {'h', 'i', '\n'});
    const struct {
        const char* level;
        std::string name;
        bool fits;
        bool filterReadsIt;
    } cases[] = {
        {"0", std::string(233, 'a'), true, true},
        {"0", std::string(234, 'a'), false, false},
        {"0", std::string(200, 'd') + "/" + std::string(40, 'f'), false, false},
        {"1", std::string(230, 'b'), true, true},
        {"1", std::string(231, 'b'), false, false},
        {"1", std::string(40, 'd') + "/" + std::string(40, 'd') + "/" + std::string(150, 'f'), true, true},
        {"1", std::string(200, 'd') + "/" + std::string(200, 'f'), true, false},
        {"2", std::string(40, 'd') + "/" + std::string(90, 'f'), true, true},
        {"2", std::string(200, 'd') + "/" + std::string(200, 'd') + "/" + std::string(1000, 'f'), true, false},
        {"2", std::string(70000, 'c'), false, false},
        {"3", std::string(40, 'd') + "/" + std::string(90, 'f'), true, true},
        {"3", std::string(70000, 'c'), true, false},
    };
    for (const auto& c : cases) {
        std::string archive = dir / "out.lzh";
        Result made = cli::RunProgram(LZHMAKE_PATH, {archive, "-f", "-l", c.level, "-m", "lh0", "-n", c.name, dir / "in.txt"});
        SCOPED_TRACE(std::string("level ") + c.level + ", " + std::to_string(c.name.size()) + " bytes");
        if (!c.fits) {
            EXPECT_EQ(made.status, 2);
            EXPECT_NE(made.err.find("is too long: a level-" + std::string(c.level) + " header holds"),
                      std::string::npos)
                << made.err;
            EXPECT_FALSE(cli::Exists(archive));
            continue;
        }
        ASSERT_EQ(made.status, 0) << made.err;
        Result listed = cli::Invoke({"list", "--tsv", archive});
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1) << listed.out;
        if (!c.filterReadsIt)
            continue;
        EXPECT_EQ(listed.out.substr(0, listed.out.find('\t', 2)), "0\t" + c.name);
        Result cat = cli::Invoke({"cat", archive, "0"});
        EXPECT_EQ(cat.out, "hi\n");
    }
}

// The names lzhview lists, one a line, from its --tsv rows; a directory
// row (its name ending in '/'), where listed, is left out.
std::string ListedNames(const std::string& archive)
{
    Result listed = cli::Invoke({"list", "--tsv", archive});
    std::string names;
    for (const std::vector<std::string>& cells : cli::TsvRows(listed.out)) {
        const std::string& name = cells.at(1);
        if (name.empty() || name.back() != '/')
            names += name + "\n";
    }
    return names;
}

// A directory adds its files in sorted order with their paths (below
// --name when given); an archive that exists stays unless -f; options
// stand before or after the ARCHIVE, and after "--" every word is a FILE;
// "-" writes the same archive to standard output.
TEST(Lzhmake, DirectoriesExistingArchivesAndStandardOutput)
{
    ScratchDir dir;
    for (const char* d : {"tree", "tree/b", "tree/a", "tree/a/z"})
        mkdir((dir / d).c_str(), 0777);
    cli::WriteFile(dir / "tree/b/x", {'x'});
    cli::WriteFile(dir / "tree/a/z/y", {'y'});
    cli::WriteFile(dir / "tree/c", {'c'});
    cli::WriteFile(dir / "-x", {'x'});
    const std::string archive = dir / "t.lzh";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string names;   // the archive's names afterwards, one a line
        std::string err;
    } cases[] = {
        {{archive, "tree/"}, 0, "tree/a/z/y\ntree/b/x\ntree/c\n", ""},
        {{archive, "tree/c"}, 2, "tree/a/z/y\ntree/b/x\ntree/c\n", "t.lzh exists (use -f to replace it)"},
        {{archive, "-f", "-n", "top", "tree"}, 0, "top/a/z/y\ntop/b/x\ntop/c\n", ""},
        {{"-f", "-m", "lh1", archive, "tree/b"}, 0, "tree/b/x\n", ""},
        {{"-f", archive, "--", "-x"}, 0, "-x\n", ""},
        {{"-f", archive, "-x"}, 2, "-x\n", "unknown option -x"},
        {{"-f", archive, "--level=2", "--method=lh6", "tree/c"}, 0, "tree/c\n", ""},
        {{"-f", archive, "--force=1", "tree/c"}, 2, "tree/c\n", "option --force takes no value"},
        {{"-f", "-l", "1"}, 2, "tree/c\n", "no ARCHIVE named"},
    };
    for (const auto& c : cases) {
        Result made = cli::RunProgram(LZHMAKE_PATH, c.args, dir.path);
        EXPECT_EQ(made.status, c.status) << c.args.back() << ": " << made.err;
        EXPECT_NE(made.err.find(c.err), std::string::npos) << made.err;
        EXPECT_EQ(ListedNames(archive), c.names) << c.args.back();
    }
    Result version = cli::RunProgram(LZHMAKE_PATH, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("lzhmake [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
    Result toFile = cli::RunProgram(LZHMAKE_PATH, {dir / "file.lzh", "-m", "lh5", "tree"}, dir.path);
    Result toOut = cli::RunProgram(LZHMAKE_PATH, {"-", "-m", "lh5", "tree"}, dir.path);
    EXPECT_EQ(toOut.status, 0) << toOut.err;
    std::vector<uint8_t> file = cli::ReadFile(dir / "file.lzh");
    EXPECT_EQ(std::vector<uint8_t>(toOut.out.begin(), toOut.out.end()), file);
    EXPECT_FALSE(cli::Exists(dir / "-"));
}

// What a file is comes back from lzhview's extraction, for the UNIX
// system at levels 1 to 3: a 0600 file as 0600, 0755 as 0755 (the umask
// 022 leaves both), a symbolic link as a link to its target, an empty
// directory, and the modification time to the second, also before the
// DOS date-time's 1980 and after 2038.  Level 0 holds no mode and a DOS
// date-time only: a time of 1975 becomes the first it holds, with one
// warning for the run.  A pipe is left out, with a warning.
TEST(Lzhmake, ModesLinksDirectoriesAndTimesComeBack)
{
    ScratchDir dir;
    for (const char* d : {"in", "in/sub", "in/sub/empty"})
        mkdir((dir / d).c_str(), 0755);
    cli::WriteFile(dir / "in/secret", {'s', '\n'});
    cli::WriteFile(dir / "in/sub/run.sh", {'#', '!', '\n'});
    cli::WriteFile(dir / "in/old", {'o'});
    cli::WriteFile(dir / "in/new", {'n'});
    chmod((dir / "in/secret").c_str(), 0600);
    chmod((dir / "in/sub/run.sh").c_str(), 0755);
    ASSERT_EQ(symlink("../secret", (dir / "in/sub/link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "in/sub/pipe").c_str(), 0600), 0);   // left out, with a word
    const struct {
        const char* path;
        int64_t seconds;
    } times[] = {{"in/old", 170856000}, {"in/new", 2537611200}, {"in/secret", 1700000000}};   // 1975, 2050, 2023
    // Set and read with touch and stat, whose times are 64-bit.
    for (const auto& t : times) {
        Result touched = cli::RunProgram("/bin/sh", {"-c", "touch -d @$1 \"$2\"", "sh", std::to_string(t.seconds),
                                                     dir / t.path});
        ASSERT_EQ(touched.status, 0) << touched.err;
    }
    for (const char* level : {"0", "1", "2", "3"}) {
        SCOPED_TRACE(std::string("level ") + level);
        const bool unixHeaders = level[0] != '0';
        const std::string archive = dir / (std::string("l") + level + ".lzh"), out = dir / (std::string("o") + level);
        Result made = cli::RunProgram(LZHMAKE_PATH, {"-l", level, archive, "in"}, dir.path, {"TZ=UTC"});
        ASSERT_EQ(made.status, 0) << made.err;
        // The DOS date-time of levels 0 and 1 holds neither 1975 nor (level
        // 1) needs to: the warning comes once; the UNIX time holds both.
        const size_t warnings = level[0] <= '1' ? 1 : 0;
        size_t count = 0;
        for (size_t at = made.err.find("lies outside"); at != std::string::npos; at = made.err.find("lies outside", at + 1))
            ++count;
        EXPECT_EQ(count, warnings) << made.err;
        EXPECT_NE(made.err.find("in/sub/pipe: neither a file, a directory nor a symbolic link: left out"),
                  std::string::npos)
            << made.err;
        Result extracted = cli::RunProgram("/bin/sh", {"-c", "umask 022 && exec \"$@\"", "sh", cli::Program(), "extract",
                                                       archive, "-C", out}, dir.path, {"TZ=UTC"});
        ASSERT_EQ(extracted.status, 0) << extracted.out << extracted.err;
        // (find, whose stat is 64-bit: a time past 2038 stops this 32-bit
        // test's own walk.)
        Result tree = cli::RunProgram("/bin/sh", {"-c", "cd \"$1\" && find . -mindepth 1 | LC_ALL=C sort", "sh", out});
        EXPECT_EQ(tree.out, "./in\n./in/new\n./in/old\n./in/secret\n./in/sub\n./in/sub/empty\n./in/sub/link\n"
                            "./in/sub/run.sh\n");
        char target[64] = {};
        EXPECT_EQ(readlink((out + "/in/sub/link").c_str(), target, sizeof target - 1), 9);
        EXPECT_STREQ(target, "../secret");
        struct stat st;
        ASSERT_EQ(stat((out + "/in/secret").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, unixHeaders ? 0600u : 0644u);
        ASSERT_EQ(stat((out + "/in/sub/run.sh").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, unixHeaders ? 0755u : 0644u);
        ASSERT_EQ(lstat((out + "/in/sub/empty").c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        for (const auto& t : times) {
            const int64_t expected = !unixHeaders && t.seconds < 315532800 ? 315532800 : t.seconds;   // 1980-01-01
            Result mtime = cli::RunProgram("/bin/sh", {"-c", "stat -c %Y \"$1\"", "sh", out + "/" + t.path});
            EXPECT_EQ(mtime.out, std::to_string(expected) + "\n") << t.path;
        }
    }
}

// Times a header cannot hold are clamped, with a warning, to the nearest
// it holds: a DOS date-time 1980 to 2107, a UNIX time up to 2106-02-07;
// times after 2038 are written right.
TEST(Lzhmake, TimesAreClampedToWhatTheHeaderHolds)
{
    ScratchDir dir;
    cli::WriteFile(dir / "f", {'f'});
    const struct {
        const char* level;
        const char* time;
        const char* listed;
        bool warned;
    } cases[] = {
        {"1", "2038-01-19 03:14:08", "2038-01-19 03:14:08", false},
        {"2", "2038-01-19 03:14:08", "2038-01-19 03:14:08", false},
        {"0", "2107-12-31 23:59:58", "2107-12-31 23:59:58", false},
        {"2", "2100-03-01 00:00:00", "2100-03-01 00:00:00", false},
        {"2", "2107-01-01 00:00:00", "2106-02-07 06:28:1", true},   // the last UNIX time, 06:28:15
        {"1", "2107-01-01 00:00:00", "2107-01-01 00:00:00", true},   // the UNIX time beside it is clamped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " " + c.time);
        Result made = cli::RunProgram(LZHMAKE_PATH, {"-f", "-l", c.level, "-t", c.time, dir / "t.lzh", dir / "f"}, ".",
                                      {"TZ=UTC"});
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.err.find("lies outside") != std::string::npos, c.warned) << made.err;
        Result listed = cli::Invoke({"list", "--tsv", dir / "t.lzh"});
        EXPECT_NE(listed.out.find(std::string("\t") + c.listed), std::string::npos) << listed.out;
    }
}

// A member that its method does not shrink is stored as -lh0- (an empty
// file too), unless --keep-method; one that it shrinks keeps the method.
// Noise of 600 KiB, more than lzhmake buffers, is stored too, and the
// archive holds it once.
TEST(Lzhmake, WhatPackingDoesNotShrinkIsStored)
{
    ScratchDir dir;
    cli::WriteFile(dir / "seven", {'1', '2', '3', '4', '5', '6', '7'});
    cli::WriteFile(dir / "empty", {});
    std::vector<uint8_t> text;
    for (int i = 0; i < 400; ++i)
        text.push_back(static_cast<uint8_t>("repeat "[i % 7]));
    cli::WriteFile(dir / "text", text);
    std::vector<uint8_t> noise(600u << 10);
    uint32_t x = 12345;
    for (uint8_t& b : noise) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    cli::WriteFile(dir / "noise", noise);
    const struct {
        std::vector<std::string> options;
        std::string methods;   // of seven, empty, text, noise
    } cases[] = {
        {{"-m", "lh5"}, "-lh0-,-lh0-,-lh5-,-lh0-,"},
        {{"-m", "lh1"}, "-lh0-,-lh0-,-lh1-,-lh0-,"},
        {{"-m", "lzs"}, "-lh0-,-lh0-,-lzs-,-lh0-,"},
        {{"-m", "lz4"}, "-lz4-,-lz4-,-lz4-,-lz4-,"},
        {{"-m", "lh5", "--keep-method"}, "-lh5-,-lh5-,-lh5-,-lh5-,"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-f", dir / "s.lzh"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {dir / "seven", dir / "empty", dir / "text", dir / "noise"});
        Result made = cli::RunProgram(LZHMAKE_PATH, args);
        ASSERT_EQ(made.status, 0) << made.err;
        Result listed = cli::Invoke({"list", "-v", "--tsv", dir / "s.lzh"});
        std::string methods;
        for (const std::vector<std::string>& cells : cli::TsvRows(listed.out))
            methods += cells.at(5).substr(0, 5) + ",";
        EXPECT_EQ(methods, c.methods) << c.options.back();
        Result tested = cli::Invoke({"test", dir / "s.lzh"});
        EXPECT_EQ(tested.status, 0) << tested.out << tested.err;
        Result cat = cli::Invoke({"cat", dir / "s.lzh", "2"});
        EXPECT_EQ(cat.out, std::string(text.begin(), text.end()));
        cat = cli::Invoke({"cat", dir / "s.lzh", "3"});
        EXPECT_TRUE(cat.out == std::string(noise.begin(), noise.end()));
        if (c.options.size() == 2)   // the noise stored once: the packing it replaced is gone
            EXPECT_LT(cli::ReadFile(dir / "s.lzh").size(), noise.size() + text.size() + 1024);
    }
}

// -m lhx packs with the 512 KiB window, -l 3 writes level-3 headers: the
// archive lists with each member's method and level and gives back every
// byte.
TEST(Lzhmake, LhxAndLevelThree)
{
    ScratchDir dir;
    std::vector<uint8_t> data;
    for (uint32_t i = 0; data.size() < 300000; ++i)
        data.push_back(static_cast<uint8_t>("lhx and level three "[i % 20] + (i * 7919 % 65521 < 900 ? 1 : 0)));
    cli::WriteFile(dir / "in.bin", data);
    std::string archive = dir / "out.lzh";
    Result made = cli::RunProgram(LZHMAKE_PATH, {archive, "-m", "lhx", "-l", "3", "-n", "x/a.bin", dir / "in.bin",
                                                 "-l", "1", "-n", "b.bin", dir / "in.bin"});
    ASSERT_EQ(made.status, 0) << made.err;
    Result listed = cli::Invoke({"list", "-v", "--tsv", archive});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("0\tx/a.bin\t300000\t"), std::string::npos) << listed.out;
    EXPECT_TRUE(std::regex_search(listed.out, std::regex("^0\t[^\n]*\t-lhx-\t[0-9]+\t[^\t]+\t[0-9a-f]{4}\t3\t")))
        << listed.out;
    EXPECT_TRUE(std::regex_search(listed.out, std::regex("\n1\tb\\.bin\t[^\n]*\t-lhx-\t[0-9]+\t[^\t]+\t[0-9a-f]{4}\t1\t")))
        << listed.out;
    Result tested = cli::Invoke({"test", archive});
    EXPECT_EQ(tested.status, 0) << tested.out << tested.err;
    Result cat = cli::Invoke({"cat", archive, "0"});
    EXPECT_TRUE(cat.out == std::string(data.begin(), data.end()));
}

#ifndef __SANITIZE_ADDRESS__   // the sanitizer's shadow memory needs more address space
// An input of 96 MiB, packed stored and with -lh5-, by an lzhmake that may
// use 64 MiB of address space; lzhview gives back every byte.
TEST(Lzhmake, InputsAreStreamed)
{
    ScratchDir dir;
    const std::string size = std::to_string(96 << 20);
    std::string script = "head -c " + size + " /dev/zero > \"$1/zeros\" && printf 'end' >> \"$1/zeros\" && "
                         "(ulimit -v 65536; exec \"$2\" \"$1/big.lzh\" -m lh0 \"$1/zeros\" -m lh5 \"$1/zeros\")";
    Result made = cli::RunProgram("/bin/sh", {"-c", script, "sh", dir.path, LZHMAKE_PATH});
    ASSERT_EQ(made.status, 0) << made.err;
    for (const char* row : {"0", "1"}) {
        Result back = cli::RunProgram("/bin/sh", {"-c", "\"$1\" cat \"$2\" " + std::string(row) + " | cmp - \"$3\" && echo same",
                                                  "sh", cli::Program(), dir / "big.lzh", dir / "zeros"});
        EXPECT_EQ(back.out, "same\n") << row << ": " << back.err;
    }
}

// A sparse input of more than 2 GiB in a temporary directory: stored whole,
// listed with its size, its last bytes where they belong.
TEST(Lzhmake, AnInputOver2GiBBecomesAMemberOfItsSize)
{
    ScratchDir dir;
    const uint64_t size = (2ull << 30) + (1 << 20) + 8;
    struct statvfs fs;
    if (statvfs(dir.path.c_str(), &fs) != 0 || static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize < size + (256u << 20))
        GTEST_SKIP() << dir.path << " cannot hold a file of " << size << " bytes";
    std::string script = "truncate -s " + std::to_string(size - 8) + " \"$1/big\" && printf 'lastbyte' >> \"$1/big\" && "
                         "exec \"$2\" \"$1/big.lzh\" -m lh0 -n big.bin \"$1/big\"";
    Result made = cli::RunProgram("/bin/sh", {"-c", script, "sh", dir.path, LZHMAKE_PATH});
    ASSERT_EQ(made.status, 0) << made.err;
    Result listed = cli::Invoke({"list", "--tsv", dir / "big.lzh"});
    EXPECT_EQ(listed.out.rfind("0\tbig.bin\t" + std::to_string(size) + "\t", 0), 0u) << listed.out << listed.err;
    Result tail = cli::RunProgram("/bin/sh", {"-c", "\"$1\" cat \"$2\" 0 | tail -c 8", "sh", cli::Program(), dir / "big.lzh"});
    EXPECT_EQ(tail.out, "lastbyte") << tail.err;
}
#endif

}  // namespace
#endif
