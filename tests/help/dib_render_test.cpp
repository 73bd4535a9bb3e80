#include "help/dib_render.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

TEST(DibRender, EachUsedColourResolvedOnce) {
  std::vector<RgbColor> colors = {RgbColor(1, 2, 3), RgbColor(10, 20, 30), RgbColor(100, 0, 0), RgbColor(7, 7, 7)};
  zDibBitmap b(3, 2, 4, 1, colors.data(), 4);
  const int indices[2][3] = {{1, 0, 1}, {2, 1, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.SetPixel(x, y, indices[y][x]);
  std::map<int, int> lookups;  // red of the colour -> lookups
  auto values = DibPixelValues(b, [&](const RgbColor& c) {
    ++lookups[c.red];
    return static_cast<unsigned long>(c.red) << 16 | static_cast<unsigned long>(c.green) << 8 | c.blue;
  });
  EXPECT_EQ(values, (std::vector<unsigned long>{0x0A141E, 0x010203, 0x0A141E, 0x640000, 0x0A141E, 0x010203}));
  // Entries 0, 1 and 2 once each; entry 3 and the unused black entries never.
  EXPECT_EQ(lookups, (std::map<int, int>{{1, 1}, {10, 1}, {100, 1}}));
}

TEST(DibRender, NothingToRender) {
  auto never = [](const RgbColor&) -> unsigned long {
    ADD_FAILURE();
    return 0;
  };
  EXPECT_TRUE(DibPixelValues(zDibBitmap(0, 4, 8), never).empty());
  EXPECT_TRUE(DibPixelValues(zDibBitmap(4, 4, 24), never).empty());
  // A table shorter than the depth: indices beyond it show entry 0.
  zDibBitmap shortTable(2, 1, 8, 1, std::make_unique<ziColorTable>(2));
  shortTable.SetPixel(1, 0, 200);
  EXPECT_EQ(DibPixelValues(shortTable, [](const RgbColor& c) -> unsigned long { return c.red + 1u; }),
            (std::vector<unsigned long>{1, 1}));
}

}  // namespace
