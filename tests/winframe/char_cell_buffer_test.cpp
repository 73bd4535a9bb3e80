/*
 * Tests of a character-cell text grid: printing at a position, writing on from the cursor,
 * wrapping at the last column, tab stops every 8 columns, control bytes shown as blanks, scrolling
 * at the bottom and the change counter.
 */
#include "winframe/char_cell_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string trimmed(const CharCellBuffer& b, int row) {
  std::string s = b.rowText(row);
  // For an all-blank row, find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
  // "".
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

}  // namespace

TEST(CharCellBuffer, PrintAtThenWriteContinuesAtTheCursor) {
  CharCellBuffer b(25, 80);
  b.printAt(5, 0, "Waiting for transmission status info.......\n\n");
  // The two newlines move the cursor from row 5 to row 7, column 0.
  EXPECT_EQ(b.cursorRow(), 7);
  EXPECT_EQ(b.cursorCol(), 0);
  b.writeString("STATUS: one\n");
  EXPECT_EQ(trimmed(b, 5), "Waiting for transmission status info.......");
  EXPECT_EQ(trimmed(b, 6), "");
  EXPECT_EQ(trimmed(b, 7), "STATUS: one");
  EXPECT_EQ(b.cursorRow(), 8);
}

TEST(CharCellBuffer, TextIsBoundedToTheGrid) {
  struct Case {
    const char* name;
    std::string text;
    int startCol;
    std::string row0, row1;
    int endRow, endCol;
  } cases[] = {
      {"wraps after column 8", "abcdefghij", 0, "abcdefgh", "ij", 1, 2},
      {"exactly full row stays until the next character", "abcdefgh", 0, "abcdefgh", "", 0, 8},
      {"tab to the next multiple of 8, then wrap", "a\tb", 0, "a", "b", 1, 1},
      {"tab from the middle of a row", "abc\tx", 0, "abc", "x", 1, 1},
      {"tab at the end of a row fills it", "abcdefg\tx", 0, "abcdefg", "x", 1, 1},
      {"tab after a full row blanks the whole next row", "abcdefgh\tx", 0, "abcdefgh", "", 2, 1},
      {"control bytes are blanks", std::string("a\x01\x1b\rb\x7f" "c", 7), 0, "a   b c", "", 0, 7},
      {"print-at beyond the last column is clamped", "xy", 50, "       x", "y", 1, 1},
  };
  for (const Case& c : cases) {
    CharCellBuffer b(3, 8);  // narrow, so that wrapping shows
    b.printAt(0, c.startCol, c.text);
    EXPECT_EQ(trimmed(b, 0), c.row0) << c.name;
    EXPECT_EQ(trimmed(b, 1), c.row1) << c.name;
    EXPECT_EQ(b.cursorRow(), c.endRow) << c.name;
    EXPECT_EQ(b.cursorCol(), c.endCol) << c.name;
  }
}

TEST(CharCellBuffer, NewlineAtTheBottomScrollsUpOneRow) {
  CharCellBuffer b(25, 80);
  b.printAt(5, 0, "Waiting for transmission status info.......\n\n");
  for (int i = 1; i <= 30; ++i) b.writeString("STATUS: line " + std::to_string(i) + "\n");
  // 18 lines fit on rows 7..24; each further newline scrolls by one row, and
  // the newline after the last line scrolls once more.
  EXPECT_EQ(trimmed(b, 23), "STATUS: line 30");
  EXPECT_EQ(trimmed(b, 24), "");
  EXPECT_EQ(trimmed(b, 0), "STATUS: line 7");
  EXPECT_EQ(b.cursorRow(), 24);
  EXPECT_EQ(b.cursorCol(), 0);
}

TEST(CharCellBuffer, LongLineWrapsAndScrolls) {
  CharCellBuffer b(2, 4);
  b.writeString("abcdefghijkl");
  // "abcd" and "efgh" fill both rows. "i" then wraps and scrolls "abcd" away, and "l" fills the
  // last cell without scrolling again.
  EXPECT_EQ(b.rowText(0), "efgh");
  EXPECT_EQ(b.rowText(1), "ijkl");
}

TEST(CharCellBuffer, ChangeCountGrowsWithEveryWrite) {
  CharCellBuffer b(2, 4);
  uint64_t before = b.changeCount();
  b.writeString("x");
  EXPECT_GT(b.changeCount(), before);
}

TEST(CharCellBuffer, TabStopsEveryEightColumns) {
  CharCellBuffer b(1, 40);
  b.writeString("DEFERRED x\tPROCID: 7\t|");
  EXPECT_EQ(trimmed(b, 0), "DEFERRED x      PROCID: 7       |");
}
