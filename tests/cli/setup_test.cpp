// scripts/install-deps.sh, run with stand-ins for dpkg-query, dpkg, id and
// apt-get on PATH: what it asks for follows the command (the benchmark's
// packages only for it), and a user who is not root is shown the whole
// sequence that works on a fresh system, the i386 architecture first.
#include <gtest/gtest.h>

#include "run.h"

namespace {

using cli::Result;
using cli::ScratchDir;

void WriteScript(const std::string& path, const std::string& text)
{
    cli::WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    cli::RunProgram("/bin/chmod", {"+x", path});
}

TEST(InstallDeps, AsksForWhatTheCommandNeedsAndPrintsTheWholeSequence)
{
    ScratchDir dir;
    // A package is installed when STUB_INSTALLED is "all"; dpkg knows the
    // foreign architectures of STUB_ARCHS; id -u says STUB_UID; apt-get
    // and dpkg's other calls say what they were asked.
    WriteScript(dir / "dpkg-query", "#!/bin/sh\n[ \"$STUB_INSTALLED\" = all ] && echo 'install ok installed'\nexit 0\n");
    WriteScript(dir / "dpkg", "#!/bin/sh\nif [ \"$1\" = --print-foreign-architectures ]; then\n"
                              "  [ -n \"$STUB_ARCHS\" ] && echo \"$STUB_ARCHS\"\n  exit 0\nfi\necho \"dpkg $*\"\n");
    WriteScript(dir / "id", "#!/bin/sh\necho \"$STUB_UID\"\n");
    WriteScript(dir / "apt-get", "#!/bin/sh\necho \"apt-get $*\"\n");
    const std::string base = "g++-multilib cmake make libgtest-dev";
    const struct {
        std::vector<std::string> env;
        int status;
        std::string out, err;
    } cases[] = {
        {{"STUB_UID=1000", "WITH_BENCH=1"}, 1, "",
         "Missing packages: " + base + " libdeflate-dev:i386 zlib1g-dev:i386\n"
         "Run: sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install -y " + base +
             " libdeflate-dev:i386 zlib1g-dev:i386\nthen run make again.\n"},
        {{"STUB_UID=1000", "STUB_ARCHS=i386", "WITH_BENCH=1"}, 1, "",
         "Missing packages: " + base + " libdeflate-dev:i386 zlib1g-dev:i386\n"
         "Run: sudo apt-get update && sudo apt-get install -y " + base +
             " libdeflate-dev:i386 zlib1g-dev:i386\nthen run make again.\n"},
        {{"STUB_UID=1000"}, 1, "",
         "Missing packages: " + base + "\nRun: sudo apt-get update && sudo apt-get install -y " + base +
             "\nthen run make again.\n"},
        {{"STUB_UID=1000", "STUB_INSTALLED=all", "WITH_BENCH=1", "WITH_VALGRIND=1"}, 0, "", ""},
        {{"STUB_UID=0", "WITH_BENCH=1"}, 0,
         "dpkg --add-architecture i386\napt-get update -q\napt-get install -y -q " + base +
             " libdeflate-dev:i386 zlib1g-dev:i386\n",
         ""},
    };
    for (const auto& c : cases) {
        // (make test itself sets WITH_VALGRIND: each case says its own.)
        std::vector<std::string> env = {"WITH_BENCH=0", "WITH_VALGRIND=0", "WITH_FUZZ=0", "STUB_ARCHS=",
                                        "STUB_INSTALLED=", "PATH=" + dir.path + ":/usr/bin:/bin"};
        env.insert(env.end(), c.env.begin(), c.env.end());
        Result r = cli::RunProgram("/bin/sh", {std::string(ZUZAD_SOURCE_DIR) + "/scripts/install-deps.sh"}, ".", env);
        SCOPED_TRACE(c.env.front() + (c.env.size() > 1 ? " " + c.env[1] : ""));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
