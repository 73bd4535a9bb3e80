#pragma once

// The run lock that serialises runs of vlspool: flock(2) on the permanent
// file <spool>/lock. The kernel drops the lock when its holder ends, however
// it ends, so a run that gives up never has to remove the file, and a lock
// held by a live run is never taken from it.

#include "clock.h"

class RunLock {
 public:
  RunLock() = default;
  ~RunLock() { release(); }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  enum class Result { Taken, Busy, Error };
  /// Tries for `budgetMs` (the spooler's ten seconds), polling every `stepMs`.
  /// Error (errno set) when the lock file cannot be opened.
  Result take(int spoolDirFd, Clock& clock, long long budgetMs = 10000, long long stepMs = 20);
  void release();

 private:
  int fd_ = -1;
};
