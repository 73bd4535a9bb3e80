#pragma once

// The resident size of this process, for the benchmarks' memory figures.

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A size in KiB from /proc/self/status: "VmHWM" (the peak resident size
// since the last reset) or "VmRSS".
inline long statusKib(const char* key) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  char line[256];
  long kib = 0;
  const std::size_t n = std::strlen(key);
  while (f && std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
      kib = std::atol(line + n + 1);
      break;
    }
  if (f) std::fclose(f);
  return kib;
}
// Gives freed heap back to the system first, so that the next peak counts
// only what is allocated from now on.
inline void resetPeak() {
  malloc_trim(0);
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (f) {
    std::fputs("5", f);
    std::fclose(f);
  }
}
