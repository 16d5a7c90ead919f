// What an installation holds (the rules `make install-strip` runs, staged
// in a scratch DESTDIR), and that it works: the installed lzhview finds the
// installed library, lzhmake runs, the programs are stripped, the man pages
// render, the bash completions complete in an interactive bash as a
// person types, and a host written in C builds against the installed
// header and .pc file and works.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/archive_writer.h"
#include "run.h"

namespace {

using cli::Result;
using cli::ScratchDir;

// The name reaches the script as $1 instead of being pasted into its text, so the shell never
// parses it. "sh" fills $0, and command -v ends with status 0 just when it finds the program.
bool OnPath(const std::string& program)
{
    return cli::RunProgram("/bin/sh", {"-c", "command -v \"$1\" >/dev/null", "sh", program}).status == 0;
}

class Installed : public ::testing::Test {
protected:
    static ScratchDir* stage;
    static std::string prefix;
    static Result install;

    static void SetUpTestSuite()
    {
        stage = new ScratchDir;
        prefix = stage->path + "/opt/zz";
        install = cli::RunProgram("/bin/sh", {"-c", "DESTDIR=\"$1\" cmake --install \"$2\" --prefix /opt/zz --strip",
                                              "sh", stage->path, ZUZAD_BUILD_DIR});
    }
    static void TearDownTestSuite()
    {
        delete stage;
        stage = nullptr;
    }
};

ScratchDir* Installed::stage = nullptr;
std::string Installed::prefix;
Result Installed::install;

TEST_F(Installed, EveryPieceIsInPlaceAndTheProgramsRun)
{
    ASSERT_EQ(install.status, 0) << install.err;
    for (const char* file : {"bin/lzhview", "bin/lzhmake", "lib/i386-linux-gnu/libzuzad_ero.so", "include/zuzad_ero.h",
                             "lib/i386-linux-gnu/pkgconfig/zuzad_ero.pc", "share/man/man1/lzhview.1",
                             "share/man/man1/lzhmake.1", "share/bash-completion/completions/lzhview",
                             "share/bash-completion/completions/lzhmake"})
        EXPECT_TRUE(cli::Exists(prefix + "/" + file)) << file;
    Result version = cli::RunProgram(prefix + "/bin/lzhview", {"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_NE(version.out.find("filter " + prefix + "/bin/../lib/i386-linux-gnu/libzuzad_ero.so"), std::string::npos)
        << version.out;
    ScratchDir dir;
    cli::WriteFile(dir / "in.txt", {'i', 'n', '\n'});
    Result made = cli::RunProgram(prefix + "/bin/lzhmake", {dir / "a.lzh", dir / "in.txt"});
    EXPECT_EQ(made.status, 0) << made.err;
    // Stripped, and the programs need no C++ runtime at run time.
    for (const char* file : {"bin/lzhview", "bin/lzhmake", "lib/i386-linux-gnu/libzuzad_ero.so"}) {
        Result sections = cli::RunProgram("/bin/sh", {"-c", "readelf -S -W \"$1\"", "sh", prefix + "/" + file});
        EXPECT_EQ(sections.out.find(".symtab"), std::string::npos) << file;
        EXPECT_EQ(sections.out.find(".debug_info"), std::string::npos) << file;
#ifndef __SANITIZE_ADDRESS__
        Result needed = cli::RunProgram("/bin/sh", {"-c", "readelf -d -W \"$1\"", "sh", prefix + "/" + file});
        EXPECT_EQ(needed.out.find("libstdc++"), std::string::npos) << file;
        EXPECT_EQ(needed.out.find("libgcc_s"), std::string::npos) << file;
#endif
    }
}

#ifndef __SANITIZE_ADDRESS__   // the sanitized library loads only into a sanitized program
// A name's bytes as the example host shows them: a backslash that stands
// alone as a character (not the second byte of a two-byte one) as '/'.
std::string ShownName(std::string bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x20 || b > 0x7F)
            ++i;
        else if (b == '\\')
            bytes[i] = '/';
    }
    return bytes;
}

// examples/list_and_extract.c, built with gcc -m32 against the installed
// header (found through the installed .pc file, the way a 32-bit build
// finds it), loads the installed library, lists the sample as lzhview
// does and extracts a member byte for byte.
TEST_F(Installed, TheExampleHostBuildsAndRuns)
{
    ASSERT_EQ(install.status, 0) << install.err;
    ScratchDir dir;
    const std::string pcDir = prefix + "/lib/i386-linux-gnu/pkgconfig";
    Result built = cli::RunProgram(
        "/bin/sh", {"-c", "export PKG_CONFIG_LIBDIR=\"$1\" && gcc -m32 -Wall -Wextra -Werror "
                          "$(pkg-config --cflags zuzad_ero) \"$2\" -o \"$3\" $(pkg-config --libs zuzad_ero) && "
                          "pkg-config --variable=filter zuzad_ero",
                    "sh", pcDir, std::string(ZUZAD_SOURCE_DIR) + "/examples/list_and_extract.c", dir / "host"});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.out, prefix + "/lib/i386-linux-gnu/pkgconfig/../../../lib/i386-linux-gnu/libzuzad_ero.so\n");
    const std::string filter = built.out.substr(0, built.out.size() - 1);
    const std::string sample = std::string(ZUZAD_SOURCE_DIR) + "/examples/sample.lzh";
    Result ran = cli::RunProgram(dir / "host", {filter, sample, "1", dir / "member"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    // lzhview's rows (row, name, size, modified, system), in the example's
    // order (row, size, modified, system, name).
    Result listed = cli::Invoke({"list", "--tsv", "--raw-names", sample});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::string expected = "format: LZH Compress\n";
    for (const std::vector<std::string>& cells : cli::TsvRows(listed.out)) {
        ASSERT_GE(cells.size(), 5u) << listed.out;
        expected += cells[0] + "\t" + cells[2] + "\t" + cells[3] + "\t" + cells[4] + "\t" + ShownName(cells[1]) + "\n";
    }
    expected += "extracted row 1 into " + dir / "member" + "\n";
    EXPECT_EQ(ran.out, expected);
    Result cat = cli::Invoke({"cat", sample, "1"});
    std::vector<uint8_t> member = cli::ReadFile(dir / "member");
    EXPECT_EQ(std::string(member.begin(), member.end()), cat.out);
    EXPECT_FALSE(cat.out.empty());
}
#endif

TEST_F(Installed, ManPagesRender)
{
    ASSERT_EQ(install.status, 0) << install.err;
    if (!OnPath("man"))
        GTEST_SKIP() << "no man on PATH";
    const struct {
        const char* page;
        const char* holds;
    } cases[] = {{"lzhview.1", "salvage ARCHIVE"}, {"lzhmake.1", "--force"}};
    for (const auto& c : cases) {
        // The wide MANWIDTH keeps the expected phrases from being broken across lines. With
        // --warnings, man reports formatting problems on stderr, so r.err has to stay empty.
        Result r = cli::RunProgram("/bin/sh", {"-c", "LC_ALL=C MANWIDTH=200 man --warnings -l \"$1\"", "sh",
                                               prefix + "/share/man/man1/" + c.page});
        EXPECT_EQ(r.status, 0) << c.page;
        EXPECT_EQ(r.err, "") << c.page;
        EXPECT_NE(r.out.find("NAME"), std::string::npos) << c.page;
        EXPECT_NE(r.out.find(c.holds), std::string::npos) << c.page << ":\n" << r.out;
    }
}

// An interactive bash on a pseudo-terminal, as a person types into it,
// with the completion loaded from `script`, lzhview on PATH, and HOME and
// the working directory `home`.  Line() types keys (Tab among them) and
// gives what the command line then holds (bound to Ctrl-T: bash prints
// READLINE_LINE), then clears the line.
class InteractiveBash {
public:
    InteractiveBash(const std::string& script, const std::string& home)
    {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
            return;
        std::string path = "PATH=" + cli::Program().substr(0, cli::Program().rfind('/')) + ":/usr/bin:/bin";
        std::string homeVar = "HOME=" + home;
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; ++fd)
                dup2(slave_, fd);
            close(master_);
            if (chdir(home.c_str()) != 0)
                _exit(127);
            const char* env[] = {path.c_str(), homeVar.c_str(), "PS1=$ ", "TERM=dumb", "INPUTRC=/dev/null", nullptr};
            execle("/bin/bash", "bash", "--norc", "--noprofile", "-i", nullptr, env);
            _exit(127);
        }
        close(slave_);
        Type("source '" + script + "'; bind -x '\"\\C-t\": printf \"\\n<%s>\\n\" \"$READLINE_LINE\"'; echo loaded\n");
        Await("loaded\r\n");
    }
    ~InteractiveBash()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
    }
    InteractiveBash(const InteractiveBash&) = delete;
    InteractiveBash& operator=(const InteractiveBash&) = delete;

    bool running() const { return pid_ > 0; }

    std::string Line(const std::string& keys)
    {
        Type(keys + "\x14");
        std::string seen = Await(">\r\n");
        Type("\x15");
        size_t open = seen.rfind("\n<");
        return open == std::string::npos ? "(no line: " + seen + ")" : seen.substr(open + 2, seen.size() - open - 5);
    }

