/*
 * Runs a program in a forked child and hands its exit status, signal and output back to the tests,
 * with helpers for scratch directories and files. The starters open the descriptors in the parent,
 * fork, and let Exec put them in place and replace the child's image. RunProgram waits for the
 * child by itself, while the two Start functions return a Child still running, which the test
 * reads through its descriptor and then passes to Wait. Setup that fails in the parent, such as an
 * open or a pipe, aborts the test program.
 */
#include "run.h"

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

extern char** environ;

namespace cli {
namespace {

std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args,
                        std::vector<std::string>& storage)
{
    // The pointers returned point into `storage`, so it gets all its strings before the first one
    // is taken (growing it later could move them) and must outlive the argv.
    storage.clear();
    storage.push_back(program);
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    return argv;
}

// In the child: the descriptors in place, then the program.  Never returns.
[[noreturn]] void Exec(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                       int in, int out, int err, const std::vector<std::string>& env)
{
    // dup2 clears close-on-exec on the copy, so 0 to 2 survive execv although their sources were
    // opened with O_CLOEXEC.
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd = 3; fd < 256; ++fd)
        close(fd);
    if (chdir(cwd.c_str()) != 0)
        _exit(127);
    // Removed before `env` is applied, so that an entry there can still set it.
    unsetenv("LZHVIEW_FILTER");
    // putenv keeps the pointer itself, hence a copy that is never freed; execv discards it.
    for (const std::string& e : env)
        putenv(strdup(e.c_str()));
    // An ignored signal stays ignored across execv, so the defaults are restored for tests that
    // interrupt the program.
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    std::vector<std::string> storage;
    std::vector<char*> argv = Argv(program, args, storage);
    execv(argv[0], argv.data());
    _exit(127);
}

int OpenOrDie(const std::string& path, int flags)
{
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0)
        abort();
    return fd;
}

std::string Slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// nftw64: the walk stats every entry, and a plain stat of this 32-bit
// program fails on a file over 2 GiB, which would end the walk there.
int RemoveEntry(const char* path, const struct stat64*, int, struct FTW*)
{
    // remove takes files and empty directories alike; a nonzero result ends the walk.
    return remove(path);
}

}  // namespace

std::string Program()
{
    return LZHVIEW_PATH;
}

Result Invoke(const std::vector<std::string>& args, const std::string& cwd, const std::vector<std::string>& env)
{
    return RunProgram(Program(), args, cwd, env);
}

Result RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                  const std::vector<std::string>& env)
{
    // Output goes to files, not pipes: the child can't block on a full pipe, so waiting first and
    // reading afterwards is enough. The directory lives until the results are read.
    ScratchDir capture;
    std::string outPath = capture / "out", errPath = capture / "err";
    int in = OpenOrDie("/dev/null", O_RDONLY);
    int out = OpenOrDie(outPath, O_WRONLY | O_CREAT | O_TRUNC);
    int err = OpenOrDie(errPath, O_WRONLY | O_CREAT | O_TRUNC);
    pid_t pid = fork();
    if (pid == 0)
        Exec(program, args, cwd, in, out, err, env);
    close(in);
    close(out);
    close(err);
    Result r;
    int ws = 0;
    while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    // Exit code 2 gives status 2 and signal 0; death by SIGINT gives status -1 and signal 2.
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    r.signal = WIFSIGNALED(ws) ? WTERMSIG(ws) : 0;
    r.out = Slurp(outPath);
    r.err = Slurp(errPath);
    return r;
}

Child StartWithOutputPipe(const std::vector<std::string>& args, const std::string& errPath)
{
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0)
        abort();
    int in = OpenOrDie("/dev/null", O_RDONLY);
    int err = OpenOrDie(errPath, O_WRONLY | O_CREAT | O_TRUNC);
    Child c;
    c.pid = fork();
    if (c.pid == 0)
        Exec(Program(), args, ".", in, p[1], err, {});
    close(in);
    close(err);
    // While the parent held a write end, reading p[0] would never reach the end of the output.
    close(p[1]);
    c.fd = p[0];
    return c;
}

