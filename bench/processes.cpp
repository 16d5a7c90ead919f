// Timing and peak memory of whole processes (see processes.h).
#include "processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace bench {

double Now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

Timing Summarise(std::vector<double> seconds)
{
    // The vector is a by-value copy, so sorting it leaves the caller's run order alone.
    std::sort(seconds.begin(), seconds.end());
    // With an even count this takes the upper of the two middle values: 5 runs give index 2, the
    // true middle, and 4 runs also give index 2, the third smallest.
    return Timing{seconds.front(), seconds[seconds.size() / 2]};
}

double RunProcessOnce(const std::vector<std::string>& args)
{
    // The pointers borrow the strings in args, which must stay alive until the spawn; the list has
    // to end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // posix_spawn, not fork: the benchmark's own large memory is not
    // copied, so the time is the child's.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    double t0 = Now();
    pid_t pid = 0;
    // There is no PATH search here, so args[0] must be a path to the program.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = Now() - t0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

std::vector<ProcessResult> TimeProcessesInTurn(const std::vector<std::vector<std::string>>& commands, int runs)
{
    std::vector<ProcessResult> results(commands.size());
    std::vector<std::vector<double>> seconds(commands.size());
    for (ProcessResult& r : results)
        r.ok = true;
    for (int run = 0; run < runs; ++run) {
        for (size_t c = 0; c < commands.size(); ++c) {
            double t = RunProcessOnce(commands[c]);
            // One failed run clears ok for good; later successes do not restore it.
            results[c].ok = results[c].ok && t >= 0;
            // A failed run's -1 goes into the summary too and sorts to the front, so time means
            // something only when ok is true.
            seconds[c].push_back(t);
        }
    }
    for (size_t c = 0; c < commands.size(); ++c)
        results[c].time = Summarise(seconds[c]);
    return results;
}

ProcessResult TimeProcess(const std::vector<std::string>& args, int runs)
{
    return TimeProcessesInTurn({args}, runs)[0];
}

namespace {

// Returns the number after the field's label, or -1 when the label is absent, as in an empty text.
// atol skips the blanks and stops at the unit: "VmHWM:   5120 kB" gives 5120.
long StatusKiB(const std::string& status, const char* field)
{
    size_t at = status.find(field);
    return at == std::string::npos ? -1 : atol(status.c_str() + at + strlen(field));
}

}  // namespace

// Runs args once under ptrace and reads /proc/PID/status when the program
// is about to exit.  The kernel's rusage peak is no use here: it also
// counts the spawning process's memory carried across exec.
ProcessMemory MeasureMemory(const std::vector<std::string>& args)
{
    ProcessMemory m;
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return m;
    if (pid == 0) {
        // Makes the parent the tracer, so a successful execv stops the child with SIGTRAP before
        // the new program runs.
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);   // stopped at exec
    // If execv failed, the child has exited with 127 instead of stopping, and the fields keep
    // their -1.
    if (!WIFSTOPPED(status))
        return m;
    // The option must be set while the child is stopped here, before it can run to its end.
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    for (;;) {
        waitpid(pid, &status, 0);
        if (!WIFSTOPPED(status))
            break;
        // An exit event carries its number above the signal: 5 | (6 << 8) = 0x605. The child is
        // then stopped with its memory still mapped, so its status file can still be read.
        if ((status >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            std::string text;
            if (FILE* f = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r")) {
                char buf[4096];
                size_t n = fread(buf, 1, sizeof buf - 1, f);
                text.assign(buf, n);
                fclose(f);
            }
            m.peakKiB = StatusKiB(text, "VmHWM:");
            m.anonKiB = StatusKiB(text, "RssAnon:");
            m.fileKiB = StatusKiB(text, "RssFile:");
            ptrace(PTRACE_CONT, pid, nullptr, nullptr);
            continue;
        }
        // Pass any other signal on.
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(WSTOPSIG(status))));
    }
    return m;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; it also flushes
    // buffered bytes, so a full disk may show only here.
    return fclose(f) == 0 && ok;
}

}  // namespace bench
