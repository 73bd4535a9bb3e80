/*
 * Takes and gives back the exclusive flock shared by the fax file tools.
 */
#include "file_lock.h"

#include <sys/file.h>

#include <cerrno>

void lockFaxFile(int fd) {
  // A wait cut short by a signal is retried; any other failure returns with the file unlocked.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

void unlockFaxFile(int fd) { ::flock(fd, LOCK_UN); }
