#pragma once

// Buffered writer over a file descriptor that remembers the first write
// failure, so a tool can tell a full disk or a closed pipe from success.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class OutSink {
 public:
  explicit OutSink(int fd) : fd_(fd) { buf_.reserve(kBufSize); }
  ~OutSink() { flush(); }
  OutSink(const OutSink&) = delete;
  OutSink& operator=(const OutSink&) = delete;

  void put(std::string_view s);
  void put(char c);
  void putInt(long long v);
  /// The text printf makes of `format` and the arguments.
  void putf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  /// Writes out what is buffered. False when any write so far has failed.
  bool flush();
  int error() const { return error_; }

 private:
  static constexpr std::size_t kBufSize = 1 << 16;
  void drain(const char* p, std::size_t n);

  int fd_;
  std::string buf_;
  int error_ = 0;
};
