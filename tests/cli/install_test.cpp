// What an installation holds (the rules `make install` runs, staged in a
// scratch DESTDIR), and that it works: the installed lzhview finds the
// installed library, the man pages render, the bash completion loads and
// completes commands and the archive's member names.
#include <unistd.h>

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

// The installation runs once for the suite and its result is shared through static members. Each
// test asserts install.status first, because nothing below prefix means anything after a failed
// install.
class Installed : public ::testing::Test {
protected:
    static ScratchDir* stage;
    static std::string prefix;
    static Result install;

    static void SetUpTestSuite()
    {
        stage = new ScratchDir;
        // DESTDIR goes in front of the install prefix, so /opt/zz lands in the stage directory's
        // opt/zz and the real /opt is left alone.
        prefix = stage->path + "/opt/zz";
        install = cli::RunProgram("/bin/sh", {"-c", "DESTDIR=\"$1\" cmake --install \"$2\" --prefix /opt/zz", "sh",
                                              stage->path, ZUZAD_BUILD_DIR});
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
    for (const char* file : {"bin/lzhview", "bin/lzhmake", "lib/libzuzad_ero.so", "include/zuzad_ero.h",
                             "lib/pkgconfig/zuzad_ero.pc", "share/man/man1/lzhview.1", "share/man/man1/lzhmake.1",
                             "share/bash-completion/completions/lzhview"})
        EXPECT_TRUE(cli::Exists(prefix + "/" + file)) << file;
    Result version = cli::RunProgram(prefix + "/bin/lzhview", {"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    // The path still holds "bin/..", which shows that the library was found relative to the
    // program's own directory.
    EXPECT_NE(version.out.find("filter " + prefix + "/bin/../lib/libzuzad_ero.so"), std::string::npos)
        << version.out;
    ScratchDir dir;
    cli::WriteFile(dir / "in.txt", {'i', 'n', '\n'});
    Result made = cli::RunProgram(prefix + "/bin/lzhmake", {dir / "a.lzh", dir / "in.txt"});
    EXPECT_EQ(made.status, 0) << made.err;
}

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

// The completion, loaded in bash, with the words of a command line up to
// the cursor; what it offers, one a line.
Result Complete(const std::string& script, const std::string& archive, const std::string& words)
{
    // The words are pasted in as bash source, so a case may quote or expand: "$3" in it becomes
    // the archive's path, and '' an empty last word. COMP_CWORD is the last index: for the two
    // words of "lzhview sa" it is 1. The && chain stops at the first step that fails.
    std::string program = "source \"$1\" && complete -p lzhview && PATH=\"$2:$PATH\" && COMP_WORDS=(" + words +
                          ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && { _lzhview; printf '%s\\n' "
                          "\"${COMPREPLY[@]}\"; }";
    return cli::RunProgram("/bin/bash", {"--norc", "-c", program, "bash", script,
                                         cli::Program().substr(0, cli::Program().rfind('/')), archive});
}

TEST_F(Installed, BashCompletionOffersCommandsOptionsAndMembers)
{
    ASSERT_EQ(install.status, 0) << install.err;
    ScratchDir dir;
    lzhtools::Archive a;
    a.members = {lzhtools::StoredMember("alpha.txt", {}, 1), lzhtools::StoredMember("docs\\beta.txt", {}, 1)};
    cli::WriteFile(dir / "a.lzh", lzhtools::WriteArchive(a));
    const std::string script = prefix + "/share/bash-completion/completions/lzhview";
    // What complete -p prints before the offers. It proves the script registered _lzhview, and
    // each case expects it in front of its own words.
    const std::string loaded = "complete -o bashdefault -o filenames -F _lzhview lzhview\n";
    const struct {
        std::string words;
        std::string offered;
    } cases[] = {
        {"lzhview sa", "salvage\n"},
        {"lzhview extract --ju", "--junk-paths\n"},
        {"lzhview x \"$3\" ''", "alpha.txt\ndocs/beta.txt\n"},
        {"lzhview list --exclude d", "\n"},   // no archive named: nothing (printf's one empty line)
        {"lzhview cat \"$3\" d", "docs/beta.txt\n"},
    };
    for (const auto& c : cases) {
        Result r = Complete(script, dir / "a.lzh", c.words);
        EXPECT_EQ(r.status, 0) << c.words << ": " << r.err;
        EXPECT_EQ(r.out, loaded + c.offered) << c.words;
    }
}

}  // namespace
