/*
 * Tests that ColorList gives each new red, green, blue triple the next index in first-seen order.
 * Flags are ignored when matching yet kept in the stored entry, and indices outside the list
 * answer black.
 */
#include "help/color_list.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorList, SameRgbIsTheSameColourWhateverTheFlags) {
  ColorList list;
  EXPECT_EQ(list.ColorIndex(RgbColor{0, 0, 255, 0}), 0);
  EXPECT_EQ(list.ColorIndex(RgbColor{0, 0, 0, 0}), 1);
  EXPECT_EQ(list.ColorIndex(RgbColor{0, 0, 255, 0}), 0);
  EXPECT_EQ(list.ColorIndex(RgbColor{0, 0, 255, 2}), 0);
  // Byte order matters: these differ only in which byte holds the value.
  EXPECT_EQ(list.ColorIndex(RgbColor{255, 0, 0, 0}), 2);
  EXPECT_EQ(list.ColorIndex(RgbColor{250, 120, 60, 0}), 3);
  EXPECT_EQ(list.ColorIndex(RgbColor{60, 120, 250, 0}), 4);
  EXPECT_EQ(list.count(), 5);
}

TEST(ColorList, StoresTheWholeColourAndAnswersBlackOutside) {
  ColorList list;
  list.ColorIndex(RgbColor{250, 120, 60, 2});
  RgbColor c = list.Entry(0);
  EXPECT_EQ(c.red, 250);
  EXPECT_EQ(c.green, 120);
  EXPECT_EQ(c.blue, 60);
  EXPECT_EQ(c.flags, 2);
  // With only index 0 present, both negative and past-the-end indices fall outside.
  for (int32_t bad : {-1, 1, 1000}) {
    RgbColor b = list.Entry(bad);
    EXPECT_TRUE(SameRgb(b, kBlack)) << bad;
  }
  EXPECT_EQ(list.count(), 1);
}

}  // namespace
