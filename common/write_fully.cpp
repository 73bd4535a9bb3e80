/*
 * Writes a buffer completely: interrupted writes are retried, short ones continue, and a zero-byte
 * write fails as EIO.
 */
#include "common/write_fully.h"

#include <unistd.h>

#include <cerrno>

bool writeFully(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}
