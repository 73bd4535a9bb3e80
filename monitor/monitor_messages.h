#pragma once

// txwatch's texts on its error stream, byte for byte.

namespace msg {
inline constexpr const char* kCantMonitor = "ERROR: Can't monitor fax transmission! (%s)\n";
inline constexpr const char* kErrno = "ERROR: errno = %d\n";
}  // namespace msg
