#pragma once

// Code tables of the one-dimensional Modified Huffman code (ITU-T T.4):
// terminating, make-up and extended make-up code words of both colours and
// the end-of-line word. A table per code length, indexed by the value of the
// code word read most significant bit first (the first bit read is highest).

#include <array>
#include <cstddef>
#include <cstdint>

// Kind flags of a code word; an entry with no flags is no code word.
inline constexpr std::uint8_t MH_WHITE_TERM = 1;
inline constexpr std::uint8_t MH_WHITE_MAKEUP = 2;
inline constexpr std::uint8_t MH_BLACK_TERM = 4;
inline constexpr std::uint8_t MH_BLACK_MAKEUP = 8;
inline constexpr std::uint8_t MH_EXT_MAKEUP = 16;
inline constexpr std::uint8_t MH_EOL = 32;

struct codeEntry {
  std::int32_t run = 0;
  std::uint8_t kinds = 0;
};

/// One code word as the standard lists it: its bits, first bit first.
struct MhWord {
  const char* bits;
  std::int32_t run;
  std::uint8_t kinds;
};

/// Every code word of the standard's lists, each colour listed in full
/// (the two words shared by white and black appear twice).
const MhWord* mhWordList(std::size_t* count);

class MhCodeTables {
 public:
  static constexpr int kMinLen = 2;
  static constexpr int kMaxLen = 13;

  /// The entry at [len][value]; values outside the table are no code word.
  const codeEntry& at(int len, std::uint32_t value) const {
    if (len < kMinLen || len > kMaxLen || value >= (1u << len)) return none_;
    return slots_[(1u << len) + value];
  }

 private:
  friend const MhCodeTables& buildCodeTables();
  MhCodeTables();

  // Table of length L occupies slots [2^L, 2^(L+1)).
  std::array<codeEntry, (1u << (kMaxLen + 1))> slots_{};
  codeEntry none_{};
};

/// The tables, built on first use; later calls return the same tables.
const MhCodeTables& buildCodeTables();
