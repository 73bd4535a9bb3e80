#pragma once

#include "common/job_status.h"

// The run lock that serialises runs of vlspool: flock(2) on the permanent
// file <spool>/lock. The kernel drops the lock when its holder ends, however
// it ends, so a run that gives up never has to remove the file, and a lock
// held by a live run is never taken from it.

class RunLock {
 public:
  RunLock() = default;
  ~RunLock() { release(); }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  enum class Result { Taken, Busy, Error };
  /// Waits up to `budgetMs` (the spooler's wait). The wait sleeps in
  /// the kernel, so a released lock goes at once to a run already waiting.
  /// Error (errno set) when the lock file cannot be opened.
  Result take(int spoolDirFd, long long budgetMs = kSpoolRunLockWaitSecs * 1000LL);
  void release();

 private:
  int fd_ = -1;
};
