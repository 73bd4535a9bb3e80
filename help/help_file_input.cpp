/*
 * Wraps a FILE with a position and a sticky failure flag; each read is checked against the file
 * size before any fread, and after one failure every call fails until ClearFailure.
 */
#include "help/help_file_input.h"

#include <climits>

bool HelpFileInput::Seek(std::uint64_t offset) {
  if (failed_) return false;
  // fseek takes a long, so an offset above LONG_MAX is refused rather than truncated.
  if (offset > size_ || offset > static_cast<std::uint64_t>(LONG_MAX) ||
      std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
    failed_ = true;
    return false;
  }
  pos_ = offset;
  return true;
}

bool HelpFileInput::ReadBytes(void* dst, std::size_t n) {
  if (failed_ || n > Remaining()) {
    failed_ = true;
    return false;
  }
  if (n == 0) return true;
  std::size_t got = std::fread(dst, 1, n, file_);
  pos_ += got;
  if (got != n) {
    failed_ = true;  // the file shrank under us, or a read error
    return false;
  }
  return true;
}

std::uint32_t HelpFileInput::ReadU32() {
  unsigned char b[4];
  if (!ReadBytes(b, 4)) return 0;
  // Example: bytes 01 02 00 00 give 0x0201, that is 513.
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

bool HelpFileInput::ReadString(std::string& out) {
  out.clear();
  std::uint32_t count = ReadU32();
  // The count is checked against Remaining before the resize, so a huge count fails with `out`
  // still empty instead of allocating.
  if (failed_ || count > Remaining()) {
    failed_ = true;
    return false;
  }
  out.resize(count);
  return ReadBytes(out.data(), count);
}
