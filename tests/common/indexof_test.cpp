/*
 * Checks indexOfN and indexOf, which return the first start index of a pattern in a NUL-terminated
 * text, or -1 when there is none. They are tested against a table and against std::string::find on
 * random strings.
 */
#include "common/indexof.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// A positive limit restricts the start positions tried to those below it, while zero or a negative
// limit tries every start.
struct Case {
  const char* text;
  const char* pattern;
  int limit;
  int expected;
};

TEST(IndexOf, Table) {
  const Case cases[] = {
      {"STATUS: x", "STATUS", 0, 0},
      {"xxSTATUS", "STATUS", 0, 2},
      {"ST", "STATUS", 0, -1},
      {"abcabc", "bc", 0, 1},
      {"abcabc", "ca", 2, -1},  // start positions 0 and 1 only
      {"abcabc", "ca", 3, 2},   // a match may run past the limit
      {"abcabc", "ca", -1, 2},  // a negative limit tries every position
      {"abc", "c", 100, 2},
      {"abc", "abcd", 100, -1},
      {"", "a", 0, -1},
      {"abc", "", 0, -1},  // the empty pattern is never found
      {"", "", 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(indexOfN(c.text, c.pattern, c.limit), c.expected)
        << "text=\"" << c.text << "\" pattern=\"" << c.pattern << "\" limit=" << c.limit;
  }
  EXPECT_EQ(indexOf("xxSTATUS", "STATUS"), 2);
}

TEST(IndexOf, StopsAtFirstNul) {
  const char buf[] = "ab\0STATUS";
  EXPECT_EQ(indexOf(buf, "STATUS"), -1);
}

TEST(IndexOf, AgreesWithStringFind) {
  std::mt19937 rng(42);
  auto randomString = [&](int maxLen) {
    std::string s(rng() % (maxLen + 1), 'a');
    for (char& c : s) c = static_cast<char>('a' + rng() % 3);
    return s;
  };
  // Texts of up to 12 and patterns of up to 3 letters, over a three-letter alphabet, make matches
  // frequent. Limits run from -3 to 12, so zero and negative values are covered.
  for (int n = 0; n < 20000; ++n) {
    std::string text = randomString(12);
    std::string pattern = randomString(3);
    // The empty pattern is excluded because find reports it at 0, while indexOfN never finds it.
    if (pattern.empty()) pattern = "a";
    int limit = static_cast<int>(rng() % 16) - 3;
    std::size_t pos = text.find(pattern);
    int expected = (pos != std::string::npos && (limit <= 0 || static_cast<int>(pos) < limit)) ? static_cast<int>(pos) : -1;
    ASSERT_EQ(indexOfN(text.c_str(), pattern.c_str(), limit), expected) << text << " / " << pattern << " / " << limit;
  }
}

}  // namespace