private:
    void Type(const std::string& keys)
    {
        if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
            ADD_FAILURE() << "cannot type into bash";
    }
    // What bash prints up to and including `end` (at most 10 s).
    std::string Await(const std::string& end)
    {
        std::string seen;
        for (int waited = 0; seen.find(end) == std::string::npos && waited < 100;) {
            struct pollfd p = {master_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) {
                ++waited;
                continue;
            }
            std::string piece = cli::ReadSome(master_, 4096);
            if (piece.empty())
                break;
            seen += piece;
        }
        size_t at = seen.find(end);
        return at == std::string::npos ? seen : seen.substr(0, at + end.size());
    }

    int master_ = -1, slave_ = -1;
    int pid_ = -1;
};

// lzhmake's completion in an interactive bash: options, the values of -m,
// -l and -s (also after '=', where bash splits the word), and files, also
// after "--".  Bash sorts what it inserts.
TEST_F(Installed, LzhmakeCompletionOffersOptionsValuesAndFiles)
{
    ASSERT_EQ(install.status, 0) << install.err;
    ScratchDir home;
    ASSERT_EQ(mkdir((home / "docs").c_str(), 0755), 0);
    cli::WriteFile(home / "docs/a.txt", {});
    cli::WriteFile(home / "-odd", {});
    InteractiveBash bash(prefix + "/share/bash-completion/completions/lzhmake", home.path);
    ASSERT_TRUE(bash.running());
    const struct {
        const char* keys;
        const char* line;
    } cases[] = {
        {"lzhmake --ke\t", "lzhmake --keep-method "},
        {"lzhmake a.lzh --vers\t", "lzhmake a.lzh --version "},
        {"lzhmake a.lzh -m lh\x1b*", "lzhmake a.lzh -m lh0 lh1 lh2 lh3 lh4 lh5 lh6 lh7 lhx "},
        {"lzhmake a.lzh --method=lz\x1b*", "lzhmake a.lzh --method=lz4 lz5 lzs "},
        {"lzhmake a.lzh --level=\x1b*", "lzhmake a.lzh --level=0 1 2 3 "},
        {"lzhmake -s \x1b*", "lzhmake -s M U "},
        {"lzhmake a.lzh do\t", "lzhmake a.lzh docs/"},
        {"lzhmake a.lzh docs/\t", "lzhmake a.lzh docs/a.txt "},
        {"lzhmake a.lzh -- -o\t", "lzhmake a.lzh -- -odd "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bash.Line(c.keys), c.line) << c.keys;
}

// The completion in an interactive bash, which splits words at '=' and
// leaves '~' to the completion: each case types keys and reads the line
// (Tab completes; Esc * puts every completion in).
TEST_F(Installed, BashCompletionCompletesAsBashSplitsWords)
{
    ASSERT_EQ(install.status, 0) << install.err;
    ScratchDir home;
    lzhtools::Archive a;
    a.members = {lzhtools::StoredMember("alpha.txt", {}, 1), lzhtools::StoredMember("docs\\beta.txt", {}, 1),
                 lzhtools::StoredMember("sub\\one.txt", {}, 1)};
    cli::WriteFile(home / "a.lzh", lzhtools::WriteArchive(a));
    ASSERT_EQ(mkdir((home / "out").c_str(), 0755), 0);
    cli::WriteFile(home / "outline.txt", {});
    InteractiveBash bash(prefix + "/share/bash-completion/completions/lzhview", home.path);
    ASSERT_TRUE(bash.running());
    const struct {
        const char* keys;
        const char* line;
    } cases[] = {
        {"lzhview sa\t", "lzhview salvage "},
        {"lzhview extract --ju\t", "lzhview extract --junk-paths "},
        {"lzhview x a.lzh \x1b*", "lzhview x a.lzh alpha.txt docs/beta.txt sub/one.txt "},
        {"lzhview cat a.lzh d\t", "lzhview cat a.lzh docs/beta.txt "},
        {"lzhview list --exclude d\t", "lzhview list --exclude d"},   // no archive named: nothing
        // '=' is a word break: the value alone is completed, and an option
        // that takes one after '=' gets neither a backslash nor a space.
        {"lzhview --encoding=\x1b*", "lzhview --encoding=auto cp932 latin1 utf-8 "},
        {"lzhview list --encoding=cp\t", "lzhview list --encoding=cp932 "},
        {"lzhview --enc\t", "lzhview --encoding="},
        {"lzhview list --encoding \x1b*", "lzhview list --encoding auto cp932 latin1 utf-8 "},
        // The archive by '~', and after options that take a value.
        {"lzhview x ~/a.lzh s\t", "lzhview x ~/a.lzh sub/one.txt "},
        {"lzhview list --encoding cp932 a.lzh s\t", "lzhview list --encoding cp932 a.lzh sub/one.txt "},
        {"lzhview list --encoding=cp932 --row 0 a.lzh s\t", "lzhview list --encoding=cp932 --row 0 a.lzh sub/one.txt "},
        {"lzhview xvw=out a.lzh al\t", "lzhview xvw=out a.lzh alpha.txt "},
        {"lzhview xvw=ou\t", "lzhview xvw=out/"},   // lha's w=DIR: a directory, not a file
    };
    for (const auto& c : cases)
        EXPECT_EQ(bash.Line(c.keys), c.line) << c.keys;
}

}  // namespace
