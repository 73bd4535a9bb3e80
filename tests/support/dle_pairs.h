#pragma once

// The reverse of the sender's escape doubling, for tests that check doubled
// page data against an independent decoder. The system never undoubles:
// the modem does, on the far side of the line.

#include <cstddef>
#include <cstdint>

#include "common/fax_header.h"

/// Each pair of `dle` bytes in buf[0..len) becomes one, in place. A lone
/// `dle` at the end is kept and reported through `pendingDle`, so a caller
/// reading in chunks can join it with the next chunk. Returns the new length.
inline std::size_t undoubleDle(std::uint8_t* buf, std::size_t len, bool& pendingDle, std::uint8_t dle = kFaxDle) {
  std::size_t o = 0;
  for (std::size_t i = 0; i < len; ++i) {
    if (buf[i] == dle) {
      if (pendingDle) {
        pendingDle = false;  // second of a pair: the first was already written
        continue;
      }
      pendingDle = true;
      buf[o++] = dle;
      continue;
    }
    pendingDle = false;
    buf[o++] = buf[i];
  }
  return o;
}