std::vector<std::string> WithoutUnnamedFiles()
{
    // A sanitizer build would refuse a library loaded before its runtime.
    const char* asan = getenv("ASAN_OPTIONS");
    // Options already set are kept in front: "a=1" becomes "a=1:verify_asan_link_order=0", and
    // unset or empty adds no colon.
    std::string options = std::string(asan != nullptr ? asan : "") + (asan != nullptr && *asan ? ":" : "") +
                          "verify_asan_link_order=0";
    return {std::string("LD_PRELOAD=") + NO_UNNAMED_FILES, "ASAN_OPTIONS=" + options};
}

Child StartOnTerminal(const std::vector<std::string>& args, const std::string& outPath, int columns,
                      const std::vector<std::string>& env)
{
    struct winsize ws = {};
    ws.ws_row = 24;
    ws.ws_col = static_cast<unsigned short>(columns);
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0)
        abort();
    fcntl(master, F_SETFD, FD_CLOEXEC);
    int in = OpenOrDie("/dev/null", O_RDONLY);
    int out = OpenOrDie(outPath, O_WRONLY | O_CREAT | O_TRUNC);
    Child c;
    c.pid = fork();
    if (c.pid == 0)
        Exec(Program(), args, ".", in, out, slave, env);
    close(in);
    close(out);
    // With the parent's copy closed, the master's read ends once the child's side is gone.
    close(slave);
    c.fd = master;
    return c;
}

int Wait(Child& child)
{
    int ws = 0;
    while (waitpid(child.pid, &ws, 0) < 0 && errno == EINTR) {
    }
    // Closed only after the child has ended, so a child with more output than the pipe holds must
    // be drained before Wait.
    if (child.fd >= 0)
        close(child.fd);
    child.fd = -1;
    child.signal = WIFSIGNALED(ws) ? WTERMSIG(ws) : 0;
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
}

std::string ReadSome(int fd, size_t max)
{
    std::string buf(max, '\0');
    ssize_t n;
    while ((n = read(fd, buf.data(), max)) < 0 && errno == EINTR) {
    }
    buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buf;
}

std::string ReadToEnd(int fd)
{
    std::string all;
    for (;;) {
        std::string part = ReadSome(fd, 65536);
        if (part.empty())
            return all;
        all += part;
    }
}

ScratchDir::ScratchDir()
{
    // mkdtemp writes the final name over the X's, so this is a writable array.
    char tmpl[] = "/tmp/lzhview-test-XXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        abort();
    path = tmpl;
}

ScratchDir::~ScratchDir()
{
    // FTW_DEPTH visits a directory after its contents, when it can be removed; FTW_PHYS removes
    // symbolic links without following them.
    nftw64(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::string s = Slurp(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

namespace {
// nftw passes no argument of the caller's to its callback, so Tree leaves its list and root length
// here; one walk at a time.
std::vector<std::string>* treeOut;
size_t treeRootLength;
int AddEntry(const char* path, const struct stat*, int, struct FTW*)
{
    std::string p = path;
    // The root itself is skipped. With root "/tmp/x" (6 characters), "/tmp/x/a/b" is cut from 7
    // on, giving "a/b"; `dir` therefore comes without a trailing slash.
    if (p.size() > treeRootLength)
        treeOut->push_back(p.substr(treeRootLength + 1));
    return 0;
}
}  // namespace

std::vector<std::string> Tree(const std::string& dir)
{
    std::vector<std::string> out;
    treeOut = &out;
    treeRootLength = dir.size();
    nftw(dir.c_str(), AddEntry, 16, FTW_PHYS);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::vector<std::string>> TsvRows(const std::string& tsv)
{
    std::vector<std::vector<std::string>> rows;
    for (size_t at = 0; at < tsv.size();) {
        size_t end = tsv.find('\n', at);
        if (end == std::string::npos)
            end = tsv.size();
        std::vector<std::string> cells;
        for (size_t c = at;;) {
            // The bound keeps a tab of a later line, or none at all (npos), from passing this
            // line's end. "a\tb\nc" gives {"a", "b"} and {"c"}; an empty line gives one empty
            // cell.
            const size_t tab = std::min(tsv.find('\t', c), end);
            cells.push_back(tsv.substr(c, tab - c));
            if (tab == end)
                break;
            c = tab + 1;
        }
        rows.push_back(cells);
        at = end + 1;
    }
    return rows;
}

}  // namespace cli
