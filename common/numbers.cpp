#include "numbers.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

std::optional<long> parseBoundedLong(const char* text, long min, long max) {
  if (text == nullptr || *text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < min || v > max) return std::nullopt;
  return v;
}
