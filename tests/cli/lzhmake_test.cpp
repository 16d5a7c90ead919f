// lzhmake, run as a program: names that do not fit the chosen header
// level are refused before anything is written, and inputs are read and
// packed a piece at a time, so an input larger than the memory lzhmake may
// use, or of more than 2 GiB, still goes into the archive whole.
#include <sys/stat.h>
#include <sys/statvfs.h>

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

// A directory adds its files in sorted order with their paths (below
// --name when given); an archive that exists stays unless -f; "-" writes
// the same archive to standard output.
TEST(Lzhmake, DirectoriesExistingArchivesAndStandardOutput)
{
    ScratchDir dir;
    for (const char* d : {"tree", "tree/b", "tree/a", "tree/a/z"})
        mkdir((dir / d).c_str(), 0777);
    cli::WriteFile(dir / "tree/b/x", {'x'});
    cli::WriteFile(dir / "tree/a/z/y", {'y'});
    cli::WriteFile(dir / "tree/c", {'c'});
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
        {{"-f", archive, "tree"}, 2, "top/a/z/y\ntop/b/x\ntop/c\n", "the ARCHIVE comes first"},
    };
    for (const auto& c : cases) {
        Result made = cli::RunProgram(LZHMAKE_PATH, c.args, dir.path);
        EXPECT_EQ(made.status, c.status) << c.args.back() << ": " << made.err;
        EXPECT_NE(made.err.find(c.err), std::string::npos) << made.err;
        Result listed = cli::Invoke({"list", "--tsv", archive});
        std::string names;
        for (size_t at = 0; at < listed.out.size(); at = listed.out.find('\n', at) + 1) {
            size_t tab = listed.out.find('\t', at) + 1;
            names += listed.out.substr(tab, listed.out.find('\t', tab) - tab) + "\n";
        }
        EXPECT_EQ(names, c.names) << c.args.back();
    }
    Result toFile = cli::RunProgram(LZHMAKE_PATH, {dir / "file.lzh", "-m", "lh5", "tree"}, dir.path);
    Result toOut = cli::RunProgram(LZHMAKE_PATH, {"-", "-m", "lh5", "tree"}, dir.path);
    EXPECT_EQ(toOut.status, 0) << toOut.err;
    std::vector<uint8_t> file = cli::ReadFile(dir / "file.lzh");
    EXPECT_EQ(std::vector<uint8_t>(toOut.out.begin(), toOut.out.end()), file);
    EXPECT_FALSE(cli::Exists(dir / "-"));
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
