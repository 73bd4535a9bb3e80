#pragma once

// Reads a stream in pieces the way fgets does into a fixed buffer: each
// piece ends after a line feed or after a given number of characters,
// whichever comes first. Unlike fgets it keeps NUL bytes, and pieces may
// be of any size, since each tool judges its own piece length.

#include <cstddef>
#include <string>
#include <vector>

class PieceReader {
 public:
  explicit PieceReader(int fd) : fd_(fd), buf_(1 << 16) {}

  /// Next piece of at most `maxChars` characters (line feed included) into
  /// `piece`. False at the end of the input (nothing left) or on a read error.
  bool next(std::size_t maxChars, std::string& piece);

  /// Reads the first block ahead (when nothing is buffered yet), so that an
  /// input that opens but cannot be read (a directory, an I/O error) is
  /// known before anything is written. False on a read error.
  bool readAhead();

  /// A read failed; errno of the failure in error().
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }

 private:
  bool fill();

  int fd_;
  std::vector<char> buf_;
  std::size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
  int error_ = 0;
};
