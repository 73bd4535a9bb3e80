/*
 * Opens a status file read-only without blocking, accepts only regular files, and keeps errno
 * across the closes.
 */
#include "monitor/status_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

std::FILE* openStatusFile(const char* path, struct stat* st) {
  *st = {};
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    // st was zeroed first, so a failed fstat leaves mode 0 and gives EINVAL.
    int why = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = why;
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, "r");
  if (f == nullptr) {
    int why = errno;
    ::close(fd);
    errno = why;
  }
  return f;
}
