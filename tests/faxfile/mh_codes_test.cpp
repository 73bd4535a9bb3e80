/*
 * Checks the Modified Huffman lookup tables from buildCodeTables against the word list from
 * mhWordList. The table is indexed by code length and code value, and each slot's kinds bitmask
 * tells which colours or code classes its word belongs to. The tests walk every slot from kMinLen
 * to kMaxLen, read each listed word's bit string to find its slot, and check that the words each
 * colour's decoder can meet are prefix-free.
 */
#include "faxfile/mh_codes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace {

TEST(MhCodeTables, HoldsEveryStandardWordOnce) {
  const MhCodeTables& t = buildCodeTables();
  // The tables are built once, so a second call returns the same object.
  EXPECT_EQ(&t, &buildCodeTables());

  std::size_t n;
  const MhWord* words = mhWordList(&n);
  int slots = 0;
  for (int len = MhCodeTables::kMinLen; len <= MhCodeTables::kMaxLen; ++len)
    for (std::uint32_t v = 0; v < (1u << len); ++v)
      if (t.at(len, v).kinds) ++slots;
  // This counts slots, not words: a word of both colours fills only one slot.
  EXPECT_EQ(slots, 194);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t v = 0;
    int len = 0;
    // Reads the '0'/'1' string as a binary number, so "0000100" gives length 7 and value 4.
    for (const char* b = words[i].bits; *b; ++b, ++len) v = v * 2 + static_cast<std::uint32_t>(*b - '0');
    const codeEntry& e = t.at(len, v);
    EXPECT_TRUE(e.kinds & words[i].kinds) << words[i].bits;
  }
}

// Only two words belong to both colours; they carry the white run.
TEST(MhCodeTables, SharedWords) {
  const MhCodeTables& t = buildCodeTables();
  struct Case { int len; std::uint32_t value; int whiteRun; };
  for (const Case& c : {Case{7, 4, 23}, Case{8, 4, 45}}) {
    EXPECT_EQ(t.at(c.len, c.value).kinds, MH_WHITE_TERM | MH_BLACK_TERM);
    EXPECT_EQ(t.at(c.len, c.value).run, c.whiteRun);
  }
  int shared = 0;
  for (int len = MhCodeTables::kMinLen; len <= MhCodeTables::kMaxLen; ++len)
    for (std::uint32_t v = 0; v < (1u << len); ++v) {
      std::uint8_t k = t.at(len, v).kinds;
      bool white = k & (MH_WHITE_TERM | MH_WHITE_MAKEUP);
      bool black = k & (MH_BLACK_TERM | MH_BLACK_MAKEUP);
      if (white && black) ++shared;
    }
  EXPECT_EQ(shared, 2);
  EXPECT_EQ(t.at(12, 1).kinds, MH_EOL);
  EXPECT_EQ(t.at(1, 0).kinds, 0);
  EXPECT_EQ(t.at(14, 0).kinds, 0);
}

// The words a decoder of one colour may meet must be prefix-free, or a
// shorter word would hide a longer one.
TEST(MhCodeTables, EachColourIsPrefixFree) {
  std::size_t n;
  const MhWord* words = mhWordList(&n);
  for (std::uint8_t colour : {std::uint8_t(MH_WHITE_TERM | MH_WHITE_MAKEUP), std::uint8_t(MH_BLACK_TERM | MH_BLACK_MAKEUP)}) {
    std::map<std::string, int> set;
    for (std::size_t i = 0; i < n; ++i)
      if (words[i].kinds & (colour | MH_EXT_MAKEUP | MH_EOL)) set[words[i].bits] = words[i].run;
    // Terminating, makeup, extended makeup and EOL words of one colour; a repeated bit string
    // would collapse in the map and lower this count.
    EXPECT_EQ(set.size(), 64u + 27u + 13u + 1u);
    for (const auto& a : set)
      for (const auto& b : set) {
        if (a.first == b.first) continue;
        // No word of the set may begin with another, shorter one.
        EXPECT_NE(b.first.compare(0, a.first.size(), a.first), 0) << a.first << " " << b.first;
      }
  }
}

}  // namespace
