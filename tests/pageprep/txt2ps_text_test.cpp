/*
 * Checks two text helpers against tables of cases. expandLine turns tabs into blanks up to the
 * next stop, puts a backslash before parentheses and backslashes, and counts the printed columns.
 * wrapLine cuts a long piece into lines of at most the given length.
 */
#include "pageprep/txt2ps_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Columns count printed characters, not escapes: "(x)" becomes five bytes but 3 columns. A tab
// always gives at least one blank: "a\tb" at tab width 1 is "a b". At width 8, 'a' fills column 0
// and the tab adds 7 blanks to column 8, so 'b' makes 9 columns.
TEST(ExpandLine, Table) {
  struct Case {
    std::string line;
    int tab;
    std::string text;
    int columns;
  } cases[] = {
      {"a\tb", 8, "a       b", 9},
      {"(x)", 8, "\\(x\\)", 3},
      {"a\\b", 8, "a\\\\b", 3},
      {"\t", 8, "        ", 8},
      {"abcdefgh\tx", 8, "abcdefgh        x", 17},  // a tab at a stop is a whole tab
      {"ab\tc", 3, "ab c", 4},
      {"a\tb", 1, "a b", 3},
      {"", 8, "", 0},
      {"\f", 8, "\f", 1},
  };
  for (const auto& c : cases) {
    ExpandedLine e = expandLine(c.line, c.tab);
    EXPECT_EQ(e.text, c.text) << c.line;
    EXPECT_EQ(e.columns, c.columns) << c.line;
  }
}

TEST(ExpandLine, SixteenWideTabsDoNotOverflow) {
  // 253 tabs at width 16 give 253 × 16 = 4048 blanks, and the column count must reach that number
  // exactly.
  ExpandedLine e = expandLine(std::string(253, '\t'), 16);
  EXPECT_EQ(e.columns, 253 * 16);
  EXPECT_EQ(e.text, std::string(253 * 16, ' '));
}

std::string words(int n, char c = 'w') {
  // n characters: runs of nine letters, each followed by a blank
  std::string s;
  // Blanks fall at indices 9, 19, 29 and so on, so the last blank at or before index 77 in
  // words(100) is at 69.
  for (int i = 0; i < n; ++i) s.push_back(i % 10 == 9 ? ' ' : c);
  return s;
}

// For length 80, a piece with no usable blank is cut hard after 72 characters, and whatever is
// left is wrapped again: 200 characters give 72, 72 and 56. A blank at index 0 and a tab never
// serve as cut points. For words(100), index 79 lies past 77, so the cut falls at index 69, and
// the rest starts at index 70.
TEST(WrapLine, Table) {
  const std::string letters100(100, 'x');
  struct Case {
    std::string what, piece, expected;
    int length;
  } cases[] = {
      {"79 and a line feed: as it is", std::string(79, 'a') + "\n", std::string(79, 'a') + "\n", 80},
      {"80 and a line feed: no blank, cut at 72", std::string(80, 'a') + "\n",
       std::string(72, 'a') + "\n" + std::string(8, 'a') + "\n", 80},
      {"100 characters: cut at the last blank at or before 77, the blank dropped", words(100) + "\n",
       words(69) + "\n" + words(100).substr(70) + "\n", 80},
      {"no blanks at all", letters100, letters100.substr(0, 72) + "\n" + letters100.substr(72), 80},
      {"blank at position 0 only does not count", " " + std::string(99, 'x'),
       " " + std::string(71, 'x') + "\n" + std::string(28, 'x'), 80},
      {"tabs never break", std::string(40, 'a') + "\t" + std::string(59, 'a'),
       std::string(40, 'a') + "\t" + std::string(31, 'a') + "\n" + std::string(28, 'a'), 80},
      {"three pieces", std::string(200, 'b'),
       std::string(72, 'b') + "\n" + std::string(72, 'b') + "\n" + std::string(56, 'b'), 80},
      {"wrap length 40: blank at 37", std::string(37, 'c') + " " + std::string(10, 'd') + "\n",
       std::string(37, 'c') + "\n" + std::string(10, 'd') + "\n", 40},
  };
  for (const auto& c : cases) EXPECT_EQ(wrapLine(c.piece, c.length), c.expected) << c.what;
}

}  // namespace
