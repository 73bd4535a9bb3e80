/*
 * Formats printf-style text into a zString in two passes: it measures the output first, then
 * writes it into a buffer of exactly that size.
 */
#include "winframe/zstring.h"

#include <cstdio>
#include <vector>

zString zString::format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  zString s = vformat(fmt, ap);
  va_end(ap);
  return s;
}

zString zString::vformat(const char* fmt, va_list ap) {
  // The sizing pass consumes a va_list, so it runs on a copy and leaves ap intact for the second
  // pass.
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  // Empty output and an encoding error (negative n) both give an empty string.
  if (n <= 0) return zString();
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), fmt, ap);
  return zString(buf.data(), static_cast<size_type>(n));
}
