/*
 * Takes the spooler's run lock within a time budget. A nonblocking flock is tried first. While
 * time is left, a blocking flock waits under a one-shot real timer whose signal only interrupts
 * the wait. The descriptor stays in fd_ until release or destruction.
 */
#include "run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "spool_paths.h"

namespace {

void onAlarm(int) {}  // only interrupts the wait

long long steadyMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

/// A blocking flock that a timer interrupts after `ms`.
bool lockWithin(int fd, long long ms) {
  struct sigaction sa {}, old {};
  sa.sa_handler = onAlarm;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: the timer must end the wait
  sigaction(SIGALRM, &sa, &old);
  itimerval timer{}, off{};
  timer.it_value.tv_sec = static_cast<time_t>(ms / 1000);
  timer.it_value.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  // Afterwards the timer is disarmed and the old SIGALRM handler restored, with errno kept from
  // the flock.
  setitimer(ITIMER_REAL, &timer, nullptr);
  bool taken = ::flock(fd, LOCK_EX) == 0;
  int saved = errno;
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  errno = saved;
  return taken;
}

}  // namespace

RunLock::Result RunLock::take(int spoolDirFd, long long budgetMs) {
  release();
  // O_CLOEXEC: a started job must never carry the lock into its own run.
  int fd = ::openat(spoolDirFd, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Result::Error;
  long long deadline = steadyMs() + budgetMs;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    long long left = deadline - steadyMs();
    // An EINTR from the timer loops back to one more nonblocking try, which with no time left
    // gives Busy. For example, with a budget of 3000 ms and the lock held throughout, the run
    // waits about 3 s and then returns Busy.
    if ((errno != EWOULDBLOCK && errno != EINTR) || left <= 0) {
      int saved = errno;
      ::close(fd);
      errno = saved;
      return errno == EWOULDBLOCK || errno == EINTR ? Result::Busy : Result::Error;
    }
    if (lockWithin(fd, left)) break;
    if (errno != EINTR) {
      int saved = errno;
      ::close(fd);
      errno = saved;
      return Result::Error;
    }
  }
  fd_ = fd;
  return Result::Taken;
}

void RunLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}
