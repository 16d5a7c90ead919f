#include "signals.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

namespace lzhview {
namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t firstSignal = 0;

// The registered temporary file.  The handler reads the fields only while
// `temporarySet` is 1; they are written before it becomes 1 and not
// changed until it is 0 again.
volatile sig_atomic_t temporarySet = 0;
int temporaryDir = AT_FDCWD;
char temporaryName[PATH_MAX];

// While a SignalsHeld lives: a later signal is only recorded, and ends
// the program when it goes.
volatile sig_atomic_t holding = 0;
volatile sig_atomic_t heldSignal = 0;

void RemoveTemporaryFile()
{
    if (temporarySet != 0)
        unlinkat(temporaryDir, temporaryName, 0);
}

// Removes the temporary file and raises `signo` with its default action.
void EndWith(int signo)
{
    RemoveTemporaryFile();
    signal(signo, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signo);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signo);
}

// The first signal is recorded; a later one removes the temporary file and
// is raised again with its default action (or, while the signals are
// held, when they are let go).  The handler runs with all three signals
// blocked, so the raised one takes effect when it returns.
void OnSignal(int signo)
{
    if (firstSignal == 0) {
        firstSignal = signo;
        return;
    }
    if (holding != 0) {
        heldSignal = signo;
        return;
    }
    RemoveTemporaryFile();
    signal(signo, SIG_DFL);
    raise(signo);
}

}  // namespace

void InstallInterruptHandler()
{
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals)
        sigaddset(&sa.sa_mask, s);
    sa.sa_flags = 0;   // no SA_RESTART: a blocked read or write returns
    for (int s : kSignals) {
        struct sigaction old;
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(s, &sa, nullptr);
    }
    // A write past the file size limit (ulimit -f) fails with EFBIG and
    // the member fails, instead of the signal ending the program with its
    // temporary file left behind.
    signal(SIGXFSZ, SIG_IGN);
}

bool Interrupted()
{
    return firstSignal != 0;
}

void EndLikeTheSignal()
{
    int signo = firstSignal;
    if (signo != 0)
        EndWith(signo);
}

void RegisterTemporaryFile(int dirFd, const char* name)
{
    temporarySet = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temporaryDir = dirFd;
    // Only the name's bytes: strncpy would fill the rest of the buffer.
    const size_t length = strnlen(name, sizeof temporaryName - 1);
    memcpy(temporaryName, name, length);
    temporaryName[length] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temporarySet = 1;
}

void ForgetTemporaryFile()
{
    temporarySet = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

SignalsHeld::SignalsHeld()
{
    heldSignal = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    holding = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

SignalsHeld::~SignalsHeld()
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    holding = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // One that came meanwhile is handled now; one after this point is
    // handled by the handler itself.
    if (heldSignal != 0)
        EndWith(heldSignal);
}

}  // namespace lzhview
