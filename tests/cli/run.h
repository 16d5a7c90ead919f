// Runs the built lzhview as a child process, the way a person or a script
// does, and collects its exit status and output.  Each test works in a
// scratch directory of its own.
#ifndef TESTS_CLI_RUN_H
#define TESTS_CLI_RUN_H

#include <stdint.h>

#include <string>
#include <vector>

namespace cli {

struct Result {
    int status = -1;          // exit status; -1 when it ended by a signal
    int signal = 0;
    std::string out, err;
};

// The built program ($<TARGET_FILE:lzhview>).
std::string Program();

// Runs lzhview with `args` in `cwd`; standard input from /dev/null.  The
// environment is this process's without LZHVIEW_FILTER, plus `env`
// ("NAME=value" entries).
Result Invoke(const std::vector<std::string>& args, const std::string& cwd = ".",
           const std::vector<std::string>& env = {});
// The same for another copy of the program.
Result RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd = ".",
                  const std::vector<std::string>& env = {});

// A process started with its standard output or standard error on a
// descriptor the test holds (a pipe's read end or a pseudo-terminal's
// master), to interrupt it while it works.
struct Child {
    int pid = -1;
    int fd = -1;              // the test's end
    int signal = 0;           // after Wait: the signal that ended it, if one did
};

// Standard output to a pipe; standard error to `errPath`.
Child StartWithOutputPipe(const std::vector<std::string>& args, const std::string& errPath);
// Standard error on a pseudo-terminal `columns` wide; standard output to
// `outPath`; `env` as for Invoke.
Child StartOnTerminal(const std::vector<std::string>& args, const std::string& outPath, int columns,
                      const std::vector<std::string>& env = {});

// The environment entries that run lzhview as on a file system without
// unnamed files (O_TMPFILE refused): a preloaded library.
std::vector<std::string> WithoutUnnamedFiles();
// Waits for the child; its exit status, or -1 when a signal ended it.
int Wait(Child& child);

// Reads up to `max` bytes from `fd` (once); "" at the end or on error.
std::string ReadSome(int fd, size_t max);
// Reads `fd` to its end (EOF, or EIO of a terminal whose other side closed).
std::string ReadToEnd(int fd);

// A scratch directory, removed with everything in it when it goes.
struct ScratchDir {
    std::string path;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);
bool Exists(const std::string& path);   // also a dangling symbolic link
// Every entry below `dir`, relative to it, sorted ("a", "a/b", ...).
std::vector<std::string> Tree(const std::string& dir);
// The lines of tab-separated text, each split at its tabs (a last line
// without a newline counts too).
std::vector<std::vector<std::string>> TsvRows(const std::string& tsv);

}  // namespace cli

#endif
