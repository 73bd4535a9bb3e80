#include "fax_page_reader.h"

#include <unistd.h>

#include <cassert>
#include <cerrno>

bool FaxPageReader::skipRemaining() {
  if (remaining_ == 0) return true;
  off_t target = static_cast<off_t>(offset_ + static_cast<long long>(remaining_));
  if (::lseek(fd_, target, SEEK_SET) == target) {
    offset_ = target;
    remaining_ = 0;
    return true;
  }
  // Not seekable: read and drop.
  std::uint8_t sink[8192];
  while (remaining_ > 0) {
    ssize_t n = readData(sink, sizeof sink);
    if (n <= 0) return n == 0;
  }
  return true;
}

bool FaxPageReader::nextPage(tFaxHdr& hdr) {
  if (!skipRemaining()) return false;
  assert(remaining_ == 0);  // a skip succeeds only at the end of the page's data
  headerOffset_ = offset_;
  if (!readFaxHdr(fd_, hdr)) {
    if (errno != 0 && error_ == 0) error_ = errno;
    return false;
  }
  offset_ += static_cast<long long>(kFaxHdrSize);
  remaining_ = hdr.data_len();
  return true;
}

ssize_t FaxPageReader::readData(std::uint8_t* buf, std::size_t n) {
  if (remaining_ == 0) return 0;
  if (n > remaining_) n = static_cast<std::size_t>(remaining_);
  for (;;) {
    ssize_t got = ::read(fd_, buf, n);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (error_ == 0) error_ = errno;
      return -1;
    }
    if (got == 0) {
      remaining_ = 0;
      return 0;
    }
    // read(2) returns at most the n asked for, and n is within remaining_.
    assert(static_cast<std::uint64_t>(got) <= remaining_);
    offset_ += got;
    remaining_ -= static_cast<std::uint64_t>(got);
    return got;
  }
}
