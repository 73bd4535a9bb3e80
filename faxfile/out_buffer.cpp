#include "out_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

bool OutBuffer::writeAll(const std::uint8_t* p, std::size_t n) {
  while (n > 0 && err_ == 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      err_ = w < 0 ? errno : EIO;
      break;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return err_ == 0;
}

void OutBuffer::write(const void* data, std::size_t n) {
  offset_ += n;
  if (err_ != 0) return;
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (used_ + n > sizeof buf_) {
    if (!writeAll(buf_, used_)) return;
    used_ = 0;
    if (n >= sizeof buf_) {
      writeAll(p, n);
      return;
    }
  }
  std::memcpy(buf_ + used_, p, n);
  used_ += n;
}

bool OutBuffer::flush() {
  if (used_ > 0 && err_ == 0) writeAll(buf_, used_);
  used_ = 0;
  return err_ == 0;
}
