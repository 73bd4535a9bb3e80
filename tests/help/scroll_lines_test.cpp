/*
 * Checks the layout's line arithmetic, which scrolling relies on, on pages of identical records,
 * including start indexes out of range and empty pages. Each record takes its height plus a
 * 1-pixel gap, so ten 15-pixel records need 160 pixels.
 */
#include <gtest/gtest.h>

#include "help/layout_page.h"
#include "tests/support/helppages/test_page.h"

namespace {

// `n` records of `height` pixels: empty paragraphs are 15 high; a line with
// only a top-aligned image is as high as the image.
struct Records : TestPage {
  Records(int n, int height) : TestPage(Paragraphs(n, height)) {
    images.sizes[1] = ImageSize{10, height};
    // Laid out in the constructor so every case queries finished lines.
    layout.LayoutPage(display, 200);
  }
  static std::vector<TestParagraph> Paragraphs(int n, int height) {
    if (height == 15) return std::vector<TestParagraph>(n, TestParagraph{"", {}, {}});
    return std::vector<TestParagraph>(n, TestParagraph{"1", {Tag(15, 0, 1, 2)}, {}});
  }
};

// Worked case: at 16 pixels per record three fit in 50 (48) and the fourth does not, so the last
// top line of ten is 7 and page down from 0 is 3; a start of 50 is treated as the last record.
TEST(ScrollLines, Table) {
  struct Case {
    const char* name;
    int records, height;
    char op;  // L last top, D page down, U page up
    int32_t start, h, want;
  };
  const Case cases[] = {
      {"last top line", 10, 15, 'L', 0, 50, 7},
      {"all fit", 10, 15, 'L', 0, 160, 0},
      {"one pixel short", 10, 15, 'L', 0, 159, 1},
      {"no records", 0, 15, 'L', 0, 50, -1},
      {"the last record alone is taller", 10, 15, 'L', 0, 10, 9},
      {"page down", 10, 15, 'D', 0, 50, 3},
      {"page down to the end", 10, 15, 'D', 8, 50, 10},
      {"page down from a tall record stays", 10, 15, 'D', 4, 10, 4},
      {"page down from a stale index", 10, 15, 'D', 50, 50, 10},
      {"page down from below zero", 10, 15, 'D', -3, 50, 3},
      {"page up", 10, 15, 'U', 3, 50, 0},
      {"page up from a tall record stays", 10, 15, 'U', 4, 10, 4},
      {"page up when everything fits", 10, 15, 'U', 2, 1000, -1},
      {"page up from a stale index", 10, 15, 'U', 50, 50, 6},
      {"page up without records", 0, 15, 'U', 3, 50, -1},
      {"10-px records, up from 10 in 35 px", 11, 10, 'U', 10, 35, 7},
      {"10-px records, down from 7 in 35 px", 11, 10, 'D', 7, 35, 10},
  };
  for (const Case& c : cases) {
    Records r(c.records, c.height);
    // These asserts pin the geometry that the expected numbers are worked from.
    ASSERT_EQ(r.layout.lineCount(), c.records) << c.name;
    if (c.records > 0) {
      ASSERT_EQ(r.layout.Line(0).rect.Height(), c.height) << c.name;
    }
    int32_t got = 0;
    switch (c.op) {
      case 'L': got = r.layout.LastTopLine(c.h); break;
      case 'D': got = r.layout.PageDownLine(c.start, c.h); break;
      case 'U': got = r.layout.PageUpLine(c.start, c.h); break;
    }
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// The distance is 16 pixels per record moved, e.g. 0 to 3 is 48; a target past the end moves to
// record 9, and a negative top is counted from 0.
TEST(ScrollLines, ScrollToLine) {
  struct Case {
    int32_t top, line, distance, newTop;
  };
  const Case cases[] = {
      {0, 3, 48, 3},
      {3, 0, -48, 0},
      {10, 3, 0, 10},  // top at the record count: nothing moves
      {3, 50, 96, 9},  // a stale target is the last record
      {-4, 2, 32, 2},
  };
  Records r(10, 15);
  for (const Case& c : cases) {
    int32_t top = c.top;
    EXPECT_EQ(r.layout.ScrollToLine(top, c.line), c.distance) << c.top << "->" << c.line;
    EXPECT_EQ(top, c.newTop) << c.top << "->" << c.line;
  }
  Records none(0, 15);
  int32_t top = 5;
  EXPECT_EQ(none.layout.ScrollToLine(top, 2), 0);
  EXPECT_EQ(top, 5);
}

}  // namespace
