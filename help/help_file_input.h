#pragma once

// Bounded reading of a help file. Every count, length and offset in a help
// file comes from outside the system, so each read is checked against the
// size of the file: a read past the end yields zeros and sets a sticky
// failure flag, and nothing is ever allocated by a count that the rest of
// the file cannot hold.

#include <cstdint>
#include <cstdio>
#include <string>

class HelpFileInput {
 public:
  /// Reads through `file` (not owned), whose size is `size` bytes.
  HelpFileInput(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}

  /// Moves to `offset` from the start; fails when it lies past the end.
  bool Seek(std::uint64_t offset);
  /// Little-endian u32; 0 and failure when fewer than four bytes are left.
  std::uint32_t ReadU32();
  /// Exactly `n` bytes into `dst`, or failure (nothing partial counts).
  bool ReadBytes(void* dst, std::size_t n);
  /// A u32 byte count and that many bytes; failure when the count exceeds
  /// what is left of the file.
  bool ReadString(std::string& out);

  /// Bytes between the current position and the end of the file.
  std::uint64_t Remaining() const { return pos_ <= size_ ? size_ - pos_ : 0; }
  std::uint64_t Position() const { return pos_; }
  bool Failed() const { return failed_; }
  void ClearFailure() { failed_ = false; }

 private:
  std::FILE* file_;
  std::uint64_t size_;
  std::uint64_t pos_ = 0;
  bool failed_ = false;
};
