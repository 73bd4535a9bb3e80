#include "run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "spool_paths.h"

RunLock::Result RunLock::take(int spoolDirFd, Clock& clock, long long budgetMs, long long stepMs) {
  release();
  // O_CLOEXEC: a started job must never carry the lock into its own run.
  int fd = ::openat(spoolDirFd, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Result::Error;
  long long start = clock.steadyMs();
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return Result::Taken;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      int saved = errno;
      ::close(fd);
      errno = saved;
      return Result::Error;
    }
    if (clock.steadyMs() - start >= budgetMs) break;
    clock.sleepMs(stepMs);
  }
  ::close(fd);
  return Result::Busy;
}

void RunLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}
