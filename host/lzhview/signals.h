// SIGINT, SIGTERM and SIGHUP.  The first one only records itself: the next
// progress call answers "stop", a blocked read or write returns early
// (the handlers do not restart system calls), the member being written is
// discarded and lzhview ends by raising the same signal again with its
// default action, so whoever started it sees the signal's exit status.
// Another signal before that ends the program at once, the default way,
// after removing the temporary file being written (the one thing lzhview
// would otherwise leave behind).
#ifndef LZHVIEW_SIGNALS_H
#define LZHVIEW_SIGNALS_H

#include <signal.h>

namespace lzhview {

// Installs the handlers; a signal that is ignored (as in a background job
// of a shell without job control) stays ignored.  SIGXFSZ is ignored, so
// that a write past the file size limit fails like any other.
void InstallInterruptHandler();
// A signal arrived.
bool Interrupted();
// When a signal arrived: raises it again with its default action (which
// ends the program).  Called last, after output is flushed.
void EndLikeTheSignal();

// The temporary file that a second signal removes: `name` relative to the
// directory `dirFd` (or AT_FDCWD).  Registered before the file is created
// and forgotten after it is renamed or removed, so that no moment leaves it
// unregistered; at most one at a time.
void RegisterTemporaryFile(int dirFd, const char* name);
void ForgetTemporaryFile();

// Holds a second signal back while it lives (one that comes meanwhile
// is handled when it ends), so that a file made under a name that may be
// someone else's is registered only once it is made, with no moment
// between.  Nothing is blocked (no system call): the handler records a
// second signal instead of acting on it, and a call it interrupts is
// made again (see MemberFile::WriteWhole).  One at a time.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

}  // namespace lzhview

#endif
