/*
 * Reads 64 KiB blocks and hands out pieces, each ending after a line feed or at maxChars
 * characters, whichever comes first. End of input and the first read error both stop all later
 * reads.
 */
#include "piece_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

bool PieceReader::fill() {
  // Once the end or an error has been seen, read is never called again.
  if (eof_ || error_ != 0) return false;
  for (;;) {
    ssize_t n = ::read(fd_, buf_.data(), buf_.size());
    if (n > 0) {
      pos_ = 0;
      end_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    // A read interrupted by a signal is tried again.
    if (errno == EINTR) continue;
    error_ = errno;
    return false;
  }
}

bool PieceReader::readAhead() {
  if (pos_ == end_) fill();
  return error_ == 0;
}

bool PieceReader::next(std::size_t maxChars, std::string& piece) {
  piece.clear();
  while (piece.size() < maxChars) {
    assert(pos_ <= end_);
    if (pos_ == end_ && !fill()) break;
    // A piece may run across blocks: copying stops at the first line feed within the part still
    // wanted.
    std::size_t want = std::min(maxChars - piece.size(), end_ - pos_);
    const char* start = buf_.data() + pos_;
    const void* lf = std::memchr(start, '\n', want);
    std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1 : want;
    piece.append(start, take);
    pos_ += take;
    if (lf) break;
  }
  // An empty piece means the end or an error, and so does maxChars of zero.
  return !piece.empty();
}
