#pragma once

// bitswap: rewrites a fax data file in place for a consumer that wants the
// page data in the other bit order, with data link escapes doubled, pages
// renumbered, the resolution set, or the page headers stripped.

#include <cstddef>
#include <cstdint>
#include <string>

#include "faxfile/out_buffer.h"

struct BitswapOptions {
  bool force = false;      // F: convert every page, whatever its flag
  bool cover = false;      // c: pages are numbered from 0
  bool fine = false;       // f: resolution 1, else 0
  bool stripHeaders = false;  // h
  bool noAction = false;   // n: read and check only
  bool quote = true;       // doubling of 0x10 bytes; q turns it off
  std::string path;
};

/// Options are the words that begin with "-" (only their second character
/// counts); the first other word is the path. False when there is no path.
bool parseBitswapArgs(int argc, const char* const* argv, BitswapOptions& opt);

/// Each of the `n` bytes of `in` bit-reversed into `out`.
void reverseBits(const std::uint8_t* in, std::size_t n, std::uint8_t* out);

/// Writes `n` bytes, each 0x10 twice when `quote`; returns the bytes written.
std::size_t writeQuoted(OutBuffer& out, const std::uint8_t* data, std::size_t n, bool quote);

/// The whole run; returns the exit status.
int bitswapMain(int argc, const char* const* argv);
