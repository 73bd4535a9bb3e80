/*
 * Tests ziColorTable's constructors, nearest-colour search, copying and trace dump. A table built
 * from a count starts with the standard colours at 16 or 256 entries and is black and white at 2.
 * At 4 entries it is all black. A table built from a list copies up to its count and pads with
 * black.
 */
#include "help/color_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/image_trace.h"

namespace {

TEST(ColorTable, CountRule) {
  ziColorTable t256(256), t16(16), t2(2), t4(4);
  EXPECT_EQ(t256.ColorCount(), 256);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(t256.ColorAt(i), StandardColor(i)) << i;
    EXPECT_EQ(t16.ColorAt(i), StandardColor(i)) << i;
  }
  for (int i = 16; i < 256; ++i) EXPECT_EQ(t256.ColorAt(i), RgbColor()) << i;
  EXPECT_EQ(t16.ColorAt(7), RgbColor(192, 192, 192));
  EXPECT_EQ(t16.ColorAt(8), RgbColor(128, 128, 128));
  EXPECT_EQ(t2.ColorAt(0), RgbColor(0, 0, 0));
  EXPECT_EQ(t2.ColorAt(1), RgbColor(255, 255, 255));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t4.ColorAt(i), RgbColor()) << i;
  // An index past the 16 standard colours still gives white.
  EXPECT_EQ(StandardColor(16), RgbColor(255, 255, 255));
}

TEST(ColorTable, ListRule) {
  std::vector<RgbColor> two = {RgbColor(1, 2, 3), RgbColor(4, 5, 6)};
  ziColorTable t(16, two.data(), 2);
  EXPECT_EQ(t.ColorAt(0), two[0]);
  EXPECT_EQ(t.ColorAt(1), two[1]);
  for (int i = 2; i < 16; ++i) EXPECT_EQ(t.ColorAt(i), RgbColor()) << i;

  std::vector<RgbColor> many;
  for (int i = 0; i < 300; ++i) many.emplace_back(i % 256, 1, 2);
  // The 44 colours past the count of 256 are dropped.
  ziColorTable big(256, many.data(), 300);
  EXPECT_EQ(big.ColorCount(), 256);
  EXPECT_EQ(big.ColorAt(255), many[255]);

  // Copies, assignment and equality take every field of every entry.
  ziColorTable copy = big;
  EXPECT_TRUE(copy == big);
  RgbColor marked(1, 2, 3);
  // A change to an extra field alone must make the copies unequal.
  marked.extra[2] = 9;
  copy.SetColorAt(5, marked);
  EXPECT_FALSE(copy == big);
  copy = t;
  EXPECT_TRUE(copy == t);
  EXPECT_EQ(copy.ColorCount(), 16);
}

TEST(ColorTable, NearestColor) {
  ziColorTable standard(16);
  struct Case {
    RgbColor color;
    int index;
  } cases[] = {
      {RgbColor(130, 130, 130), 8}, {RgbColor(200, 200, 200), 7}, {RgbColor(255, 255, 255), 15},
      {RgbColor(0, 0, 0), 0},       {RgbColor(250, 10, 10), 9},   {RgbColor(0, 0, 140), 4},
  };
  for (const auto& c : cases) EXPECT_EQ(standard.NearestColor(c.color), c.index);
  std::vector<RgbColor> dup = {RgbColor(9, 9, 9), RgbColor(50, 50, 50), RgbColor(50, 50, 50)};
  // The two equal entries tie, and the lower index wins.
  EXPECT_EQ(ziColorTable(3, dup.data(), 3).NearestColor(RgbColor(50, 50, 50)), 1);
  // An empty table answers 0.
  EXPECT_EQ(ziColorTable(0).NearestColor(RgbColor(50, 50, 50)), 0);
}

TEST(ColorTable, Dump) {
  std::vector<std::string> lines;
  SetImageTraceSink([&](const std::string& l) { lines.push_back(l); });
  ziColorTable(2).Dump();
  // Resetting the sink keeps later traces out of lines.
  SetImageTraceSink(nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"ziColorTable with 2 colors", "  0: 0 0 0", "  1: 255 255 255"}));
}

}  // namespace
