#pragma once

// Sequential walk over the pages of a fax data file: header, then the
// page's data streamed in bounded chunks, then the next header. data_len is
// untrusted input (up to 4 GiB), so nothing is ever allocated by it.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "fax_header.h"

class FaxPageReader {
 public:
  explicit FaxPageReader(int fd) : fd_(fd) {}

  /// Skips what is left of the current page and reads the next header.
  /// False at the end of the document (no whole header left) or on a read
  /// error (error() then tells which).
  bool nextPage(tFaxHdr& hdr);

  /// Reads up to `n` bytes of the current page's data; 0 at the end of the
  /// page's data or of the file, -1 on a read error.
  ssize_t readData(std::uint8_t* buf, std::size_t n);

  /// File offset of the current page's header.
  long long headerOffset() const { return headerOffset_; }
  /// errno of the first read that failed, 0 while none has: a failing disk
  /// is no end of the document.
  int error() const { return error_; }

 private:
  bool skipRemaining();

  int fd_;
  long long offset_ = 0;  // our own count, so pipes work as well as files
  long long headerOffset_ = -1;
  std::uint64_t remaining_ = 0;
  int error_ = 0;
};
