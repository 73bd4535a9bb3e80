#pragma once

// Runs a program under test with the I/O fault shim (iofault.c) preloaded:
// its reads or writes of one file fail from a given offset on.

#include <string>

/// Environment words to put in front of a program on a shell command line;
/// `quotedPath` is already quoted for the shell, `call` is "read" or
/// "write". The address sanitizer, where the program carries it, is told
/// that the shim may come first in the library order.
inline std::string ioFaultEnv(const std::string& quotedPath, const std::string& call, long long after) {
  return "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 VL_IOFAULT_PATH=" + quotedPath +
         " VL_IOFAULT_CALL=" + call + " VL_IOFAULT_AFTER=" + std::to_string(after) + " LD_PRELOAD='" VL_IOFAULT "' ";
}
