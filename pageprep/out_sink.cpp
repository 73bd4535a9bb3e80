/*
 * Buffers up to 64 KiB and writes it out with writeFully. After the first failure, drain writes
 * nothing more and keeps that errno, which flush and error() report.
 */
#include "out_sink.h"

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>

#include "common/full_io.h"

void OutSink::drain(const char* p, std::size_t n) {
  if (error_ == 0 && !writeFully(fd_, p, n)) error_ = errno;
}

void OutSink::put(std::string_view s) {
  if (buf_.size() + s.size() > kBufSize) {
    drain(buf_.data(), buf_.size());
    buf_.clear();
    // A string as large as the buffer goes straight to the fd, after what was buffered, so the
    // order stays.
    if (s.size() >= kBufSize) {
      drain(s.data(), s.size());
      return;
    }
  }
  buf_.append(s.data(), s.size());
}

void OutSink::put(char c) {
  if (buf_.size() + 1 > kBufSize) {
    drain(buf_.data(), buf_.size());
    buf_.clear();
  }
  buf_.push_back(c);
}

void OutSink::putInt(long long v) {
  char tmp[24];
  auto res = std::to_chars(tmp, tmp + sizeof tmp, v);
  put(std::string_view(tmp, static_cast<std::size_t>(res.ptr - tmp)));
}

void OutSink::putf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  // This call only measures; the copy made above is used for the real formatting. When n is zero
  // or negative, nothing is written.
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    std::string text(static_cast<std::size_t>(n), '\0');
    // The extra byte takes the terminating NUL that vsnprintf writes.
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    put(text);
  }
  va_end(again);
}

bool OutSink::flush() {
  if (!buf_.empty()) {
    drain(buf_.data(), buf_.size());
    buf_.clear();
  }
  return error_ == 0;
}
