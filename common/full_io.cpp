#include "common/full_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// `put(p, n, done)` writes some of the n bytes at p, the `done` before them
// already written, and returns what write(2) would.
template <typename Put>
bool putFully(const void* data, std::size_t n, Put put) {
  const char* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < n) {
    ssize_t w = put(p + done, n - done, done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// `get(p, n, got)` reads up to n bytes into p, the `got` before them
// already read, and returns what read(2) would.
template <typename Get>
std::size_t getFully(void* data, std::size_t n, Get get) {
  char* p = static_cast<char*>(data);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = get(p + got, n - got, got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    if (r == 0) {
      errno = 0;
      break;
    }
    got += static_cast<std::size_t>(r);
  }
  return got;
}

}  // namespace

std::size_t readFully(int fd, void* data, std::size_t n) {
  return getFully(data, n, [fd](char* p, std::size_t left, std::size_t) { return ::read(fd, p, left); });
}

std::size_t readFullyAt(int fd, void* data, std::size_t n, off_t at) {
  return getFully(data, n, [fd, at](char* p, std::size_t left, std::size_t got) {
    return ::pread(fd, p, left, at + static_cast<off_t>(got));
  });
}

bool writeFully(int fd, const void* data, std::size_t n) {
  return putFully(data, n, [fd](const char* p, std::size_t left, std::size_t) { return ::write(fd, p, left); });
}

bool writeFullyAt(int fd, const void* data, std::size_t n, off_t at) {
  return putFully(data, n, [fd, at](const char* p, std::size_t left, std::size_t done) {
    return ::pwrite(fd, p, left, at + static_cast<off_t>(done));
  });
}

bool readHead(int fd, std::size_t max, std::string& out) {
  char buf[65536];
  while (out.size() < max) {
    ssize_t n = ::read(fd, buf, std::min(sizeof buf, max - out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}
