/*
 * Collects writes in buf_ and passes them to writeFully; the first failure's errno sticks in err_,
 * and later writes are then dropped.
 */
#include "out_buffer.h"

#include <cerrno>
#include <cstring>

#include "common/full_io.h"

bool OutBuffer::writeAll(const std::uint8_t* p, std::size_t n) {
  if (err_ == 0 && !writeFully(fd_, p, n)) err_ = errno;
  return err_ == 0;
}

void OutBuffer::write(const void* data, std::size_t n) {
  // Counted before the error check, so offset_ includes bytes dropped after a failure.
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
