// Timing and peak memory of whole processes, and the clock, summary and
// file writing the benchmark's tables share.
#ifndef BENCH_PROCESSES_H
#define BENCH_PROCESSES_H

#include <stdint.h>

#include <string>
#include <vector>

namespace bench {

// Seconds on the monotonic clock.
double Now();

struct Timing {
    double best = 0;
    double median = 0;
};

// The best and the median of `seconds` (at least one).
Timing Summarise(std::vector<double> seconds);

struct ProcessResult {
    Timing time;
    bool ok = false;
};

struct ProcessMemory {
    long peakKiB = -1;   // VmHWM: the peak resident set of the program itself
    long anonKiB = -1;   // RssAnon at exit: heap, stack and other private memory
    long fileKiB = -1;   // RssFile at exit: the program, its libraries, mapped files
};

// Runs args once with standard output to /dev/null: the wall time from
// spawn to exit, negative when it could not start or did not exit with 0.
double RunProcessOnce(const std::vector<std::string>& args);

// Each command in `commands` run `runs` times, one run of each in turn, so
// that whatever else the machine does meets them alike.
std::vector<ProcessResult> TimeProcessesInTurn(const std::vector<std::vector<std::string>>& commands, int runs);

ProcessResult TimeProcess(const std::vector<std::string>& args, int runs);

// Writes `bytes` to a new file at `path`; false when that fails.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Runs args once under ptrace and reads /proc/PID/status when the program
// is about to exit.
ProcessMemory MeasureMemory(const std::vector<std::string>& args);

}  // namespace bench

#endif
