#pragma once

// A buffered writer over a file descriptor that remembers its first error,
// so a tool can report a failed write (full disk, closed printer pipe)
// instead of exiting 0 over a lost document.

#include <cstddef>
#include <cstdint>
#include <string>

class OutBuffer {
 public:
  explicit OutBuffer(int fd) : fd_(fd) {}
  OutBuffer(const OutBuffer&) = delete;
  OutBuffer& operator=(const OutBuffer&) = delete;

  void write(const void* data, std::size_t n);
  void put(const std::string& s) { write(s.data(), s.size()); }
  /// Writes out what is buffered; false once any write has failed.
  bool flush();

  bool ok() const { return err_ == 0; }
  int error() const { return err_; }
  /// Bytes handed to this writer so far (buffered ones included).
  unsigned long long offset() const { return offset_; }

 private:
  bool writeAll(const std::uint8_t* p, std::size_t n);

  int fd_;
  int err_ = 0;
  unsigned long long offset_ = 0;
  std::size_t used_ = 0;
  std::uint8_t buf_[64 * 1024];
};
