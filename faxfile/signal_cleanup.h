#pragma once

// Keeps a rewrite from leaving a half-made file behind when a signal ends
// the run: every signal whose default would end it (HUP, INT, TERM, USR1,
// ALRM, XCPU, the real-time ones, ...) is caught, and the handler removes
// the temporary file, or cuts an appended-to file back to its old size, and
// then lets the signal take its course. SIGXFSZ is ignored so that a file
// size limit shows up as a failed write. SIGKILL cannot be caught: what a
// kill leaves must already be safe for the readers.

#include <sys/types.h>

#include <csignal>

void installSignalCleanup();
/// Remove `path` (a temporary file of ours) if a signal arrives.
void cleanupRemoveOnSignal(const char* path);
/// Truncate `fd` to `size` if a signal arrives; -1 stops it.
void cleanupTruncateOnSignal(int fd, off_t size);
/// Forget everything registered: the work is done or already undone.
void cleanupClear();

/// Holds every signal that would end the run off for a step that must not be cut in two.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};
