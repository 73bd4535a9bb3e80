#include "signal_cleanup.h"

#include <unistd.h>

#include <cstring>

namespace {

// Signals whose default action is to stop, continue or do nothing: the run
// goes on after them, so there is nothing to clean up. SIGXFSZ is ignored
// (a file size limit shows up as a failed write); SIGKILL and SIGSTOP
// cannot be caught.
bool endsTheRun(int sig) {
  switch (sig) {
    case SIGKILL: case SIGSTOP: case SIGXFSZ:
    case SIGCHLD: case SIGCONT: case SIGTSTP: case SIGTTIN: case SIGTTOU:
    case SIGURG: case SIGWINCH:
      return false;
    default:
      return true;
  }
}

// Only async-signal-safe state: a fixed buffer and plain integers.
char gRemovePath[4096];
volatile sig_atomic_t gRemoveSet = 0;
volatile sig_atomic_t gTruncFd = -1;
off_t gTruncSize = 0;

void onSignal(int sig) {
  if (gRemoveSet) ::unlink(gRemovePath);
  if (gTruncFd >= 0) {
    if (::ftruncate(gTruncFd, gTruncSize) == 0) ::fsync(gTruncFd);
  }
  std::signal(sig, SIG_DFL);
  ::raise(sig);
}

sigset_t handledSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s = 1; s < NSIG; ++s)
    if (endsTheRun(s)) sigaddset(&set, s);
  return set;
}

}  // namespace

void installSignalCleanup() {
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onSignal;
  sa.sa_mask = handledSet();
  for (int s = 1; s < NSIG; ++s) {
    if (!endsTheRun(s)) continue;
    struct sigaction old;
    // Only a signal left to its default is taken over: one the caller
    // ignores (nohup) would not have ended the run, and one a runtime
    // already handles (a sanitizer's crash report) stays its own. Numbers
    // the system keeps for itself are refused here.
    if (::sigaction(s, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL)
      continue;
    ::sigaction(s, &sa, nullptr);
  }
}

void cleanupRemoveOnSignal(const char* path) {
  SignalBlock block;
  std::strncpy(gRemovePath, path, sizeof gRemovePath - 1);
  gRemovePath[sizeof gRemovePath - 1] = '\0';
  gRemoveSet = 1;
}

void cleanupTruncateOnSignal(int fd, off_t size) {
  SignalBlock block;
  gTruncSize = size;
  gTruncFd = fd;
}

void cleanupClear() {
  SignalBlock block;
  gRemoveSet = 0;
  gTruncFd = -1;
}

SignalBlock::SignalBlock() {
  sigset_t set = handledSet();
  ::sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalBlock::~SignalBlock() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
