#pragma once

#include <cstdarg>
#include <string>

// The framework's text holder: a std::string that also converts to a
// NUL-terminated C string, as the windows and resources pass texts around.
class zString : public std::string {
 public:
  zString() = default;
  zString(const char* s) : std::string(s ? s : "") {}
  zString(const std::string& s) : std::string(s) {}
  zString(const char* s, size_type n) : std::string(s, n) {}

  explicit operator const char*() const { return c_str(); }

  /// printf-style formatting into a new string.
  static zString format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
  static zString vformat(const char* fmt, va_list ap);
};
